// The economy benchmark scene: walking workers looping a road on the navigation mesh, a
// mid-point trigger volume counting them, placed workers earning coins, and a player sweeping
// past the placed workers with a trigger sphere, all run through World::Step (every phase).
//
//   skorva_bench_economy --walkers W --placed P --frames F [--no-avoidance] [--runs R]
//
// Ends with one line:
//   economy W=<w> P=<p> frames=<f> seconds=<wall> us_per_frame=<x> mid_entries=<n> coins=<c>
// us_per_frame is the median over R runs (default 3); seconds is the wall time of that run.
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
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/NavBuild.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"

namespace {

using eng::Vec3;

struct Args {
  int walkers = 5;
  int placed = 20;
  int frames = 600;
  int runs = 3;
  bool avoidance = true;
};

// Walks start -> mid -> end -> start, one path per leg, leaving after a per-walker delay.
class RoadWalker : public eng::Component {
 public:
  eng::Ref<eng::NavMeshAgent> agent;
  Vec3 points[3];
  float leaveAt = 0;
  int leg = -1;
  void OnUpdate() override {
    if (!agent) return;
    if (leg < 0) {
      if (world().time().time + 1e-6 < leaveAt) return;
      leg = 1;
      agent->SetDestination(points[leg]);
      return;
    }
    if (agent->PathPending()) return;
    if (agent->RemainingDistance() > agent->stoppingDistance + 0.05f) return;
    if (agent->HasPath() && agent->Velocity().SqrLength() >= 0.0001f) return;
    leg = (leg + 1) % 3;
    agent->SetDestination(points[leg]);
  }
};

class MidCounter : public eng::Component {
 public:
  int entries = 0;
  void OnTriggerEnter(eng::Collider&) override { ++entries; }
};

class Earner : public eng::Component {
 public:
  double stored = 0;
  void OnUpdate() override { stored += 5.0 * world().time().deltaTime; }
};

class Sweeper : public eng::Component {
 public:
  float speed = 6;
  float direction = 1;
  int enters = 0;
  int exits = 0;
  void OnUpdate() override {
    Vec3 p = transform().Position();
    p.x += direction * speed * world().time().deltaTime;
    if (p.x > 24) p.x = 24, direction = -1;
    if (p.x < -24) p.x = -24, direction = 1;
    transform().SetPosition(p);
  }
  void OnTriggerEnter(eng::Collider&) override { ++enters; }
  void OnTriggerExit(eng::Collider&) override { ++exits; }
};

// Layers: walkers meet only the mid-point volume, placed workers only the player's sphere.
std::filesystem::path WriteProject() {
  auto dir = std::filesystem::temp_directory_path() / "skorva-bench-economy";
  std::filesystem::create_directories(dir);
  const std::vector<std::string> layers = {"Default", "Walker", "MidPoint", "Placed", "PlayerSense"};
  std::string ignore;
  for (size_t a = 0; a < layers.size(); ++a)
    for (size_t b = a; b < layers.size(); ++b) {
      bool keep = (layers[a] == "Walker" && layers[b] == "MidPoint") ||
                  (layers[a] == "Placed" && layers[b] == "PlayerSense") ||
                  (layers[a] == "Default" && layers[b] == "Default");
      if (keep) continue;
      if (!ignore.empty()) ignore += ", ";
      ignore += "[\"" + layers[a] + "\", \"" + layers[b] + "\"]";
    }
  std::ofstream(dir / "project.json")
      << "{\"layers\": [\"Default\", \"Walker\", \"MidPoint\", \"Placed\", \"PlayerSense\"],\n"
      << " \"fixedStep\": 0.0166666667, \"ignoreCollisions\": [" << ignore << "]}\n";
  return dir;
}

eng::Object* StaticBox(eng::World& w, const char* name, Vec3 center, Vec3 size) {
  eng::Object* o = w.CreateObject(name);
  o->transform().localPosition = center;
  o->AddComponent<eng::BoxCollider>()->size = size;
  return o;
}

struct RunResult {
  double bareUsPerFrame = 0;
  double seconds = 0;
  double usPerFrame = 0;
  int midEntries = 0;
  long long coins = 0;
  double buildMs = 0;
};

RunResult RunOnce(const Args& args, const std::filesystem::path& assets) {
  eng::WorldConfig cfg;
  cfg.assetsDir = assets;
  cfg.seed = 7;
  eng::World world(cfg);
  world.scenes();  // project settings are read at construction

  eng::Object* settings = world.CreateObject("NavSettings");
  auto* nav = settings->AddComponent<eng::NavMeshSettings>();
  nav->settings = {0.25f, 0.1f, 0.5f, 2.0f, 0.5f, 45.0f};
  StaticBox(world, "Ground", {0, -0.1f, 0}, {60, 0.2f, 60});
  StaticBox(world, "BoxA", {-12, 0.75f, -10}, {3, 1.5f, 10});
  StaticBox(world, "BoxB", {12, 0.75f, -10}, {3, 1.5f, 10});
  StaticBox(world, "BoxC", {0, 0.75f, -25}, {4, 1.5f, 6});
  StaticBox(world, "BoxD", {0, 0.75f, -12}, {4, 1.5f, 4});
  auto& navigation = eng::NavigationSystem::Of(world);
  navigation.Build();
  RunResult result;
  result.buildMs = navigation.LastBuildMilliseconds();

  const int walkerLayer = 1, midLayer = 2, placedLayer = 3, senseLayer = 4;
  eng::Object* mid = world.CreateObject("MidPoint");
  mid->layer = midLayer;
  mid->transform().localPosition = {0, 1, 5};
  auto* midBox = mid->AddComponent<eng::BoxCollider>();
  midBox->size = {4, 4, 4};
  midBox->isTrigger = true;
  auto* counter = mid->AddComponent<MidCounter>();

  const Vec3 start{-25, 0, -25}, midPoint{0, 0, 5}, end{25, 0, -25};
  for (int i = 0; i < args.walkers; ++i) {
    eng::Object* w = world.CreateObject("Walker");
    w->layer = walkerLayer;
    w->transform().localPosition = start + Vec3{((i % 7) - 3) / 2.0f, 0, (((i / 7) % 7) - 3) / 2.0f};
    auto* sphere = w->AddComponent<eng::SphereCollider>();
    sphere->radius = 0.4f;
    sphere->center = {0, 1, 0};
    sphere->isTrigger = true;
    auto* agent = w->AddComponent<eng::NavMeshAgent>();
    agent->speed = 3;
    agent->stoppingDistance = 0.1f;
    if (!args.avoidance) agent->obstacleAvoidanceType = eng::ObstacleAvoidanceType::None;
    agent->ApplySettings();
    auto* walker = w->AddComponent<RoadWalker>();
    walker->agent = agent;
    walker->points[0] = start;
    walker->points[1] = midPoint;
    walker->points[2] = end;
    walker->leaveAt = (i % 50) * 0.2f;
  }

  std::vector<Earner*> earners;
  const int rows = (args.placed + 19) / 20;
  for (int i = 0; i < args.placed; ++i) {
    int row = i / 20, col = i % 20;
    eng::Object* p = world.CreateObject("Placed");
    p->layer = placedLayer;
    p->transform().localPosition = {(col - 9.5f) * 2.0f, 0, 19 + (row - (rows - 1) / 2.0f) * 1.6f};
    auto* sphere = p->AddComponent<eng::SphereCollider>();
    sphere->radius = 0.5f;
    sphere->center = {0, 1, 0};
    sphere->isTrigger = true;
    earners.push_back(p->AddComponent<Earner>());
  }

  eng::Object* player = world.CreateObject("Player");
  player->transform().localPosition = {-24, 1, 19};
  auto* capsule = player->AddComponent<eng::CapsuleCollider>();
  capsule->radius = 0.5f;
  capsule->height = 2;
  player->AddComponent<eng::Rigidbody>()->isKinematic = true;
  eng::Object* sense = world.CreateObject("Sense", player);
  sense->layer = senseLayer;
  auto* senseSphere = sense->AddComponent<eng::SphereCollider>();
  senseSphere->radius = 3;
  senseSphere->isTrigger = true;
  player->AddComponent<Sweeper>();

  const float dt = 1.0f / 60.0f;
  world.Step(dt);  // starts
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < args.frames; ++f) world.Step(dt);
  auto t1 = std::chrono::steady_clock::now();
  result.seconds = std::chrono::duration<double>(t1 - t0).count();
  result.usPerFrame = result.seconds * 1e6 / std::max(1, args.frames);
  result.midEntries = counter->entries;
  double coins = 0;
  for (auto* e : earners) coins += e->stored;
  result.coins = static_cast<long long>(coins);
  return result;
}

