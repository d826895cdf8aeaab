// Key: the keys the input module knows, for the raw keyboard and for the touch layer's key
// emulation, with their names as scripted input and logs write them. The frontend maps its
// platform key codes onto this list; anything else is not a game key.
// Depends on: the standard library only.
#pragma once

#include <cstddef>
#include <string_view>

namespace eng {

// clang-format off
enum class Key {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,  // main row
  Space, LeftShift, RightShift, Escape, Return, Tab,
  Up, Down, Left, Right,  // arrows
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

inline constexpr size_t kKeyCount = static_cast<size_t>(Key::F12) + 1;

// Names match without regard to case: a letter ("F", "a"), a digit ("7"), "Space", "Shift"
// (the left one), "LeftShift", "RightShift", "Escape" or "Esc", "Return" or "Enter", "Tab",
// "Up", "Down", "Left", "Right", "F1" to "F12". False, with `outKey` untouched, otherwise.
bool ParseKey(std::string_view name, Key& outKey);
// The canonical name ("A", "7", "Space", "LeftShift", "Left", "F1"); ParseKey reads it back.
std::string_view KeyName(Key key);

}  // namespace eng
