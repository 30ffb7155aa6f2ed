#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "console/key_source.hpp"
#include "console/keys.hpp"
#include "console/text_screen.hpp"
#include "run/companion_search.hpp"
#include "run/companion_start.hpp"

namespace trevanox {

// The NAMCODE that accepting would start: the one startCompanion starts,
// found along this process's PATH in the real file system.
std::optional<CompanionProgram> installedCompanion();

// What accepting runs, as the completion screen says it: the text before
// and after the program's name (the name empty when there is none). A DOS
// one that DOSBox could not show is told as the reason it will not start.
struct CompanionStartText {
  std::string before;
  std::string name;
  std::string after;
};
CompanionStartText companionStartText(const std::optional<CompanionProgram>& program,
                                      bool dosboxCanShow);

// Asks whether to start NAMCODE, and says under the question what that
// starts. On a yes, returns true and turns the colour to black on black so
// that the closing clear leaves the screen black; NAMCODE is started once
// the terminal has been given back.
class CompanionHandoff {
 public:
  using Finder = std::function<std::optional<CompanionProgram>()>;

  CompanionHandoff(TextScreen& screen, KeySource& keys, std::function<KeyCode()> waitKey,
                   Finder find = installedCompanion,
                   std::function<bool()> dosboxShows = dosboxCanShowHere)
      : screen_(screen),
        keys_(keys),
        waitKey_(std::move(waitKey)),
        find_(std::move(find)),
        dosboxShows_(std::move(dosboxShows)) {}

  bool offerCompanionStart();

 private:
  TextScreen& screen_;
  KeySource& keys_;
  std::function<KeyCode()> waitKey_;
  Finder find_;
  std::function<bool()> dosboxShows_;
};

}  // namespace trevanox
