// The enemies benchmark: the economy benchmark scene (bench/EconomyScene.h) with stealers and
// melee enemies from the game's own templates added, patrolling points spread over the map
// and chasing and striking the sweeping player capsule, all run through World::Step.
//
//   skorva_bench_enemies [--walkers W] [--placed P] [--stealers S] [--melee M] [--frames F]
//                        [--no-avoidance] [--runs R] [--threads T]
//
// Defaults: 50 walkers, 200 placed workers, 20 stealers, 5 melee enemies, 1200 frames, 3 runs,
// the agents' avoidance as the game uses it, one crowd worker thread per hardware thread (up
// to eight). Ends with one line:
//   enemies W=<w> P=<p> S=<s> M=<m> frames=<f> threads=<t> spread=<s> seconds=<wall> us_per_frame=<x>
//           median_frame_us=<y> mid_entries=<n> coins=<c> enemy_metres=<d> chase_frames=<n> attacks=<n>
// us_per_frame is the median over R runs of the frames' own mean time (the state sampling
// between frames is left out), median_frame_us that run's median frame (on a busy machine a
// few frames that wait for a descheduled thread weigh on the mean); enemy_metres is the ground
// the enemies covered, chase_frames the enemy frames spent chasing or attacking and attacks the
// number of attacks begun, so a reader can see that the enemies did their work; threads and
// spread as for skorva_bench_economy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/EconomyScene.h"
#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/GameComponents.h"
#include "game/enemies/EnemyAI.h"
#include "game/enemies/EnemyStealerAI.h"

