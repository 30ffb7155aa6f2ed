#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace trevanox {

// The answers given at correction stops, by the name as it was read, so
// that the same name read again gets the same answer without a stop: the
// text the field was left with, empty for a name dropped. A name read as it
// is (code page 437) and a respelled one (its UTF-8 original) are told
// apart. Bounded: once full, further names stop each time, as without it.
class RememberedAnswers {
 public:
  static constexpr std::size_t kMaxNames = 4096;
  // Names can be long (a GEDCOM NAME runs on in CONC lines): their bytes
  // are bounded too.
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

  std::optional<std::string_view> find(std::string_view read, bool respelled) const;
  void remember(std::string_view read, bool respelled, std::string_view answer);
  std::size_t size() const { return asRead_.size() + respelled_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Answers = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

  Answers asRead_;
  Answers respelled_;
  std::size_t bytes_ = 0;
};

}  // namespace trevanox
