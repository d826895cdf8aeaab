// Game: the run of the executable, its modes and its frame loop. See Game.h.
#include "app/Game.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <thread>

#include "app/Frontend.h"
#include "app/OverlayView.h"
#include "app/ScriptedInput.h"
#include "app/Snapshot.h"
#include "app/TouchControls.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/KeyboardBindings.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Desktop.h"
#include "engine/services/DesktopAds.h"
#include "engine/ui/UiComponents.h"
#include "game/GameComponents.h"

namespace app {
namespace {

std::atomic<bool> quitRequested{false};

void OnSignal(int) {
  quitRequested = true;
}

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

// Frames' time can drift by float rounding; a line due "at 1.0" must not wait a frame more.
constexpr double kDueSlack = 1e-6;

std::string Where(const ScriptEvent& e) {
  return "input line " + std::to_string(e.line) + ": ";
}

// Moves an object as a teleport: a character controller takes a set transform as one (its
// next move pushes it out of what it landed in); a simulated body is placed before the next
// step; the physics queries see the new place at once.
void Warp(eng::World& world, const ScriptEvent& e) {
  eng::Object* o = world.FindByPath(e.name);
  if (!o) {
    eng::Log::Warning(Where(e) + "warp: no object at " + e.name);
    return;
  }
  o->transform().SetPosition(e.position);
  if (auto* body = o->GetComponent<eng::Rigidbody>(); body && !body->isKinematic)
    body->MovePosition(e.position);
  if (auto* physics = world.GetSystem<eng::PhysicsSystem>()) physics->SyncTransforms();
}

void Click(eng::World& world, const ScriptEvent& e) {
  eng::Object* o = world.FindByPath(e.name);
  eng::Button* button = o ? o->GetComponent<eng::Button>() : nullptr;
  if (!button) {
    eng::Log::Warning(Where(e) + "click: no button at " + e.name);
    return;
  }
  if (!button->IsClickable()) {
    eng::Log::Warning(Where(e) + "click: " + e.name + " is " +
                      (button->IsActiveAndEnabled() ? "not interactable" : "hidden") + "; nothing pressed");
    return;
  }
  button->Click();
}

enum class RunMode { Windowed, Offscreen, Headless };

// Frame timing for benchmarks (debug log lines). CLOCK_MONOTONIC, so an outside tool that
// read the same clock before starting the process can tell the time from process start.
int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Taken during static initialisation: the earliest moment the game itself can see.
const int64_t kStartNs = MonotonicNs();

std::string Ms(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ns) / 1e6);
  return text;
}

}  // namespace

