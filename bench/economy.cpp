// The economy benchmark scene: walking workers looping a road on the navigation mesh, a
// mid-point trigger volume counting them, placed workers earning coins, and a player sweeping
// past the placed workers with a trigger sphere, all run through World::Step (every phase).
// The scene itself is built by bench/EconomyScene.h, which the enemies benchmark shares.
//
//   skorva_bench_economy --walkers W --placed P --frames F [--no-avoidance] [--runs R] [--threads T]
//
// Ends with one line:
//   economy W=<w> P=<p> frames=<f> threads=<t> spread=<s> seconds=<wall> us_per_frame=<x>
//           median_frame_us=<y> mid_entries=<n> coins=<c>
// us_per_frame is the median over R runs (default 3) of the mean frame; seconds is the wall time
// of that run and median_frame_us its median frame (on a busy machine a few frames that wait
// for a descheduled thread weigh on the mean); threads is the number of worker threads the
// navigation crowd used (--threads, default one per hardware thread up to eight) and spread
// "auto" for the default (each frame on one thread when that has lately been faster) or
// "always" for a count given.
// Before it, a line compares the frame with the bare libraries doing the same work (a dtCrowd
// update over the same mesh and agents plus a Bullet collision pass over the same spheres).
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/EconomyScene.h"
#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/nav/NavBuild.h"
#include "engine/scene/SceneManager.h"

namespace {

using eng::Vec3;

struct Args {
  int walkers = 5;
  int placed = 20;
  int frames = 600;
  int runs = 3;
  int threads = 0;  // the crowd's worker threads; 0: one per hardware thread
  bool avoidance = true;
};

struct RunResult {
  double bareUsPerFrame = 0;
  double seconds = 0;
  double usPerFrame = 0;
  double medianFrameUs = 0;
  int midEntries = 0;
  long long coins = 0;
  double buildMs = 0;
  int threads = 0;
};

RunResult RunOnce(const Args& args, const std::filesystem::path& assets) {
  eng::WorldConfig cfg;
  cfg.assetsDir = assets;
  cfg.seed = 7;
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(cfg);
  eng::World& world = *ownedWorld;
  eng::SceneManager::Of(world);  // project settings are read at construction

  bench::EconomyScene scene = bench::BuildEconomyScene(world, args.walkers, args.placed, args.avoidance);
  eng::NavigationSystem::Of(world).SetWorkerThreads(args.threads);
  RunResult result;
  result.threads = eng::NavigationSystem::Of(world).WorkerThreads();
  result.buildMs = scene.buildMs;

  const float dt = 1.0f / 60.0f;
  world.Step(dt);  // starts
  std::vector<double> frameUs;
  frameUs.reserve(static_cast<size_t>(args.frames));
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < args.frames; ++f) {
    auto start = std::chrono::steady_clock::now();
    world.Step(dt);
    frameUs.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  auto t1 = std::chrono::steady_clock::now();
  result.medianFrameUs = bench::Median(frameUs);
  result.seconds = std::chrono::duration<double>(t1 - t0).count();
  result.usPerFrame = result.seconds * 1e6 / std::max(1, args.frames);
  result.midEntries = scene.counter->entries;
  result.coins = scene.Coins();
  return result;
}

// The same workload on the bare libraries: dtCrowd over the same mesh, Bullet's collision
// pass over the same spheres, with the same road loop; no engine in between.
double BareUsPerFrame(const Args& args, const std::filesystem::path& assets) {
  eng::WorldConfig cfg;
  cfg.assetsDir = assets;
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(cfg);
  eng::World& world = *ownedWorld;
  bench::AddStaticGeometry(world);
  eng::nav::InputMesh input;
  eng::nav::GatherStaticGeometry(world, 45, input);
  eng::NavBuildSettings settings{0.25f, 0.1f, 0.5f, 2.0f, 0.5f, 45.0f};
  int polygons = 0;
  dtNavMesh* mesh = eng::nav::BuildMesh(input, settings, polygons);
  if (!mesh) return 0;
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  query->init(mesh, 2048);
  dtCrowd* crowd = dtAllocCrowd();
  // The engine's crowd settings: a neighbour grid 4× coarser than the default, and below a
  // query range of 6 radii.
  crowd->init(std::max(1, args.walkers), 2.0f, mesh);
  dtQueryFilter filter;
  const float extents[3] = {2, 4, 2};
  const Vec3 road[3] = {{-25, 0, -25}, {0, 0, 5}, {25, 0, -25}};
  std::vector<int> ids(args.walkers), legs(args.walkers, -1);
  auto target = [&](int i, int leg) {
    float c[3] = {road[leg].x, road[leg].y, road[leg].z}, p[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(c, extents, &filter, &ref, p);
    crowd->requestMoveTarget(ids[i], ref, p);
  };
  for (int i = 0; i < args.walkers; ++i) {
    dtCrowdAgentParams ap{};
    ap.radius = 0.5f;
    ap.height = 2;
    ap.maxAcceleration = 8;
    ap.maxSpeed = 3;
    ap.collisionQueryRange = 3;
    ap.pathOptimizationRange = 15;
    ap.separationWeight = args.avoidance ? 1.0f : 0.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (args.avoidance) ap.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    float pos[3] = {road[0].x + ((i % 7) - 3) / 2.0f, 0.1f, road[0].z + (((i / 7) % 7) - 3) / 2.0f};
    ids[i] = crowd->addAgent(pos, &ap);
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld collision(&dispatcher, &broadphase, &config);
  btSphereShape walkerShape(0.4f), placedShape(0.5f), senseShape(3.0f);
  btBoxShape midShape(btVector3(2, 2, 2));
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  auto add = [&](btCollisionShape* shape, Vec3 p, int group, int mask) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    collision.addCollisionObject(o.get(), group, mask);
    objects.push_back(std::move(o));
    return objects.back().get();
  };
  add(&midShape, {0, 1, 5}, 2, 1);
  std::vector<btCollisionObject*> walkers;
  for (int i = 0; i < args.walkers; ++i) walkers.push_back(add(&walkerShape, {0, -50, 0}, 1, 2));
  const int rows = (args.placed + 19) / 20;
  for (int i = 0; i < args.placed; ++i)
    add(&placedShape, {((i % 20) - 9.5f) * 2.0f, 1, 19 + ((i / 20) - (rows - 1) / 2.0f) * 1.6f}, 4, 8);
  btCollisionObject* sense = add(&senseShape, {-24, 1, 19}, 8, 4);

  const float dt = 1.0f / 60.0f;
  float senseX = -24, direction = 1, time = 0;
  auto t0 = std::chrono::steady_clock::now();
  int contacts = 0;
  for (int f = 0; f < args.frames; ++f) {
    time += dt;
    for (int i = 0; i < args.walkers; ++i) {
      const dtCrowdAgent* a = crowd->getAgent(ids[i]);
      if (legs[i] < 0) {
        if (time + 1e-6f >= (i % 50) * 0.2f) target(i, legs[i] = 1);
        continue;
      }
      float dx = a->npos[0] - a->targetPos[0], dz = a->npos[2] - a->targetPos[2];
      if (dx * dx + dz * dz < 0.15f * 0.15f) {
        legs[i] = (legs[i] + 1) % 3;
        target(i, legs[i]);
      }
    }
    crowd->update(dt, nullptr);
    for (int i = 0; i < args.walkers; ++i) {
      const float* p = crowd->getAgent(ids[i])->npos;
      walkers[i]->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(p[0], p[1] + 1, p[2])));
    }
    senseX += direction * 6 * dt;
    if (senseX > 24) senseX = 24, direction = -1;
    if (senseX < -24) senseX = -24, direction = 1;
    sense->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(senseX, 1, 19)));
    collision.performDiscreteCollisionDetection();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
      contacts += dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0;
  }
  auto t1 = std::chrono::steady_clock::now();
  for (auto& o : objects) collision.removeCollisionObject(o.get());
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  (void)contacts;
  return std::chrono::duration<double>(t1 - t0).count() * 1e6 / std::max(1, args.frames);
}

