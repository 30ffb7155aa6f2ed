#pragma once

#include <functional>
#include <utility>

#include "console/key_source.hpp"
#include "console/keys.hpp"
#include "console/text_screen.hpp"

namespace trevanox {

// Asks whether to start NAMCODE. On a yes, returns true and turns the
// colour to black on black so that the closing clear leaves the screen
// black; NAMCODE is started once the terminal has been given back.
class CompanionHandoff {
 public:
  CompanionHandoff(TextScreen& screen, KeySource& keys, std::function<KeyCode()> waitKey)
      : screen_(screen), keys_(keys), waitKey_(std::move(waitKey)) {}

  bool offerCompanionStart();

 private:
  TextScreen& screen_;
  KeySource& keys_;
  std::function<KeyCode()> waitKey_;
};

}  // namespace trevanox
