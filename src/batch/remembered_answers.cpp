/*
 * Keeps the answers in two maps, picked by `respelled`, so the same bytes read as code page 437
 * and as UTF-8 never share an answer.
 */
#include "batch/remembered_answers.hpp"

namespace trevanox {

std::optional<std::string_view> RememberedAnswers::find(std::string_view read,
                                                        bool respelled) const {
  const Answers& answers = respelled ? respelled_ : asRead_;
  if (answers.empty()) {
    return std::nullopt;
  }
  const auto it = answers.find(read);
  if (it == answers.end()) {
    return std::nullopt;
  }
  // The view points into the map's own string, which stays in place when later insertions rehash
  // the map.
  return std::string_view(it->second);
}

void RememberedAnswers::remember(std::string_view read, bool respelled, std::string_view answer) {
  Answers& answers = respelled ? respelled_ : asRead_;
  if (const auto it = answers.find(read); it != answers.end()) {
    return;  // a name stops once; its first answer is the one kept
  }
  const std::size_t cost = read.size() + answer.size();
  // bytes_ never exceeds kMaxBytes, so the subtraction cannot wrap.
  if (size() >= kMaxNames || cost > kMaxBytes - bytes_) {
    return;
  }
  answers.emplace(std::string(read), std::string(answer));
  bytes_ += cost;
}

}  // namespace trevanox
