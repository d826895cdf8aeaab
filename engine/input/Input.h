// Input: the touch-control layer the game reads as its cross-platform virtual input (named
// axes, named buttons, emulated keys such as the attack key F, the cursor requests), and the
// raw keyboard beside it. One instance per World, reached with Input::Of(world).
//
// Frame contract. Feeders (the desktop frontend, the scripted-input driver, bindings and
// on-screen control models, tests) call the setters at any time; nothing they set is seen
// by readers until BeginFrame(), which publishes everything set since the previous call.
// The World calls it at the start of every Step (the frame's input phase), so a feeder sets
// values and then steps:
//
//     feed events -> bindings.Apply(input) -> world.Step(dt)
//
// A standalone Input (tests, tools) is published by calling BeginFrame() itself.
// The published state then stays the same for the whole frame (physics steps, updates,
// routines, late updates), and a press or release shows as GetButtonDown/GetButtonUp for
// exactly that frame. A press and release between two BeginFrame calls still gives one
// down edge (and one up edge), with the button not held. Axes keep their value until set
// again. Unknown names read 0 / false.
//
// Depends on: core (World, Log), input/Key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>  // std::hash, std::equal_to for the name maps
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/input/Key.h"

namespace eng {

class World;

// A touch's id as the platform reports it; the frontend picks one for the mouse.
using FingerId = int64_t;

// A button or key: held, and whether it went down / up. Published state: during this frame.
// Pending state (what the next BeginFrame publishes): since the last BeginFrame.
struct ButtonState {
  bool held = false;
  bool down = false;
  bool up = false;
  bool operator==(const ButtonState&) const = default;
};

class Input {
 public:
  // The names the game and the controls share.
  static constexpr std::string_view kJoystickMoveX = "Joystick Move X";
  static constexpr std::string_view kJoystickMoveY = "Joystick Move Y";
  static constexpr std::string_view kMouseX = "Mouse X";
  static constexpr std::string_view kMouseY = "Mouse Y";
  static constexpr std::string_view kJump = "Jump";
  static constexpr std::string_view kSprint = "Sprint";

  // The World's instance, made on first use and kept for the World's life.
  static Input& Of(World& world);

  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Publishes what the setters changed since the last call and clears the edges it had
  // published. Once per frame, before World::Step; see the frame contract above.
  void BeginFrame();

  // ---- touch layer: reads (published state) ----
  float GetAxis(std::string_view name) const;
  bool GetButton(std::string_view name) const;      // held
  bool GetButtonDown(std::string_view name) const;  // pressed this frame
  bool GetButtonUp(std::string_view name) const;    // released this frame
  // The layer's key emulation (on-screen buttons or key bindings); not the raw keyboard.
  bool GetKey(Key key) const { return Published(emulatedKeys, key).held; }
  bool GetKeyDown(Key key) const { return Published(emulatedKeys, key).down; }
  bool GetKeyUp(Key key) const { return Published(emulatedKeys, key).up; }

  // ---- touch layer: setters (pending until BeginFrame) ----
  void SetAxis(std::string_view name, float value);
  void SetButton(std::string_view name, bool held);
  void SetKey(Key key, bool held);

  // ---- raw keyboard ----
  bool KeyboardKey(Key key) const { return Published(keyboard, key).held; }
  bool KeyboardKeyDown(Key key) const { return Published(keyboard, key).down; }
  bool KeyboardKeyUp(Key key) const { return Published(keyboard, key).up; }
  void SetKeyboardKey(Key key, bool held);
  // What the next BeginFrame will publish for a keyboard key; bindings that turn keys into
  // layer input before the frame read this, so a tap shorter than a frame is not lost.
  ButtonState PendingKeyboardKey(Key key) const { return keyboard[Index(key)].pending; }

  // Releases every held button and key (layer and keyboard, with their up edges) and sets
  // every axis to 0: for a window that lost focus and will not report the key-ups.
  void ReleaseAll();

  // ---- cursor requests: the game sets them, the frontend applies them after each frame ----
  void SetCursorLocked(bool locked) { cursorLocked = locked; }
  bool IsCursorLocked() const { return cursorLocked; }
  void SetCursorVisible(bool visible) { cursorVisible = visible; }
  bool IsCursorVisible() const { return cursorVisible; }

 private:
  friend class InputHolder;

  struct Channel {
    ButtonState pending;
    ButtonState published;
  };
  struct Axis {
    float pending = 0;
    float published = 0;
  };
  // Heterogeneous lookup, so reading by string_view allocates nothing.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename V>
  using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;
  using KeyChannels = std::array<Channel, kKeyCount>;

  static size_t Index(Key key) { return static_cast<size_t>(key); }
  static const ButtonState& Published(const KeyChannels& keys, Key key) { return keys[Index(key)].published; }
  const ButtonState* PublishedButton(std::string_view name) const;
  void Set(Channel& channel, bool held);
  static void Publish(Channel& channel);

  NameMap<Axis> axes;
  NameMap<Channel> buttons;
  KeyChannels emulatedKeys{};
  KeyChannels keyboard{};
  bool cursorLocked = false;
  bool cursorVisible = true;
};

}  // namespace eng
