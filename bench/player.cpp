// Frame cost of the player: one player walking, turning the camera and attacking on the
// touch layer (controller, follow camera, attack and the whole frame around them), plus 100
// capsule sweeps per frame through the physics queries, in a small scene with a ground plane,
// a few boxes and a main camera. Reports µs per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "game/GameComponents.h"

namespace {

const char* kScene = R"({"objects": [
  {"name": "Ground", "layer": "Ground", "components": [{"type": "MeshCollider", "plane": true, "planeSize": 80}]},
  {"name": "BoxA", "position": [4, 0.5, 6], "components": [{"type": "BoxCollider"}]},
  {"name": "BoxB", "position": [-4, 0.5, 6], "components": [{"type": "BoxCollider"}]},
  {"name": "BoxC", "position": [0, 0.5, 12], "scale": [6, 1, 1], "components": [{"type": "BoxCollider"}]},
  {"name": "Player", "template": "Player", "position": [0, 0.05, 0]},
  {"name": "Main Camera", "tag": "MainCamera", "components": [
    {"type": "Camera"}, {"type": "FollowCamera", "targetTag": "Player", "targetPath": "PlayerCameraRoot"}]}
]})";

void BM_PlayerFrame(benchmark::State& state) {
  RegisterGameComponents();
  auto world = eng::CreateWorld();  // preferences in memory only
  auto file = std::filesystem::temp_directory_path() / "skorva-bench-player.json";
  std::ofstream(file) << kScene;
  if (!eng::SceneManager::Of(*world).LoadSceneFile(file, "Bench")) {
    state.SkipWithError("the bench scene does not load");
    return;
  }
  auto& input = eng::Input::Of(*world);
  auto& physics = eng::PhysicsSystem::Of(*world);
  const float dt = 1.0f / 60.0f;
  world->StepFrames(10, dt);
  int frame = 0;
  int hits = 0;
  double sweepSeconds = 0;
  for (auto _ : state) {
    // Walk a circle: forward with a steady turn of the look axis, and attack now and then.
    input.SetAxis("Joystick Move Y", 1);
    input.SetAxis("Mouse X", (frame % 240) < 120 ? 0.5f : -0.5f);
    input.SetKey(eng::Key::F, frame % 20 == 0);
    world->Step(dt);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
      float x = -10.0f + 0.2f * static_cast<float>(i);
      eng::RaycastHit hit;
      hits += physics.CapsuleCast({x, 0.5f, -2}, {x, 1.5f, -2}, 0.4f, {0, 0, 1}, 20, hit);
    }
    sweepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frame;
  }
  state.counters["sweeps_us_per_frame"] = benchmark::Counter(sweepSeconds * 1e6 / std::max(1, frame));
  state.counters["sweep_hits_per_frame"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
  state.counters["per_frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
