// KeyboardBindings: keys and mouse motion to touch-layer axes, buttons and emulated keys.
// Depends on: input/Input, input/Key.
#include "engine/input/KeyboardBindings.h"

#include <initializer_list>

namespace eng {

namespace {

bool AnyHeld(const Input& input, std::initializer_list<Key> keys) {
  for (Key k : keys)
    if (input.PendingKeyboardKey(k).held) return true;
  return false;
}

bool AnyPressed(const Input& input, std::initializer_list<Key> keys) {
  for (Key k : keys)
    if (input.PendingKeyboardKey(k).down) return true;
  return false;
}

// Moves `output` (what this binding last wrote) to the keys' state through `set`. A key pressed
// and released since the last frame still reaches the layer as a press.
template <typename Setter>
void DriveButton(bool held, bool tapped, bool& output, Setter set) {
  if (tapped && !output) set(output = true);
  if (held != output) set(output = held);
}

void DriveAxis(Input& input, float value, float& output, std::string_view name) {
  if (value == output) return;
  input.SetAxis(name, value);
  output = value;
}

}  // namespace

void KeyboardBindings::AddMouseMotion(float dx, float dy) {
  mouseMotion = mouseMotion + Vec2{dx, dy};
}

void KeyboardBindings::Apply(Input& input) {
  auto axis = [&](std::initializer_list<Key> positive, std::initializer_list<Key> negative) {
    return (AnyHeld(input, positive) ? 1.0f : 0.0f) - (AnyHeld(input, negative) ? 1.0f : 0.0f);
  };
  DriveAxis(input, axis({Key::D, Key::Right}, {Key::A, Key::Left}), moveOutput.x, Input::kJoystickMoveX);
  DriveAxis(input, axis({Key::W, Key::Up}, {Key::S, Key::Down}), moveOutput.y, Input::kJoystickMoveY);

  auto button = [&](std::string_view name) {
    return [&input, name](bool held) { input.SetButton(name, held); };
  };
  DriveButton(AnyHeld(input, {Key::Space}), AnyPressed(input, {Key::Space}), jumpOutput,
              button(Input::kJump));
  DriveButton(AnyHeld(input, {Key::LeftShift, Key::RightShift}),
              AnyPressed(input, {Key::LeftShift, Key::RightShift}), sprintOutput, button(Input::kSprint));
  DriveButton(AnyHeld(input, {Key::F}), AnyPressed(input, {Key::F}), attackOutput,
              [&input](bool held) { input.SetKey(Key::F, held); });

  DriveAxis(input, mouseMotion.x * mouseScale, mouseOutput.x, Input::kMouseX);
  DriveAxis(input, -mouseMotion.y * mouseScale, mouseOutput.y, Input::kMouseY);
  mouseMotion = {};
}

}  // namespace eng
