#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/tmux_session.hpp"
#include "support/temp_dir.hpp"
#include "support/unnamed_files.hpp"

namespace trevanox::e2e {

inline std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// Runs a command so that the tty settings before and after can be compared:
// prints rc=<status> and TTY-SAME when they are equal.
inline std::string givenBackCheck(const std::string& run) {
  return "bash --norc --noprofile -c " +
         shellQuote("stty -g >before; " + run +
                    "; echo \"rc=$?\"; stty -g >after; cmp -s before after && echo TTY-SAME");
}

// Starts the program through a shell that leaves the program's process id
// in trevanox.pid (see E2eTest::programPid), then becomes the program.
inline std::string withPidFile() {
  return "sh -c " + shellQuote("echo $$ >trevanox.pid; exec " + shellQuote(binaryUnderTest()));
}

// How a person answers the dialogue, screen by screen.
struct DialogueAnswers {
  std::string report;
  std::string list = {};  // empty: the default list, NAMCODE.NMF
  std::string formatKey = "1";
  std::string editKey = "n";
  // The answer to "... Read it as X anyway (y/N)?", asked when the format
  // key picks another layout than the report looks like; empty: not asked.
  std::string anywayKey = {};
};

// From the list question to the edit question, each answer typed once its
// screen shows; the report is already named. Callers wrap it in
// ASSERT_NO_FATAL_FAILURE, as they do answerDialogue.
inline void answerFromListQuestion(TmuxSession& session, const DialogueAnswers& answers) {
  ASSERT_TRUE(session.waitForTextAt("Save your converted file as NAMCODE.NMF? (Y/n)", 5, 15));
  if (answers.list.empty()) {
    session.sendKey("Enter");
  } else {
    session.sendKeys("n");
    ASSERT_TRUE(session.waitForTextAt("Enter output filename:  ", 5, 20));
    session.sendKeys(answers.list);
    session.sendKey("Enter");
  }
  ASSERT_TRUE(session.waitForTextAt("1.  Family Roots (Quinsept)", 8, 10));
  session.sendKeys(answers.formatKey);
  if (!answers.anywayKey.empty()) {
    ASSERT_TRUE(session.waitForText("anyway (y/N)?"));
    session.sendKeys(answers.anywayKey);
  }
  ASSERT_TRUE(session.waitForTextAt("Want to edit names", 5, 5));
  session.sendKeys(answers.editKey);
}

// From the title screen to the edit question.
inline void answerDialogue(TmuxSession& session, const DialogueAnswers& answers) {
  ASSERT_TRUE(session.waitForTextAt("Enter [path]FileName of your name list:  ", 5, 1));
  session.sendKeys(answers.report);
  session.sendKey("Enter");
  answerFromListQuestion(session, answers);
}

// A fresh working directory per test, and sessions started in it.
class E2eTest : public ::testing::Test {
 protected:
  std::unique_ptr<TmuxSession> start(const std::string& command,
                                     std::map<std::string, std::string> environment = {}) {
    SessionOptions options;
    options.workingDirectory = dir_.string();
    options.environment = std::move(environment);
    return std::make_unique<TmuxSession>(command, options);
  }

  void writeFile(const std::string& name, const std::string& bytes) const {
    temp_.write(name, bytes);
  }
  std::string readFile(const std::string& name) const {
    return trevanox::testing::readFile(temp_.file(name));
  }
  bool exists(const std::string& name) const {
    return trevanox::testing::fileExists(temp_.file(name));
  }

  // The process id a test's shell left in trevanox.pid before it became
  // the program.
  pid_t programPid() const {
    std::ifstream in(dir_ / "trevanox.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  // Files a run writes beside its list until it renames them over it.
  std::vector<std::string> unfinishedFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      if (entry.path().filename().string().find(".trevanox-") != std::string::npos) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  trevanox::testing::TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

}  // namespace trevanox::e2e
