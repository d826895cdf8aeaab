// Frontend: the SDL window, its events and its frames. See Frontend.h.
#include "app/Frontend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/TouchControls.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Font.h"
#include "engine/assets/Assets.h"
#include "engine/services/DesktopAds.h"

namespace app {
namespace {

// The mouse's left button is one more pointer beside the fingers.
constexpr eng::FingerId kMouseFinger = -1;

// Physical key positions, so WASD stays WASD on any layout.
std::optional<eng::Key> ToKey(SDL_Scancode code) {
  using eng::Key;
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
  switch (code) {
    case SDL_SCANCODE_0:
      return Key::Digit0;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_RETURN:
      return Key::Return;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    default:
      return std::nullopt;
  }
}

// The renderer draws no text without its font; a game without labels is not playable, so
// the frontend checks first, where the renderer looks.
bool FontAvailable(eng::World& world, std::string& looked) {
  const std::filesystem::path candidates[] = {eng::Assets::Of(world).Root() / "fonts" / eng::Font::kFileName,
                                              eng::Font::kSystemPath};
  std::error_code ec;
  for (const auto& path : candidates) {
    if (std::filesystem::is_regular_file(path, ec)) return true;
    looked += (looked.empty() ? "" : ", ") + path.string();
  }
  return false;
}

// SKORVA_GL_FINISH=1 waits for the driver after each presented frame, so a benchmark's frame
// time includes the drawing itself and not only its submission.
bool FinishEachFrame() {
  static const bool finish = [] {
    const char* v = std::getenv("SKORVA_GL_FINISH");
    return v && std::strcmp(v, "1") == 0;
  }();
  return finish;
}

}  // namespace

std::unique_ptr<Frontend> Frontend::Open(eng::World& world, bool hidden) {
  std::string looked;
  if (!FontAvailable(world, looked)) {
    eng::Log::Error(std::string("font ") + eng::Font::kFileName + " not found (looked in " + looked +
                    "): running headless");
    return nullptr;
  }
  // SDL and EGL unload the GL driver libraries at shutdown while blocks they allocated are
  // referenced only from those libraries' data, which the leak checker of sanitizer builds
  // reports as leaks; keeping them mapped keeps the blocks reachable. Missing ones are skipped.
  for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX_mesa.so.0",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  std::unique_ptr<Frontend> f(new Frontend());
  std::string error;
  f->window = eng::CreateGameWindow(kWidth, kHeight, hidden, error);
  if (!f->window) {
    eng::Log::Error("no window (" + error + "): running headless");
    return nullptr;
  }
  eng::RendererSettings settings;
  settings.vsync = !hidden;
  f->glRenderer = eng::CreateGlRenderer(f->window, settings);
  if (!f->glRenderer) {
    eng::Log::Error("no usable OpenGL 3.3 context: running headless");
    return nullptr;  // the destructor closes the window
  }
  TouchControls::MakeTextures(*f->glRenderer);
  return f;
}

Frontend::~Frontend() {
  glRenderer.reset();  // the GL context goes before its window
  if (window) SDL_DestroyWindow(window);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Frontend::PollEvents(eng::World& world, TouchControls& controls, eng::KeyboardBindings& bindings) {
  eng::Input& input = eng::Input::Of(world);
  const eng::WindowSize ws = eng::GetWindowSize(window);
  const eng::Vec2 size{static_cast<float>(ws.width), static_cast<float>(ws.height)};
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            open = false;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            minimized = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            minimized = false;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // The window will not hear the key-ups of keys held now.
            input.ReleaseAll();
            controls.CancelAll();
            rightDrag = false;
            windowFocused = false;
            if (!eng::services::Overlay::Of(world).Active()) world.SetFocus(false);
            eng::Prefs::Of(world).Save();  // a failure is the store's to report, once
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            windowFocused = true;
            if (!eng::services::Overlay::Of(world).Active()) world.SetFocus(true);
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;
        if (auto key = ToKey(e.key.keysym.scancode)) input.SetKeyboardKey(*key, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch events carry these
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const eng::Vec2 p{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        if (e.button.button == SDL_BUTTON_LEFT) {
          if (down)
            controls.PointerDown(kMouseFinger, p, size);
          else
            controls.PointerUp(kMouseFinger, p, size);
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          rightDrag = down;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        if (rightDrag)
          bindings.AddMouseMotion(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
        if (e.motion.state & SDL_BUTTON_LMASK)
          controls.PointerMove(kMouseFinger, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                               size);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Touch positions come as fractions of the window.
        const eng::Vec2 p{e.tfinger.x * size.x, e.tfinger.y * size.y};
        const eng::FingerId id = static_cast<eng::FingerId>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
          controls.PointerDown(id, p, size);
        else if (e.type == SDL_FINGERMOTION)
          controls.PointerMove(id, p, size);
        else
          controls.PointerUp(id, p, size);
        break;
      }
      default:
        break;
    }
  }
  return open;
}

void Frontend::ApplyCursor(eng::World& world) {
  // A lock request is not turned into a pointer grab: the HUD and the on-screen controls need
  // a free pointer on desktop, and mouse look is a right-button drag.
  const bool visible = eng::Input::Of(world).IsCursorVisible();
  if (visible != cursorVisible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    cursorVisible = visible;
  }
}

void Frontend::ApplySleepTimeout(eng::World& world) {
  const int timeout = eng::Device::Of(world).sleepTimeout;
  if (timeout == sleepTimeout) return;
  sleepTimeout = timeout;
  // SDL keeps the screen awake by default; anything but "never sleep" leaves it to the system.
  if (timeout == eng::Device::kSleepNever)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void Frontend::Render(eng::World& world) {
  const eng::WindowSize ws = eng::GetWindowSize(window);
  glRenderer->Render(world, ws.drawableWidth, ws.drawableHeight);
}

bool Frontend::Screenshot(const std::string& path) {
  const eng::WindowSize ws = eng::GetWindowSize(window);
  if (!eng::ReadPixelsToPng(path, ws.drawableWidth, ws.drawableHeight)) return false;
  eng::Log::Info("screenshot written to " + path);
  return true;
}

void Frontend::Present() {
  SDL_GL_SwapWindow(window);
  if (FinishEachFrame()) glFinish();
}

}  // namespace app
