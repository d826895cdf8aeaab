#include "app/Game.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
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

}  // namespace

int RunGame(const Options& options) {
  eng::Log::SetLevel(options.logLevel);
  RegisterGameComponents();

  bool headless = options.headless;
  if (!headless) {
    if (!HasDisplay())
      eng::Log::Info("no display: running headless");
    else
      eng::Log::Info("the window frontend is not part of this build yet: running headless");
    headless = true;
  }

  eng::WorldConfig cfg;
  cfg.dataDir =
      options.dataDir.empty() ? eng::Prefs::DefaultDataDir() : std::filesystem::path(options.dataDir);
  cfg.seed = options.seed;
  // Packaged builds and tests may point the game at another assets folder.
  if (const char* assets = std::getenv("SKORVA_ASSETS_DIR"); assets && *assets) cfg.assetsDir = assets;
  cfg.realAudio = !headless;
  eng::World world(cfg);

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

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const float dt = 1.0f / 60.0f;
  bool bounded = options.frames || options.seconds;
  if (!bounded) eng::Log::Info("running until interrupted (Ctrl+C)");
  auto next = std::chrono::steady_clock::now();
  for (int64_t frame = 0; !quitRequested; ++frame) {
    if (options.frames && frame >= *options.frames) break;
    if (options.seconds && world.time().time + 1e-9 >= *options.seconds) break;
    world.Step(dt);
    if (!bounded) {
      // An unbounded headless run keeps to real time instead of spinning a core.
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  if (!world.prefs().Save()) eng::Log::Warning("preferences could not be saved on quit");
  eng::Log::Info("stopped after " + std::to_string(world.time().frameCount) + " frames");
  return 0;
}

}  // namespace app
