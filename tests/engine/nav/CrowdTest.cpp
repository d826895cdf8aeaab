// The crowd as players see it: small scenes of walkers that must reach their goals, brake to
// a stop at their stopping distance and keep clear of each other (head-on, a file of ten
// through a door); the economy benchmark scene ending with the same
// positions whatever the number of worker threads; and a steady frame of that scene
// allocating nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/EconomyScene.h"
#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/NavChecks.h"
#include "tests/support/TestWorld.h"

// Sanitizer builds let a test watch every allocation; other builds do not have the hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace {

using eng::NavMeshAgent;
using eng::Vec3;

using test::Arrived;
using test::Flat;

struct Walker {
  Vec3 from, to;
  float stopping = 0;
};

struct Wall {
  Vec3 center, size;
};

struct Scene {
  const char* name;
  std::vector<Wall> walls;
  std::vector<Walker> walkers;
  float seconds;  // the time given
  float minGap;   // the closest any two may come, centre to centre
  // All pass the game's arrival test by the end. (Through the door, a walker standing at
  // its goal is nudged by those passing and ends a few centimetres off it.)
  bool settle;
};

std::vector<Walker> FileOfTen() {
  std::vector<Walker> file;
  for (int i = 0; i < 10; ++i)
    file.push_back({{-4.0f - 1.5f * i, 0, 0}, {4.0f + 1.5f * (i % 5), 0, i < 5 ? -1.5f : 1.5f}});
  return file;
}

TEST(Crowd, WalkersReachTheirGoalsBrakeToTheirStoppingDistanceAndKeepApart) {
  // A wall across x = 0 with a door 2.4 m wide around z = 0.
  const std::vector<Wall> door = {{{0, 1, 4.2f}, {0.4f, 2, 6}}, {{0, 1, -4.2f}, {0.4f, 2, 6}}};
  const Scene scenes[] = {
      {.name = "two agents head-on",
       .walls = {},
       .walkers = {{{-6, 0, 0}, {6, 0, 0}}, {{6, 0, 0.05f}, {-6, 0, 0}}},
       .seconds = 10,
       .minGap = 0.95f,
       .settle = true},
      {.name = "head-on, stopping short of each other's start",
       .walls = {},
       .walkers = {{{-6, 0, 0}, {6, 0, 0}, 1.5f}, {{6, 0, 0.05f}, {-6, 0, 0}, 1.5f}},
       .seconds = 10,
       .minGap = 0.95f,
       .settle = true},
      {.name = "a file of ten through a door",
       .walls = door,
       .walkers = FileOfTen(),
       .seconds = 25,
       .minGap = 0.9f,
       .settle = false},
      {.name = "braking from full speed to a stopping distance",
       .walls = {},
       .walkers = {{{-8, 0, 0}, {6, 0, 0}, 2.5f}},
       .seconds = 10,
       .minGap = 0,
       .settle = true},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();
    eng::World& world = *ownedWorld;
    auto* ground = world.CreateObject("Ground")->AddComponent<eng::MeshCollider>();
    ground->plane = true;
    ground->planeSize = 40;
    for (const Wall& w : scene.walls) bench::StaticBox(world, "Wall", w.center, w.size);
    ASSERT_TRUE(eng::NavigationSystem::Of(world).Build());

    std::vector<NavMeshAgent*> agents;
    for (const Walker& w : scene.walkers) {
      eng::Object* o = world.CreateObject("Walker");
      o->transform().localPosition = w.from;
      auto* a = o->AddComponent<NavMeshAgent>();
      a->speed = 3.5f;
      a->stoppingDistance = w.stopping;
      ASSERT_TRUE(a->SetDestination(w.to));
      agents.push_back(a);
    }

    const size_t n = agents.size();
    float minGap = 1e9f, fastest = 0;
    std::vector<float> closestToGoal(n, 1e9f);
    bool allArrived = false;
    for (int f = 0; f < static_cast<int>(scene.seconds / test::kFrame) && !allArrived; ++f) {
      world.Step(test::kFrame);
      allArrived = true;
      for (size_t i = 0; i < n; ++i) {
        Vec3 p = agents[i]->transform().Position();
        closestToGoal[i] = std::min(closestToGoal[i], Flat(p, scene.walkers[i].to));
        fastest = std::max(fastest, Flat(agents[i]->Velocity(), {}));
        for (size_t j = i + 1; j < n; ++j)
          minGap = std::min(minGap, Flat(p, agents[j]->transform().Position()));
        allArrived = allArrived && Arrived(*agents[i]);
      }
    }
    if (scene.settle) {
      EXPECT_TRUE(allArrived);
    }
    EXPECT_LE(fastest, 3.5f * 1.1f);  // the speed cap holds, give or take the final approach
    if (n > 1) {
      EXPECT_GE(minGap, scene.minGap);
    }
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const float stop = scene.walkers[i].stopping;
      const float left = Flat(agents[i]->transform().Position(), scene.walkers[i].to);
      EXPECT_LE(left, stop + 0.1f) << "stands short of its stopping distance";
      EXPECT_GE(closestToGoal[i], stop - 0.3f) << "ran past its stopping distance";
      EXPECT_LT(agents[i]->Velocity().SqrLength(), 1e-4f) << "still moving";
    }
  }
}