int RunGame(const Options& options) {
  eng::Log::SetLevel(options.logLevel);

  // The whole script is checked before anything starts, so a typo never half-plays a run.
  std::vector<ScriptEvent> script;
  if (!options.inputFile.empty()) {
    std::string error;
    if (!LoadScript(options.inputFile, script, error)) {
      eng::Log::Error(error);
      return 2;
    }
    // A script names its output files relative to itself, so it runs the same from anywhere.
    const std::filesystem::path base = std::filesystem::path(options.inputFile).parent_path();
    for (ScriptEvent& e : script)
      if ((e.verb == ScriptVerb::Snapshot || e.verb == ScriptVerb::Screenshot) &&
          std::filesystem::path(e.name).is_relative())
        e.name = (base / e.name).string();
  }
  bool wantsPictures = !options.screenshot.empty();
  for (const ScriptEvent& e : script) wantsPictures |= e.verb == ScriptVerb::Screenshot;

  RegisterGameComponents();

  RunMode mode = RunMode::Headless;
  if (!options.headless && HasDisplay()) {
    mode = RunMode::Windowed;
  } else if (wantsPictures) {
    mode = RunMode::Offscreen;
    // Set before SDL's video starts; a driver chosen by the caller (Xvfb runs) is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::Log::Info(std::string(options.headless ? "headless" : "no display") +
                   ": rendering offscreen for screenshots");
  } else if (!options.headless) {
    eng::Log::Info("no display: running headless");
  }

  eng::WorldConfig cfg;
  cfg.dataDir =
      options.dataDir.empty() ? eng::Prefs::DefaultDataDir() : std::filesystem::path(options.dataDir);
  cfg.seed = options.seed;
  // Packaged builds and tests may point the game at another assets folder.
  if (const char* assets = std::getenv("SKORVA_ASSETS_DIR"); assets && *assets) cfg.assetsDir = assets;
  cfg.realAudio = mode == RunMode::Windowed;
  eng::World world(cfg);
  // Before the first scene: the ad manager reads its settings at creation.
  eng::services::InstallDesktopServices(world, cfg.dataDir, options.offline);

  eng::SceneManager& scenes = world.scenes();
  if (!options.scene.empty() && scenes.BuildIndexOf(options.scene) < 0) {
    std::string names;
    for (int i = 0; i < scenes.SceneCountInBuild(); ++i)
      names += (i ? ", " : "") + scenes.Project().buildOrder[i];
    eng::Log::Error("no scene named \"" + options.scene + "\" in the build order (" + names + ")");
    return 2;
  }
  if (!scenes.LoadSceneNow(0)) {
    eng::Log::Error("the first scene cannot load: " + scenes.LastError());
    return 1;
  }
  if (!options.scene.empty() && !scenes.LoadSceneNow(options.scene)) {
    eng::Log::Error("scene \"" + options.scene + "\" cannot load: " + scenes.LastError());
    return 1;
  }

  TouchControls controls(world);
  eng::KeyboardBindings bindings;
  eng::Input& input = eng::Input::Of(world);
  OverlayView overlayView(world);
  eng::services::Overlay& overlay = eng::services::Overlay::Of(world);
  // Seconds spent under the overlay, when the World does not run: scripted input counts them.
  double overlaySeconds = 0;
  bool overlayShown = false;

  std::unique_ptr<Frontend> frontend;
  if (mode != RunMode::Headless) {
    frontend = Frontend::Open(world, mode == RunMode::Offscreen);
    if (!frontend) mode = RunMode::Headless;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  bool bounded = options.frames || options.seconds;
  for (const ScriptEvent& e : script) bounded |= e.verb == ScriptVerb::Quit;
  if (!bounded && mode != RunMode::Windowed) eng::Log::Info("running until interrupted (Ctrl+C)");

  int status = 0;
  std::deque<ScriptEvent> pending(script.begin(), script.end());
  std::vector<std::string> shotsDue;
  const float fixedDelta = 1.0f / 60.0f;
  auto next = std::chrono::steady_clock::now();
  uint64_t lastCounter = SDL_GetPerformanceCounter();
  bool running = true;
  int64_t firstFrameNs = 0;
  int64_t lastFrameNs = 0;
  int64_t framesDone = 0;
  // The overlay stands for another app in front of the game: the game loses focus under it and
  // its World waits. Its end (a press, or the countdown) gives the focus back before the frame
  // that delivers the outcome.
  auto followOverlay = [&] {
    if (overlay.Active() == overlayShown) return;
    overlayShown = overlay.Active();
    if (!frontend || frontend->WindowFocused()) world.SetFocus(!overlayShown);
  };
  for (int64_t frame = 0; running && !quitRequested; ++frame) {
    if (options.frames && frame >= *options.frames) break;
    // Time under the overlay counts, so a form nobody answers cannot hold a bounded run forever.
    if (options.seconds && world.time().time + overlaySeconds + 1e-9 >= *options.seconds) break;

    controls.ShowForScene();
    if (frontend && !frontend->PollEvents(world, controls, bindings)) break;

    // Lines whose time has come, in file order.
    const double now = world.time().unscaledTime + overlaySeconds + kDueSlack;
    while (running && !pending.empty() && pending.front().time <= now) {
      const ScriptEvent e = pending.front();
      pending.pop_front();
      switch (e.verb) {
        case ScriptVerb::Axis:
          input.SetAxis(e.name, e.value);
          break;
        case ScriptVerb::Button:
          input.SetButton(e.name, e.down);
          break;
        case ScriptVerb::Key:
          input.SetKeyboardKey(e.key, e.down);
          break;
        case ScriptVerb::Click:
          Click(world, e);
          break;
        case ScriptVerb::Tap:
          controls.Tap(e.point);
          break;
        case ScriptVerb::Warp:
          Warp(world, e);
          break;
        case ScriptVerb::Snapshot:
          if (!WriteSnapshot(world, e.name)) status = 1;
          break;
        case ScriptVerb::Screenshot:
          if (frontend) {
            shotsDue.push_back(e.name);
          } else {
            eng::Log::Error(Where(e) + "screenshot " + e.name + ": no renderer in this run");
            status = 1;
          }
          break;
        case ScriptVerb::Quit:
          running = false;
          break;
      }
    }
    if (!running) break;

    controls.Apply();
    bindings.Apply(input);

    float delta = fixedDelta;
    if (mode == RunMode::Windowed) {
      const uint64_t counter = SDL_GetPerformanceCounter();
      delta = static_cast<float>(static_cast<double>(counter - lastCounter) / SDL_GetPerformanceFrequency());
      lastCounter = counter;
      if (frame == 0) delta = fixedDelta;  // the first frame has no previous one to measure from
    }
    followOverlay();
    if (overlay.Active()) {
      delta = std::min(delta, world.time().maximumDeltaTime);
      overlay.Advance(delta);
      overlaySeconds += delta;
    } else {
      world.Step(delta);
    }
    followOverlay();
    overlayView.Sync();

    if (frontend) {
      // Offscreen, nobody sees a frame that is not written to a file.
      const bool seen = mode == RunMode::Offscreen ? !shotsDue.empty() : !frontend->Minimized() || !shotsDue.empty();
      if (seen) {
        frontend->Render(world);
        for (const std::string& path : shotsDue)
          if (!frontend->Screenshot(path)) status = 1;
        shotsDue.clear();
        frontend->Present();
        frontend->ApplyCursor(world);
      }
      frontend->ApplySleepTimeout(world);
      if (frontend->Minimized() && mode == RunMode::Windowed)
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }

    lastFrameNs = MonotonicNs();
    if (++framesDone == 1) {
      firstFrameNs = lastFrameNs;
      eng::Log::Debug("first frame done at monotonic " + Ms(firstFrameNs) + " ms, " +
                      Ms(firstFrameNs - kStartNs) + " ms after static initialisation");
    }

    if (!frontend && !bounded) {
      // An unbounded headless run keeps to real time instead of spinning a core.
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  if (framesDone > 1)
    eng::Log::Debug("frames after the first: " + std::to_string(framesDone - 1) + " in " +
                    Ms(lastFrameNs - firstFrameNs) + " ms");

  if (!options.screenshot.empty()) {
    if (frontend) {
      // The last frame again, into a buffer nobody has swapped away.
      frontend->Render(world);
      if (!frontend->Screenshot(options.screenshot)) status = 1;
    } else {
      eng::Log::Error("no screenshot written to " + options.screenshot + ": no renderer in this run");
      status = 1;
    }
  }
  if (!options.snapshot.empty() && !WriteSnapshot(world, options.snapshot)) status = 1;
  frontend.reset();
  if (!world.prefs().Save()) eng::Log::Warning("preferences could not be saved on quit");
  eng::Log::Info("stopped after " + std::to_string(world.time().frameCount) + " frames");
  return status;
}

}  // namespace app
