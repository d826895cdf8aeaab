// Input: the per-World touch layer and raw keyboard, published once per frame.
// Depends on: core (World, WorldSystem, Log), input/Input.
#include "engine/input/Input.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

// Keeps the World's Input alive with the World and publishes it at the start of every frame.
class InputHolder : public WorldSystem {
 public:
  void BeginFrame() override { input.BeginFrame(); }
  Input input;
};

Input& Input::Of(World& world) {
  InputHolder* holder = world.GetSystem<InputHolder>();
  if (!holder) holder = world.AddSystem<InputHolder>();
  return holder->input;
}

void Input::Publish(Channel& channel) {
  channel.published = channel.pending;
  channel.pending.down = false;
  channel.pending.up = false;
}

void Input::BeginFrame() {
  for (auto& [name, axis] : axes) axis.published = axis.pending;
  for (auto& [name, button] : buttons) Publish(button);
  for (Channel& key : emulatedKeys) Publish(key);
  for (Channel& key : keyboard) Publish(key);
}

float Input::GetAxis(std::string_view name) const {
  auto it = axes.find(name);
  return it == axes.end() ? 0.0f : it->second.published;
}

const ButtonState* Input::PublishedButton(std::string_view name) const {
  auto it = buttons.find(name);
  return it == buttons.end() ? nullptr : &it->second.published;
}

bool Input::GetButton(std::string_view name) const {
  const ButtonState* b = PublishedButton(name);
  return b && b->held;
}

bool Input::GetButtonDown(std::string_view name) const {
  const ButtonState* b = PublishedButton(name);
  return b && b->down;
}

bool Input::GetButtonUp(std::string_view name) const {
  const ButtonState* b = PublishedButton(name);
  return b && b->up;
}

void Input::SetAxis(std::string_view name, float value) {
  auto it = axes.find(name);
  if (it == axes.end()) it = axes.try_emplace(std::string(name)).first;
  it->second.pending = value;
}

void Input::Set(Channel& channel, bool held) {
  ButtonState& p = channel.pending;
  if (p.held == held) return;
  p.held = held;
  // Edges accumulate until published, so a press and release inside one frame shows both.
  (held ? p.down : p.up) = true;
}

void Input::SetButton(std::string_view name, bool held) {
  auto it = buttons.find(name);
  if (it == buttons.end()) {
    if (!held) return;  // releasing a button nobody pressed changes nothing
    it = buttons.try_emplace(std::string(name)).first;
  }
  Set(it->second, held);
}

void Input::SetKey(Key key, bool held) {
  Set(emulatedKeys[Index(key)], held);
}

void Input::SetKeyboardKey(Key key, bool held) {
  Set(keyboard[Index(key)], held);
}

void Input::ReleaseAll() {
  for (auto& [name, axis] : axes) {
    axis.pending = 0;
  }
  for (auto& [name, button] : buttons) Set(button, false);
  for (Channel& key : emulatedKeys) Set(key, false);
  for (Channel& key : keyboard) Set(key, false);
}

}  // namespace eng
