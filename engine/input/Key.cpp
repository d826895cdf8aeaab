// Key names: parsing the scripted-input spelling and the canonical name of each key.
// Depends on: input/Key.
#include "engine/input/Key.h"

#include <array>

namespace eng {

namespace {

// Pairs one accepted spelling with its key. ParseKey searches the pairs by name and KeyName by
// key, while letters and digits are worked out by arithmetic and need no entry.
struct NamedKey {
  std::string_view name;
  Key key;
};

// Canonical names first: KeyName takes the first entry of a key.
constexpr NamedKey kNamedKeys[] = {
    {"Space", Key::Space},
    {"LeftShift", Key::LeftShift},
    {"RightShift", Key::RightShift},
    {"Escape", Key::Escape},
    {"Return", Key::Return},
    {"Tab", Key::Tab},
    {"Up", Key::Up},
    {"Down", Key::Down},
    {"Left", Key::Left},
    {"Right", Key::Right},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"F11", Key::F11},
    {"F12", Key::F12},
    {"Shift", Key::LeftShift},
    {"Esc", Key::Escape},
    {"Enter", Key::Return},
};

constexpr char Lower(char c) {
  // Folds ASCII letters only, whatever the locale; other characters pass unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below and stop a prefix such as "F1" from matching "F10".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// "A".."Z" then "0".."9", one static buffer so KeyName can return views.
constexpr std::array<char, 36> kSingleChars = [] {
  std::array<char, 36> chars{};
  for (int i = 0; i < 26; ++i) chars[i] = static_cast<char>('A' + i);
  for (int i = 0; i < 10; ++i) chars[26 + i] = static_cast<char>('0' + i);
  return chars;
}();

}  // namespace

bool ParseKey(std::string_view name, Key& outKey) {
  if (name.size() == 1) {
    char c = Lower(name[0]);
    if (c >= 'a' && c <= 'z') {
      // Needs A to Z consecutive in Key: "f" gives Key::A + 5, which is Key::F.
      outKey = static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
      return true;
    }
    if (c >= '0' && c <= '9') {
      outKey = static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
      return true;
    }
    // No table name is one character long, so the search can be skipped.
    return false;
  }
  for (const NamedKey& entry : kNamedKeys) {
    if (EqualsIgnoreCase(name, entry.name)) {
      outKey = entry.key;
      return true;
    }
  }
  return false;
}

std::string_view KeyName(Key key) {
  int index = static_cast<int>(key);
  // Key::A is 0 and the digits directly follow Z, so the enum value doubles as the kSingleChars
  // index: Digit7 is 33, which holds '7'. Reordering Key breaks this.
  if (index >= static_cast<int>(Key::A) && index <= static_cast<int>(Key::Digit9))
    return std::string_view(&kSingleChars[index], 1);
  for (const NamedKey& entry : kNamedKeys)
    if (entry.key == key) return entry.name;
  // Reached when the key has no table entry; ParseKey rejects "?", so this result does not read
  // back.
  return "?";
}

}  // namespace eng
