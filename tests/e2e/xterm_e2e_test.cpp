// The program in a real xterm (under Xvfb, keys pressed with xdotool), as
// xterm's own defaults send them: Alt sets the 8th bit unless the program
// asks for ESC-prefixed Alt, and the keypad's digits come with Num Lock.
// What the program writes is read back through script(1), which sits
// between xterm and the program and passes every byte on unchanged.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "e2e/tmux_session.hpp"

extern char** environ;

namespace trevanox::e2e {
namespace {

const std::string kReport =
    "    1  ADAMS, John\r\n"
    "    2  VAN DYKE, Peter\r\n"
    "    3  JONES (?), Mary\r\n";

pid_t spawn(const std::vector<std::string>& argv, const std::string& directory, int outFd = -1,
            const char* errorLog = "/dev/null") {
  const pid_t pid = ::fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    const int errors = ::open(errorLog, O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(errors >= 0 ? errors : null, STDERR_FILENO);
    if (outFd >= 0) {
      ::dup2(outFd, 3);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void stop(pid_t& pid) {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

class XtermE2eTest : public E2eTest {
 protected:
  void SetUp() override {
    if (runTool({"sh", "-c",
                 "command -v Xvfb && command -v xterm && command -v xdotool && "
                 "command -v script"})
            .status != 0) {
      GTEST_SKIP() << "Xvfb, xterm, xdotool or script is not installed";
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    xvfb_ = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                  dir_.string(), pipeFds[1], "xvfb.err");
    ::close(pipeFds[1]);
    pollfd ready{pipeFds[0], POLLIN, 0};
    std::string number;
    char c = 0;
    while (::poll(&ready, 1, 10000) == 1 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
      number.push_back(c);
    }
    ::close(pipeFds[0]);
    if (number.empty()) {
      GTEST_SKIP() << "Xvfb could not start a display here";
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    // Xvfb names its display a moment before it takes clients.
    bool open = false;
    for (int i = 0; i < 250 && !open; ++i) {
      open = runTool({"xdotool", "getdisplaygeometry"}).status == 0;
      if (!open) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    ASSERT_TRUE(open) << "Xvfb's display :" << number << " takes no clients";
    writeFile("report.txt", kReport);
  }

  void TearDown() override {
    stop(xterm_);
    stop(xvfb_);
    ::unsetenv("DISPLAY");
  }

  // xterm running the program under script(1), focused for xdotool;
  // `setUp`: shell lines run before it.
  void startXterm(const std::string& setUp = "") {
    writeFile("inner.sh", setUp + "tty >tty.name\nstty -g >tty.before\n" +
                              shellQuote(binaryUnderTest()) +
                              "\necho $? >rc.new\nstty -g >tty.after\nmv rc.new rc\n");
    xterm_ =
        spawn({"xterm", "-geometry", "80x25", "-e", "script", "-qfc", "bash inner.sh", "out.log"},
              dir_.string(), -1, "xterm.err");
    // Focus can be given only once the window is mapped; until then
    // xdotool finds it but the server refuses.
    bool focused = false;
    for (int i = 0; i < 500 && !focused; ++i) {
      const ToolResult window = runTool({"xdotool", "search", "--onlyvisible", "--class", "xterm"});
      if (!window.output.empty()) {
        const std::string id = window.output.substr(0, window.output.find('\n'));
        focused = runTool({"xdotool", "windowfocus", "--sync", id}).status == 0;
      }
      if (!focused) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    int status = 0;
    const bool ended = ::waitpid(xterm_, &status, WNOHANG) == xterm_;
    ASSERT_TRUE(focused) << "no xterm window could be focused; xterm "
                         << (ended ? "ended" : "still runs")
                         << "; its errors: " << (exists("xterm.err") ? readFile("xterm.err") : "")
                         << " DISPLAY=" << getenv("DISPLAY")
                         << " xvfb: " << (exists("xvfb.err") ? readFile("xvfb.err") : "");
  }

  // Polls what the program wrote for a text.
  bool waitForOutput(const std::string& text,
                     std::chrono::seconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (exists("out.log") && readFile("out.log").find(text) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the program never wrote \"" << text << "\"";
    return false;
  }

  std::string exitStatus() {
    for (int i = 0; i < 500 && !exists("rc"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exists("rc") ? readFile("rc") : "(still running)";
  }

  static void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"xdotool", "key", "--delay", "30"});
    ASSERT_EQ(runTool(names).status, 0);
  }

  pid_t xvfb_ = -1;
  pid_t xterm_ = -1;
};

// Alt-a types nothing at a correction stop, keypad 1 with Num Lock on
// chooses Family Roots, and the terminal's settings come back as they were.
TEST_F(XtermE2eTest, AltKeysAreIgnoredAndKeypadDigitsAreDigits) {
  ASSERT_NO_FATAL_FAILURE(startXterm());
  ASSERT_TRUE(waitForOutput("Enter [path]FileName of your name list:"));
  ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "report.txt"}).status, 0);
  keys({"Return"});
  ASSERT_TRUE(waitForOutput("Save your converted file as NAMCODE.NMF? (Y/n)"));
  keys({"Return"});
  ASSERT_TRUE(waitForOutput("Family Roots (Quinsept)"));
  keys({"Num_Lock", "KP_1"});
  ASSERT_TRUE(waitForOutput("Want to edit names"));
  keys({"y"});
  ASSERT_TRUE(waitForOutput("VAN DYKE"));
  keys({"alt+a", "alt+n", "alt+BackSpace", "End", "X", "Return"});
  ASSERT_TRUE(waitForOutput("JONES (?)"));
  keys({"Return"});
  ASSERT_TRUE(waitForOutput("Finished...want to start NAMCODE (Y/n)?"));
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  keys({"n"});
  EXPECT_EQ(exitStatus(), "0\n");
  EXPECT_EQ(readFile("NAMCODE.NMF"), "ADAMS\r\nVAN DYKEX\r\nJONES (?)\r\n");
  EXPECT_EQ(readFile("tty.before"), readFile("tty.after"));
  // Asked for ESC-prefixed Alt, never 8-bit meta, and put back at the end.
  const std::string out = readFile("out.log");
  EXPECT_NE(out.find("\x1b[?1036h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1036r"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1034h"), std::string::npos);
}

// Esc pressed twice in quick succession quits at the format menu.
TEST_F(XtermE2eTest, EscTwiceQuitsAtTheFormatMenu) {
  writeFile("NAMCODE.NMF", "OLD\r\n");
  ASSERT_NO_FATAL_FAILURE(startXterm());
  ASSERT_TRUE(waitForOutput("Enter [path]FileName of your name list:"));
  ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "report.txt"}).status, 0);
  keys({"Return"});
  ASSERT_TRUE(waitForOutput("Save your converted file as NAMCODE.NMF? (Y/n)"));
  keys({"Return"});
  ASSERT_TRUE(waitForOutput("Family Roots (Quinsept)"));
  ASSERT_EQ(runTool({"xdotool", "key", "--delay", "20", "Escape", "Escape"}).status, 0);
  EXPECT_EQ(exitStatus(), "0\n");
  EXPECT_EQ(readFile("NAMCODE.NMF"), "OLD\r\n");
}

// Another program on the same terminal asks xterm where the cursor is
// (a status bar, a shell integration): xterm's reply reaches the program
// at the completion prompt and must not start NAMCODE.
TEST_F(XtermE2eTest, AnotherProgramsCursorQueryDoesNotStartNamcode) {
  std::filesystem::create_directories(dir_ / "bin");
  writeFile("bin/NAMCODE", "#!/bin/sh\ntouch namcode-ran\n");
  ASSERT_EQ(::chmod((dir_ / "bin" / "NAMCODE").c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(startXterm("PATH=" + shellQuote((dir_ / "bin").string()) + ":$PATH\n"));
  ASSERT_TRUE(waitForOutput("Enter [path]FileName of your name list:"));
  ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "report.txt"}).status, 0);
  keys({"Return"});
  ASSERT_TRUE(waitForOutput("Save your converted file as NAMCODE.NMF? (Y/n)"));
  keys({"Return"});
  ASSERT_TRUE(waitForOutput("Family Roots (Quinsept)"));
  keys({"1"});
  ASSERT_TRUE(waitForOutput("Want to edit names"));
  keys({"n"});
  ASSERT_TRUE(waitForOutput("Finished...want to start NAMCODE (Y/n)?"));
  const std::string tty = readFile("tty.name");
  ASSERT_FALSE(tty.empty());
  // Once the prompt has stood a while, as a user reads it.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  ASSERT_EQ(runTool({"sh", "-c", "printf '\\033[6n' >" + tty.substr(0, tty.find('\n'))}).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(exists("rc")) << "a cursor report answered the prompt";
  EXPECT_FALSE(exists("namcode-ran"));
  keys({"n"});
  EXPECT_EQ(exitStatus(), "0\n");
  EXPECT_FALSE(exists("namcode-ran"));
}

}  // namespace
}  // namespace trevanox::e2e
