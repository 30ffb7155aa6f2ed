#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "e2e/tmux_session.hpp"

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
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "trevanox-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::unique_ptr<TmuxSession> start(const std::string& command,
                                     std::map<std::string, std::string> environment = {}) {
    SessionOptions options;
    options.workingDirectory = dir_.string();
    options.environment = std::move(environment);
    return std::make_unique<TmuxSession>(command, options);
  }

  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::filesystem::path dir_;
};

}  // namespace trevanox::e2e
