// The yardstick of the first frame: about the least a curses program does
// to show a screen and wait for a key.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  mvaddstr(1, 29, "TREVANOX name list converter");
  mvaddstr(4, 0, "Enter [path]FileName of your name list:");
  refresh();
  getch();
  endwin();
  return 0;
}
