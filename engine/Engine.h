// Engine: the engine's assembly, the top floor of engine/ (docs/ARCHITECTURE.md, floor plan).
// CreateWorld makes a World with every engine system, in the order they run within a frame
// phase, and registers the engine's component types; core's World knows none of the modules.
// The app, tests and benchmarks make their Worlds here.
// Depends on: every engine module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/World.h"

namespace eng {

struct WorldConfig {
  std::filesystem::path assetsDir = SKORVA_ASSETS_DIR;
  std::filesystem::path dataDir;  // empty: preferences live in memory only
  uint64_t seed = 1;
  bool realAudio = false;  // SDL2_mixer output; otherwise the silent backend
};

// The engine's own component types, registered once per process (safe to call again).
void RegisterEngineComponents();

// A World with, in this order: the asset store, preferences, audio, the scene manager (project
// settings: fixed step and layer collisions applied), physics, tweens, animation, navigation,
// input and services. Registers the engine's components first.
std::unique_ptr<World> CreateWorld(WorldConfig config = {});

}  // namespace eng
