#include "files/run_error.hpp"

#include <cstring>

namespace trevanox {

void RunError::record(Action action, std::string_view path, int errorNumber) {
  if (failed() || errorNumber == 0) {
    return;
  }
  code_ = errorNumber;
  action_ = action;
  path_ = path;
}

std::string RunError::message() const {
  if (!failed()) {
    return {};
  }
  const char* verb = "";
  switch (action_) {
    case Action::Open:
      verb = "Cannot open ";
      break;
    case Action::Read:
      verb = "Cannot read ";
      break;
    case Action::Create:
      verb = "Cannot create ";
      break;
    case Action::Write:
      verb = "Cannot write ";
      break;
    case Action::Close:
      verb = "Cannot close ";
      break;
  }
  return verb + path_ + ": " + std::strerror(code_);
}

}  // namespace trevanox