namespace {

using eng::Vec3;

struct Args {
  int walkers = 50;
  int placed = 200;
  int stealers = 20;
  int melee = 5;
  int frames = 1200;  // 20 s: the first walkers reach the mid-point after about 13 s
  int runs = 3;
  int threads = 0;  // the crowd's worker threads; 0: one per hardware thread
  bool avoidance = true;
};

struct RunResult {
  double seconds = 0;
  double usPerFrame = 0;
  double medianFrameUs = 0;
  int midEntries = 0;
  long long coins = 0;
  double enemyMetres = 0;
  long long chaseFrames = 0;
  long long attacks = 0;
  int threads = 0;
  bool ok = false;
};

// Patrol points on a 4×4 grid over the map, clear of the four boxes.
std::vector<Vec3> PatrolGrid() {
  std::vector<Vec3> grid;
  for (float z : {-20.0f, -4.0f, 12.0f, 24.0f})
    for (float x : {-24.0f, -8.0f, 8.0f, 24.0f}) grid.push_back({x, 0, z});
  return grid;
}

RunResult RunOnce(const Args& args, const std::filesystem::path& assets) {
  RunResult result;
  eng::WorldConfig cfg;
  cfg.assetsDir = assets;
  cfg.seed = 7;
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(cfg);
  eng::World& world = *ownedWorld;
  eng::SceneManager::Of(world);  // project settings are read at construction
  bench::EconomyScene scene = bench::BuildEconomyScene(world, args.walkers, args.placed, args.avoidance);
  eng::NavigationSystem::Of(world).SetWorkerThreads(args.threads);
  result.threads = eng::NavigationSystem::Of(world).WorkerThreads();

  std::string error;
  auto stealerTemplate = eng::Assets::Of(world).Load<eng::Template>("Stealer", error);
  auto meleeTemplate = stealerTemplate ? eng::Assets::Of(world).Load<eng::Template>("MeleeEnemy", error) : nullptr;
  if (!meleeTemplate) {
    std::fprintf(stderr, "enemy templates do not load: %s\n", error.c_str());
    return result;
  }

  std::vector<eng::Object*> points;
  for (Vec3 p : PatrolGrid()) {
    points.push_back(world.CreateObject("PatrolPoint"));
    points.back()->transform().localPosition = p;
  }
  const int pointCount = static_cast<int>(points.size());
  // Two stealer bases in opposite corners, three drop points each.
  eng::Object* bases[2];
  std::vector<eng::Ref<eng::Object>> drops[2];
  const Vec3 baseAt[2] = {{-27, 0, -27}, {27, 0, 27}};
  for (int b = 0; b < 2; ++b) {
    bases[b] = world.CreateObject("EnemyBase");
    bases[b]->transform().localPosition = baseAt[b];
    for (int d = 0; d < 3; ++d) {
      eng::Object* drop = world.CreateObject("Drop", bases[b]);
      drop->transform().localPosition = {(d - 1) * 2.0f, 0, 0};
      drops[b].emplace_back(drop);
    }
  }

  // Placed under a switched-off holder so that every reference is set before the enemies'
  // creation runs, as a scene file would have them.
  eng::Object* holder = world.CreateObject("Enemies");
  holder->SetActive(false);
  std::vector<EnemyStealerAI*> stealers;
  std::vector<EnemyAI*> melee;
  for (int i = 0; i < args.stealers; ++i) {
    Vec3 at = points[i % pointCount]->transform().localPosition +
              Vec3{1.5f * static_cast<float>(i / pointCount), 0, 1};
    eng::Object* o = stealerTemplate->Instantiate(at, eng::Quat(), holder);
    auto* ai = o->GetComponent<EnemyStealerAI>();
    ai->player = scene.player;
    for (int k : {0, 5, 10, 15}) ai->patrolPoints.emplace_back(points[(i + k) % pointCount]);
    ai->enemyBase = bases[i % 2];
    ai->baseWorkerPoints = drops[i % 2];
    stealers.push_back(ai);
  }
  for (int i = 0; i < args.melee; ++i) {
    Vec3 at = points[(3 * i + 8) % pointCount]->transform().localPosition + Vec3{-1, 0, -1};
    eng::Object* o = meleeTemplate->Instantiate(at, eng::Quat(), holder);
    auto* ai = o->GetComponent<EnemyAI>();
    ai->player = scene.player;
    for (int k : {0, 7, 11, 13}) ai->patrolPoints.emplace_back(points[(3 * i + k) % pointCount]);
    melee.push_back(ai);
  }
  holder->SetActive(true);

  std::vector<eng::Ref<eng::Object>> enemies;
  for (auto* s : stealers) enemies.emplace_back(&s->object());
  for (auto* m : melee) enemies.emplace_back(&m->object());
  std::vector<Vec3> last;
  for (const auto& e : enemies) last.push_back(e->transform().Position());
  std::vector<bool> wasAttacking(enemies.size(), false);

  const float dt = 1.0f / 60.0f;
  world.Step(dt);  // starts
  double seconds = 0;
  std::vector<double> frameUs;
  frameUs.reserve(static_cast<size_t>(args.frames));
  for (int f = 0; f < args.frames; ++f) {
    auto t0 = std::chrono::steady_clock::now();
    world.Step(dt);
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    seconds += frame;
    frameUs.push_back(frame * 1e6);
    for (size_t e = 0; e < enemies.size(); ++e) {
      bool chasing = false, attacking = false;
      if (e < stealers.size()) {
        auto state = stealers[e]->CurrentState();
        attacking = state == EnemyStealerAI::State::Attacking;
        chasing = attacking || state == EnemyStealerAI::State::Chasing;
      } else {
        auto state = melee[e - stealers.size()]->CurrentState();
        attacking = state == EnemyAI::State::Attacking;
        chasing = attacking || state == EnemyAI::State::Chasing;
      }
      result.chaseFrames += chasing;
      result.attacks += attacking && !wasAttacking[e];
      wasAttacking[e] = attacking;
      Vec3 p = enemies[e]->transform().Position();
      result.enemyMetres += Vec3::Distance(Vec3{p.x, 0, p.z}, Vec3{last[e].x, 0, last[e].z});
      last[e] = p;
    }
  }
  result.seconds = seconds;
  result.usPerFrame = seconds * 1e6 / std::max(1, args.frames);
  result.medianFrameUs = bench::Median(frameUs);
  result.midEntries = scene.counter->entries;
  result.coins = scene.Coins();
  result.ok = true;
  return result;
}

bool ParseArgs(int argc, char** argv, Args& a) {
  return bench::ParseFlags(argc, argv,
                           {{"--walkers", &a.walkers},
                            {"--placed", &a.placed},
                            {"--stealers", &a.stealers},
                            {"--melee", &a.melee},
                            {"--frames", &a.frames},
                            {"--runs", &a.runs, 1},
                            {"--threads", &a.threads}},
                           a.avoidance);
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fprintf(stderr,
                 "usage: skorva_bench_enemies [--walkers W] [--placed P] [--stealers S] [--melee M] "
                 "[--frames F] [--no-avoidance] [--runs R] [--threads T]\n");
    return 2;
  }
  RegisterGameComponents();
  auto assets = bench::WriteProject("enemies");
  std::vector<RunResult> runs;
  for (int r = 0; r < args.runs; ++r) {
    runs.push_back(RunOnce(args, assets));
    if (!runs.back().ok) return 1;
  }
  std::sort(runs.begin(), runs.end(),
            [](const RunResult& a, const RunResult& b) { return a.usPerFrame < b.usPerFrame; });
  const RunResult& m = runs[runs.size() / 2];
  std::printf("avoidance %s\n", args.avoidance ? "on" : "off");
  std::printf(
      "enemies W=%d P=%d S=%d M=%d frames=%d threads=%d spread=%s seconds=%.4f us_per_frame=%.1f "
      "median_frame_us=%.1f "
      "mid_entries=%d coins=%lld enemy_metres=%.0f chase_frames=%lld attacks=%lld\n",
      args.walkers, args.placed, args.stealers, args.melee, args.frames, m.threads,
      args.threads > 0 ? "always" : "auto", m.seconds, m.usPerFrame, m.medianFrameUs, m.midEntries, m.coins,
      m.enemyMetres, m.chaseFrames, m.attacks);
  return 0;
}
