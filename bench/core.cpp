// Frame cost of the engine core: OnUpdate over many components, and resuming many routines
// that wait one frame. Reports the time per component (per routine) in the "per_item" counter.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/core/Registry.h"

namespace {

class Counter : public eng::Component {
 public:
  int ticks = 0;
  void OnUpdate() override { ++ticks; }
};

class Waiter : public eng::Component {
 public:
  int ticks = 0;
  eng::Routine Loop() {
    for (;;) {
      ++ticks;
      co_await eng::NextFrame();
    }
  }
};

void BM_OnUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();
  eng::World& world = *ownedWorld;
  for (int i = 0; i < n; ++i) world.CreateObject("c")->AddComponent<Counter>();
  world.Step(1.0f / 60);  // starts
  for (auto _ : state) world.Step(1.0f / 60);
  // Seconds per item, printed with an SI suffix ("15n" is 15 ns).
  state.counters["per_item"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RoutineResume(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();
  eng::World& world = *ownedWorld;
  for (int i = 0; i < n; ++i) {
    auto* w = world.CreateObject("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Loop());
  }
  world.Step(1.0f / 60);
  for (auto _ : state) world.Step(1.0f / 60);
  // Seconds per item, printed with an SI suffix ("15n" is 15 ns).
  state.counters["per_item"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_OnUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutineResume)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
