// Times how long programs take from their start to their first full frame
// on a terminal: each is started on a pseudo-terminal of its own (80x25
// unless told) and its output read until it has been quiet for a while
// (it waits for a key); its time is from just before the fork to the last
// byte of that output. The programs run in turn, A B A B ..., and each is
// then ended with SIGTERM.
//
//   trevanox-first-frame [--runs N] [--quiet MS] [--size COLSxROWS]
//                        -- NAME ARG... [--- NAME ARG...]...
//
// Output, one line a program (the ratio is to the first one's, round by
// round; bytes are what the frame took):
//   NAME median_ms=.. min_ms=.. max_ms=.. bytes=.. ratio=..
// Exit status 1 when a program cannot be started or shows nothing, 2 on bad
// arguments.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Program {
  std::string name;
  std::vector<std::string> words;
  std::vector<double> seconds;
  std::vector<double> ratios;
  std::size_t bytes = 0;
};

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage() {
  std::fprintf(stderr,
               "usage: trevanox-first-frame [--runs N] [--quiet MS] [--size COLSxROWS] "
               "-- NAME ARG... [--- NAME ARG...]...\n");
  return 2;
}

// One start of the program: the seconds to its frame's last byte, and the
// frame's bytes; false when it could not be started or showed nothing.
bool frameOnce(Program& program, int quietMs, const winsize& size, double& seconds,
               std::size_t& bytes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("trevanox-first-frame: pseudo-terminal");
    return false;
  }
  const std::string slave = ptsname(master);
  const double start = now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("trevanox-first-frame: fork");
    return false;
  }
  if (child == 0) {
    setsid();
    const int tty = open(slave.c_str(), O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0 || ioctl(tty, TIOCSWINSZ, &size) != 0) {
      _exit(127);
    }
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
    if (tty > STDERR_FILENO) {
      close(tty);
    }
    std::vector<char*> argv;
    for (const std::string& word : program.words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  double last = 0;
  bytes = 0;
  char buffer[65536];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    const int n = poll(&ready, 1, quietMs);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;  // quiet: the frame is whole
    }
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) {
      break;  // the program ended (EIO once the slave is closed)
    }
    last = now();
    bytes += static_cast<std::size_t>(got);
  }
  kill(child, SIGTERM);
  // Its last output (the terminal given back) is read and thrown away, so
  // that it never blocks on a full terminal.
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0 || read(master, buffer, sizeof buffer) <= 0) {
      break;
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  close(master);
  if (bytes == 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
    std::fprintf(stderr, "trevanox-first-frame: %s showed nothing\n", program.name.c_str());
    return false;
  }
  seconds = last - start;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  int quietMs = 100;
  winsize size{25, 80, 0, 0};
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      return usage();
    }
    const char* value = argv[++i];
    if (option == "--runs") {
      runs = std::atoi(value);
    } else if (option == "--quiet") {
      quietMs = std::atoi(value);
    } else if (option == "--size") {
      unsigned columns = 0;
      unsigned rows = 0;
      if (std::sscanf(value, "%ux%u", &columns, &rows) != 2) {
        return usage();
      }
      size.ws_col = static_cast<unsigned short>(columns);
      size.ws_row = static_cast<unsigned short>(rows);
    } else {
      return usage();
    }
  }
  std::vector<Program> programs;
  for (++i; i < argc; ++i) {
    if (programs.empty() || std::strcmp(argv[i], "---") == 0) {
      programs.push_back({});
      if (std::strcmp(argv[i], "---") == 0 && ++i >= argc) {
        return usage();
      }
      programs.back().name = argv[i];
      continue;
    }
    programs.back().words.push_back(argv[i]);
  }
  if (programs.empty() || runs < 1 || quietMs < 1 ||
      std::any_of(programs.begin(), programs.end(),
                  [](const Program& p) { return p.words.empty(); })) {
    return usage();
  }
  for (int round = 0; round <= runs; ++round) {  // round 0 warms up
    std::vector<double> times;
    for (Program& program : programs) {
      double seconds = 0;
      std::size_t bytes = 0;
      if (!frameOnce(program, quietMs, size, seconds, bytes)) {
        return 1;
      }
      times.push_back(seconds);
      if (round > 0) {
        program.seconds.push_back(seconds);
        program.bytes = bytes;
      }
    }
    for (std::size_t p = 0; round > 0 && p < programs.size(); ++p) {
      programs[p].ratios.push_back(times[p] / times[0]);
    }
  }
  for (const Program& program : programs) {
    std::printf("%s median_ms=%.2f min_ms=%.2f max_ms=%.2f bytes=%zu ratio=%.2f\n",
                program.name.c_str(), median(program.seconds) * 1e3,
                *std::min_element(program.seconds.begin(), program.seconds.end()) * 1e3,
                *std::max_element(program.seconds.begin(), program.seconds.end()) * 1e3,
                program.bytes, median(program.ratios));
  }
  return 0;
}
