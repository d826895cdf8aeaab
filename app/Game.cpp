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
#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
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

// The whole script is checked before anything starts, so a typo never half-plays a run.
// False (the problem logged) when it cannot be read.
bool ReadScript(const Options& options, std::vector<ScriptEvent>& script) {
  if (options.inputFile.empty()) return true;
  std::string error;
  if (!LoadScript(options.inputFile, script, error)) {
    eng::Log::Error(error);
    return false;
  }
  // A script names its output files relative to itself, so it runs the same from anywhere.
  const std::filesystem::path base = std::filesystem::path(options.inputFile).parent_path();
  for (ScriptEvent& e : script)
    if ((e.verb == ScriptVerb::Snapshot || e.verb == ScriptVerb::Screenshot) &&
        std::filesystem::path(e.name).is_relative())
      e.name = (base / e.name).string();
  return true;
}

// A window where there is a display and the run may have one; else offscreen when pictures
// are asked for, so that screenshots work without a display; else headless.
RunMode ChooseMode(const Options& options, const std::vector<ScriptEvent>& script) {
  bool wantsPictures = !options.screenshot.empty();
  for (const ScriptEvent& e : script) wantsPictures |= e.verb == ScriptVerb::Screenshot;
  if (!options.headless && HasDisplay()) return RunMode::Windowed;
  if (wantsPictures) {
    // Set before SDL's video starts; a driver chosen by the caller (Xvfb runs) is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::Log::Info(std::string(options.headless ? "headless" : "no display") +
                   ": rendering offscreen for screenshots");
    return RunMode::Offscreen;
  }
  if (!options.headless) eng::Log::Info("no display: running headless");
  return RunMode::Headless;
}

// The World this run asks for: real audio only with a window, where someone may hear it.
eng::WorldConfig ConfigFor(const Options& options, RunMode mode) {
  eng::WorldConfig cfg;
  cfg.dataDir =
      options.dataDir.empty() ? eng::Prefs::DefaultDataDir() : std::filesystem::path(options.dataDir);
  cfg.seed = options.seed;
  // Packaged builds and tests may point the game at another assets folder.
  if (const char* assets = std::getenv("SKORVA_ASSETS_DIR"); assets && *assets) cfg.assetsDir = assets;
  cfg.realAudio = mode == RunMode::Windowed;
  return cfg;
}

// The first scene always loads, as a player's game starts there, then the one asked for; a
// name outside the build order is refused before anything loads. Returns the exit status of
// a failure, or 0. A scene that does not load is reported once, by the scene manager.
int LoadScenes(eng::World& world, const Options& options) {
  eng::SceneManager& scenes = eng::SceneManager::Of(world);
  if (!options.scene.empty() && scenes.BuildIndexOf(options.scene) < 0) {
    std::string names;
    for (int i = 0; i < scenes.SceneCountInBuild(); ++i)
      names += (i ? ", " : "") + scenes.Project().buildOrder[i];
    eng::Log::Error("no scene named \"" + options.scene + "\" in the build order (" + names + ")");
    return 2;
  }
  if (!scenes.LoadSceneNow(0)) return 1;
  if (!options.scene.empty() && !scenes.LoadSceneNow(options.scene)) return 1;
  return 0;
}