// The economy benchmark scene (50 walkers with avoidance, 200 placed workers) stepped with
// `threads` crowd worker threads; every walker's final position.
std::vector<Vec3> EconomyPositions(int threads, int frames) {
  eng::WorldConfig cfg;
  cfg.assetsDir = bench::WriteProject("crowd-test");
  cfg.seed = 7;
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(cfg);
  eng::World& world = *ownedWorld;
  eng::SceneManager::Of(world);  // project settings are read at construction
  bench::BuildEconomyScene(world, 50, 200, true);
  eng::NavigationSystem::Of(world).SetWorkerThreads(threads);
  EXPECT_EQ(eng::NavigationSystem::Of(world).WorkerThreads(), threads);
  world.StepFrames(frames + 1);
  std::vector<Vec3> out;
  for (NavMeshAgent* a : world.FindObjectsOfType<NavMeshAgent>()) out.push_back(a->transform().Position());
  return out;
}

TEST(Crowd, TheEconomySceneEndsTheSameWhateverTheNumberOfWorkerThreads) {
  const std::vector<Vec3> one = EconomyPositions(1, 600);
  ASSERT_EQ(one.size(), 50u);
  // The walkers did walk, and into each other: they left a packed start.
  float farthest = 0;
  for (Vec3 p : one) farthest = std::max(farthest, Flat(p, {-25, 0, -25}));
  EXPECT_GT(farthest, 10);
  for (int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const std::vector<Vec3> many = EconomyPositions(threads, 600);
    ASSERT_EQ(many.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
      // Bit for bit.
      EXPECT_EQ(many[i].x, one[i].x) << i;
      EXPECT_EQ(many[i].y, one[i].y) << i;
      EXPECT_EQ(many[i].z, one[i].z) << i;
    }
  }
}

std::atomic<bool> countAllocations{false};
std::atomic<int> allocations{0};
void OnAllocate(const volatile void*, size_t) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}

// Physics, navigation on its worker threads and the frame itself allocate nothing once their
// buffers have grown to the scene.
TEST(Crowd, ASteadyEconomyFrameAllocatesNothing) {
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "needs a sanitizer build";
  static bool hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
  ASSERT_TRUE(hooked);
  eng::WorldConfig cfg;
  cfg.assetsDir = bench::WriteProject("crowd-test");
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(cfg);
  eng::World& world = *ownedWorld;
  eng::SceneManager::Of(world);  // project settings are read at construction
  bench::BuildEconomyScene(world, 50, 200, true);
  eng::NavigationSystem::Of(world).SetWorkerThreads(4);
  world.StepFrames(300);  // walkers under way, the buffers grown
  allocations = 0;
  countAllocations = true;
  world.StepFrames(120);
  countAllocations = false;
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
