#pragma once

#include <cstdint>

namespace trevanox {

// 0 no key, 1..255 a character code, negative: minus the PC scan code of an
// extended key.
using KeyCode = std::int16_t;

namespace keys {
inline constexpr KeyCode kNone = 0;
inline constexpr KeyCode kCtrlC = 3;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kShiftTab = -15;
inline constexpr KeyCode kEsc = 27;
inline constexpr KeyCode kF1 = -59;  // F1..F10 are -59..-68
inline constexpr KeyCode kF10 = -68;
inline constexpr KeyCode kHome = -71;
inline constexpr KeyCode kUp = -72;
inline constexpr KeyCode kPgUp = -73;
inline constexpr KeyCode kLeft = -75;
inline constexpr KeyCode kCentre = -76;  // the keypad's 5 without Num Lock
inline constexpr KeyCode kRight = -77;
inline constexpr KeyCode kEnd = -79;
inline constexpr KeyCode kDown = -80;
inline constexpr KeyCode kPgDn = -81;
inline constexpr KeyCode kIns = -82;
inline constexpr KeyCode kDel = -83;
inline constexpr KeyCode kCtrlLeft = -115;
inline constexpr KeyCode kCtrlRight = -116;
inline constexpr KeyCode kF11 = -133;
inline constexpr KeyCode kF12 = -134;
// A terminal key or sequence with no PC scan code of its own (an Alt
// letter, Ctrl-Shift-F3, a sequence nothing knows): a key with no meaning.
inline constexpr KeyCode kOtherExtended = -1;
}  // namespace keys

}  // namespace trevanox
