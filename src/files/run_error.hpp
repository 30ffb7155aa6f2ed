#pragma once

#include <string>
#include <string_view>

namespace trevanox {

// The first file failure of a run: what was being done, to which file, and
// the system's error number. Later failures do not overwrite it, so the
// user is shown the one that started the trouble.
class RunError {
 public:
  enum class Action { Open, Read, Create, Write, Close };

  void record(Action action, std::string_view path, int errorNumber);
  void reset() { *this = RunError{}; }

  bool failed() const { return code_ != 0; }
  int code() const { return code_; }  // errno value, 0 when none
  Action action() const { return action_; }
  const std::string& path() const { return path_; }

  // One line for the user, e.g. "Cannot open report.txt: No such file or directory".
  std::string message() const;

 private:
  int code_ = 0;
  Action action_ = Action::Open;
  std::string path_;
};

}  // namespace trevanox