// The frame loop of a run whose scenes are loaded: what the frames share, and each frame's
// stages in order.
class FrameLoop {
 public:
  FrameLoop(eng::World& inWorld, const Options& inOptions, RunMode inMode, std::vector<ScriptEvent> script)
      : world(inWorld),
        options(inOptions),
        mode(inMode),
        controls(world),
        input(eng::Input::Of(world)),
        overlayView(world),
        overlay(eng::services::Overlay::Of(world)),
        pending(script.begin(), script.end()) {
    if (mode != RunMode::Headless) {
      frontend = Frontend::Open(world, mode == RunMode::Offscreen);
      if (!frontend) mode = RunMode::Headless;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    bounded = options.frames || options.seconds;
    for (const ScriptEvent& e : script) bounded |= e.verb == ScriptVerb::Quit;
    if (!bounded && mode != RunMode::Windowed) eng::Log::Info("running until interrupted (Ctrl+C)");
    next = std::chrono::steady_clock::now();
    lastCounter = SDL_GetPerformanceCounter();
  }

  // Frames until a limit, a quit line, a closed window or a signal.
  void Run() {
    for (int64_t frame = 0; running && !quitRequested; ++frame) {
      if (LimitReached(frame)) break;
      controls.ShowForScene();
      if (frontend && !frontend->PollEvents(world, controls, bindings)) break;
      RunDueLines();
      if (!running) break;
      controls.Apply();
      bindings.Apply(input);
      StepOrAdvanceOverlay(FrameDelta(frame));
      // The game's own quit (the menu's exit confirmation) ends the run after this frame.
      if (eng::Device::Of(world).QuitRequested()) running = false;
      if (frontend) Present();
      NoteFrameDone();
      if (!frontend && !bounded) {
        // An unbounded headless run keeps to real time instead of spinning a core.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
      }
    }
  }

  // The pictures and files asked for at the end, then the preferences; returns the exit status.
  int Finish() {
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
    eng::Prefs& prefs = eng::Prefs::Of(world);
    if (!prefs.Save()) {
      if (prefs.ReadOnly()) {
        eng::Log::Info("progress of this run not saved: another game is using " + prefs.FilePath().parent_path().string());
      } else {
        // Whatever changed since the last good save is lost: a caller must be able to tell.
        eng::Log::Error("preferences could not be saved on quit; the progress since the last good save is lost");
        status = 1;
      }
    }
    eng::Log::Info("stopped after " + std::to_string(world.time().frameCount()) + " frames");
    return status;
  }

 private:
  static constexpr float kFixedDelta = 1.0f / 60.0f;

  // --frames and --seconds; time under the overlay counts, so a form nobody answers cannot
  // hold a bounded run forever.
  bool LimitReached(int64_t frame) const {
    if (options.frames && frame >= *options.frames) return true;
    return options.seconds && world.time().time() + overlaySeconds + 1e-9 >= *options.seconds;
  }

  // Script lines whose time has come, in file order; a quit line stops the rest.
  void RunDueLines() {
    const double now = world.time().unscaledTime() + overlaySeconds + kDueSlack;
    while (running && !pending.empty() && pending.front().time <= now) {
      const ScriptEvent e = pending.front();
      pending.pop_front();
      RunLine(e);
    }
  }

  // One line does what the player's input, a click or a tool would do at that moment.
  void RunLine(const ScriptEvent& e) {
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

  // Measured in a window; fixed elsewhere, so that offscreen and headless runs repeat exactly.
  float FrameDelta(int64_t frame) {
    if (mode != RunMode::Windowed) return kFixedDelta;
    const uint64_t counter = SDL_GetPerformanceCounter();
    float delta =
        static_cast<float>(static_cast<double>(counter - lastCounter) / SDL_GetPerformanceFrequency());
    lastCounter = counter;
    if (frame == 0) delta = kFixedDelta;  // the first frame has no previous one to measure from
    return delta;
  }

  // The World's frame, or the overlay's while it stands in front of the game.
  void StepOrAdvanceOverlay(float delta) {
    FollowOverlay();
    if (overlay.Active()) {
      delta = std::min(delta, world.time().maximumDeltaTime);
      overlay.Advance(delta);
      overlaySeconds += delta;
    } else {
      world.Step(delta);
    }
    FollowOverlay();
    overlayView.Sync();
  }

  // The overlay stands for another app in front of the game: the game loses focus under it and
  // its World waits. Its end (a press, or the countdown) gives the focus back before the frame
  // that delivers the outcome.
  void FollowOverlay() {
    if (overlay.Active() == overlayShown) return;
    overlayShown = overlay.Active();
    if (!frontend || frontend->WindowFocused()) world.SetFocus(!overlayShown);
  }

  // The frame on screen, with the screenshots due; a minimised window draws only for those,
  // and offscreen, nobody sees a frame that is not written to a file.
  void Present() {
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

  // Frame timing for benchmarks.
  void NoteFrameDone() {
    lastFrameNs = MonotonicNs();
    if (++framesDone == 1) {
      firstFrameNs = lastFrameNs;
      eng::Log::Debug("first frame done at monotonic " + Ms(firstFrameNs) + " ms, " +
                      Ms(firstFrameNs - kStartNs) + " ms after static initialisation");
    }
  }

  eng::World& world;
  const Options& options;
  RunMode mode;
  TouchControls controls;
  eng::KeyboardBindings bindings;
  eng::Input& input;
  OverlayView overlayView;
  eng::services::Overlay& overlay;
  std::unique_ptr<Frontend> frontend;
  std::deque<ScriptEvent> pending;
  std::vector<std::string> shotsDue;
  // Seconds spent under the overlay, when the World does not run: scripted input counts them.
  double overlaySeconds = 0;
  bool overlayShown = false;
  bool bounded = false;
  bool running = true;
  int status = 0;
  std::chrono::steady_clock::time_point next;
  uint64_t lastCounter = 0;
  int64_t firstFrameNs = 0;
  int64_t lastFrameNs = 0;
  int64_t framesDone = 0;
};

}  // namespace

int RunGame(const Options& options) {
  eng::Log::SetLevel(options.logLevel);
  std::vector<ScriptEvent> script;
  if (!ReadScript(options, script)) return 2;
  RegisterGameComponents();
  const RunMode mode = ChooseMode(options, script);
  const eng::WorldConfig cfg = ConfigFor(options, mode);
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(cfg);
  eng::World& world = *ownedWorld;
  // Two games saving into one directory would race; the second one plays without saving.
  if (eng::Prefs::Of(world).ReadOnly())
    eng::Log::Warning("another game is using the data directory " + cfg.dataDir.string() +
                      "; this one runs without saving");
  // Before the first scene: the ad manager reads its settings at creation.
  eng::services::InstallDesktopServices(world, cfg.dataDir, options.offline);
  if (int failed = LoadScenes(world, options)) return failed;
  FrameLoop loop(world, options, mode, std::move(script));
  loop.Run();
  return loop.Finish();
}

}  // namespace app