bool ParseArgs(int argc, char** argv, Args& a) {
  return bench::ParseFlags(argc, argv,
                           {{"--walkers", &a.walkers},
                            {"--placed", &a.placed},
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
                 "usage: skorva_bench_economy --walkers W --placed P --frames F [--no-avoidance] [--runs R] "
                 "[--threads T]\n");
    return 2;
  }
  auto assets = bench::WriteProject("economy");
  std::vector<RunResult> runs;
  std::vector<double> bare;
  for (int r = 0; r < args.runs; ++r) {
    runs.push_back(RunOnce(args, assets));
    bare.push_back(BareUsPerFrame(args, assets));
  }
  std::sort(bare.begin(), bare.end());
  const double bareMedian = bare[bare.size() / 2];
  std::sort(runs.begin(), runs.end(),
            [](const RunResult& a, const RunResult& b) { return a.usPerFrame < b.usPerFrame; });
  const RunResult& m = runs[runs.size() / 2];
  std::printf("navmesh build %.2f ms; avoidance %s\n", m.buildMs, args.avoidance ? "on" : "off");
  std::printf("bare libraries %.1f us/frame; engine/bare ratio %.2f\n", bareMedian,
              bareMedian > 0 ? m.usPerFrame / bareMedian : 0.0);
  std::printf(
      "economy W=%d P=%d frames=%d threads=%d spread=%s seconds=%.4f us_per_frame=%.1f median_frame_us=%.1f "
      "mid_entries=%d "
      "coins=%lld\n",
      args.walkers, args.placed, args.frames, m.threads, args.threads > 0 ? "always" : "auto", m.seconds,
      m.usPerFrame, m.medianFrameUs, m.midEntries, m.coins);
  return 0;
}