// The same workload on the bare libraries: dtCrowd over the same mesh, Bullet's collision
// pass over the same spheres, with the same road loop; no engine in between.
double BareUsPerFrame(const Args& args, const std::filesystem::path& assets) {
  eng::WorldConfig cfg;
  cfg.assetsDir = assets;
  eng::World world(cfg);
  StaticBox(world, "Ground", {0, -0.1f, 0}, {60, 0.2f, 60});
  StaticBox(world, "BoxA", {-12, 0.75f, -10}, {3, 1.5f, 10});
  StaticBox(world, "BoxB", {12, 0.75f, -10}, {3, 1.5f, 10});
  StaticBox(world, "BoxC", {0, 0.75f, -25}, {4, 1.5f, 6});
  StaticBox(world, "BoxD", {0, 0.75f, -12}, {4, 1.5f, 4});
  eng::nav::InputMesh input;
  eng::nav::GatherStaticGeometry(world, 45, input);
  eng::NavBuildSettings settings{0.25f, 0.1f, 0.5f, 2.0f, 0.5f, 45.0f};
  int polygons = 0;
  dtNavMesh* mesh = eng::nav::BuildMesh(input, settings, polygons);
  if (!mesh) return 0;
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  query->init(mesh, 2048);
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(std::max(1, args.walkers), 0.5f, mesh);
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
    ap.collisionQueryRange = 6;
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
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto next = [&](int& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 0) return false;
      out = static_cast<int>(v);
      return true;
    };
    if (k == "--walkers") {
      if (!next(a.walkers)) return false;
    } else if (k == "--placed") {
      if (!next(a.placed)) return false;
    } else if (k == "--frames") {
      if (!next(a.frames)) return false;
    } else if (k == "--runs") {
      if (!next(a.runs) || a.runs < 1) return false;
    } else if (k == "--no-avoidance") {
      a.avoidance = false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fprintf(
        stderr,
        "usage: skorva_bench_economy --walkers W --placed P --frames F [--no-avoidance] [--runs R]\n");
    return 2;
  }
  auto assets = WriteProject();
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
  std::printf("economy W=%d P=%d frames=%d seconds=%.4f us_per_frame=%.1f mid_entries=%d coins=%lld\n",
              args.walkers, args.placed, args.frames, m.seconds, m.usPerFrame, m.midEntries, m.coins);
  return 0;
}
