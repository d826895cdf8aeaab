// Frontend: the SDL window and its GL renderer. Pumps the window's events into the input
// layer (keyboard through KeyboardBindings, mouse and touch through TouchControls), draws a
// frame of the World, writes screenshots and presents. The same class serves a visible
// window and a hidden one under SDL's offscreen driver (screenshots without a display).
//
// What it does with events:
//   - window close (SDL_QUIT): quit. Escape is only a game key (in play it pauses).
//   - keys: the raw keyboard (Input::SetKeyboardKey); the bindings turn WASD/arrows, Space,
//     Shift and F into the touch layer.
//   - left mouse and touches: TouchControls (UI buttons first, then stick, then look);
//     right-button drag: mouse look through the bindings.
//   - focus lost: every key and pointer released, World::SetFocus(false), preferences saved;
//     focus gained: World::SetFocus(true). Under the services' overlay the game has no focus
//     anyway, so neither is passed on then (the game loop gives focus back when it ends).
// After each frame it applies the device's screen sleep time-out (kSleepNever: no screen
// saver) and the cursor requests.
//   - minimised: frames go on, nothing is drawn.
// It owns SDL's video subsystem only; the audio module owns the audio subsystem.
// Depends on: render (Renderer, CreateGameWindow, CreateGlRenderer, ReadPixelsToPng), input,
// core (World), prefs, device (sleep time-out), services/DesktopAds (Overlay); SDL2 in the .cpp
// only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/input/KeyboardBindings.h"
#include "engine/render/Renderer.h"

struct SDL_Window;

namespace eng {
class World;
}

namespace app {

class TouchControls;

class Frontend {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  // Opens the window and its renderer; nullptr (the reason logged) when either cannot be
  // made or no font is found. `hidden` keeps the window off screen (the offscreen driver).
  static std::unique_ptr<Frontend> Open(eng::World& world, bool hidden);
  ~Frontend();
  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;

  // Handles every pending event; false once the window was closed.
  bool PollEvents(eng::World& world, TouchControls& controls, eng::KeyboardBindings& bindings);
  // Applies the game's cursor requests (after a frame).
  void ApplyCursor(eng::World& world);
  // Keeps the screen awake while the device's sleepTimeout is kSleepNever (after a frame).
  void ApplySleepTimeout(eng::World& world);
  // The window has the keyboard focus (true until the window says otherwise).
  bool WindowFocused() const { return windowFocused; }
  bool Minimized() const { return minimized; }
  void Render(eng::World& world);
  // The frame last rendered, before Present.
  bool Screenshot(const std::string& path);
  void Present();
  eng::Renderer& renderer() { return *glRenderer; }

 private:
  Frontend() = default;

  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> glRenderer;
  bool minimized = false;
  bool rightDrag = false;
  bool cursorVisible = true;
  bool windowFocused = true;
  std::optional<int> sleepTimeout;  // as last applied
};

}  // namespace app
