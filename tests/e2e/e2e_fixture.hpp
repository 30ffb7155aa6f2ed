#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/tmux_session.hpp"
#include "support/temp_dir.hpp"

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

  trevanox::testing::TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

}  // namespace trevanox::e2e
