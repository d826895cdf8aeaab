// EconomyScene: the economy benchmark scene built in code, shared by the benchmarks that run it
// (economy alone, economy with enemies): a 60×60 ground with four static boxes and its
// navigation mesh, walking workers looping a road with a mid-point volume counting them,
// placed workers earning coins, and a player capsule sweeping past them with a trigger sphere.
// The bench project keeps the kinds of trigger apart by layer: walkers meet only the mid-point
// volume, placed workers only the player's sphere; enemies meet everything but the mid-point
// volume, as in the game. The project folder also links the real templates, animators and
// sounds, so a benchmark can place the game's own templates.
// Also the benchmarks' shared reading of count flags. Depends on: engine core, physics, nav.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"

namespace bench {

using eng::Vec3;

// Layers of the bench project, by index.
constexpr int kWalkerLayer = 1, kMidLayer = 2, kPlacedLayer = 3, kSenseLayer = 4, kEnemyLayer = 5;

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
      if (world().time().time() + 1e-6 < leaveAt) return;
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
  void OnUpdate() override { stored += 5.0 * world().time().deltaTime(); }
};

class Sweeper : public eng::Component {
 public:
  float speed = 6;
  float direction = 1;
  int enters = 0;
  int exits = 0;
  void OnUpdate() override {
    Vec3 p = transform().Position();
    p.x += direction * speed * world().time().deltaTime();
    if (p.x > 24) p.x = 24, direction = -1;
    if (p.x < -24) p.x = -24, direction = 1;
    transform().SetPosition(p);
  }
  void OnTriggerEnter(eng::Collider&) override { ++enters; }
  void OnTriggerExit(eng::Collider&) override { ++exits; }
};

// The median of a run's frame times (sorts them).
inline double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// Reads argv[i + 1] as a whole number from 0 to a million into `out`, moving i past it; false
// (out untouched) when it is missing or not such a number.
inline bool NextCount(int argc, char** argv, int& i, int& out) {
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  long v = std::strtol(argv[i + 1], &end, 10);
  if (end == argv[i + 1] || *end || v < 0 || v > 1000000) return false;
  ++i;
  out = static_cast<int>(v);
  return true;
}

// A count flag ("--walkers 50") and the smallest value it takes.
struct CountFlag {
  const char* name;
  int* value;
  int minimum = 0;
};

// Reads the benchmark's count flags and "--no-avoidance"; false on anything else or a bad value.
inline bool ParseFlags(int argc, char** argv, std::initializer_list<CountFlag> counts, bool& avoidance) {
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    if (k == "--no-avoidance") {
      avoidance = false;
      continue;
    }
    const CountFlag* flag = nullptr;
    for (const CountFlag& f : counts)
      if (k == f.name) flag = &f;
    if (!flag || !NextCount(argc, argv, i, *flag->value) || *flag->value < flag->minimum) return false;
  }
  return true;
}

// Writes the bench project into a temporary folder named after the benchmark and returns it.
inline std::filesystem::path WriteProject(const std::string& benchName) {
  auto dir = std::filesystem::temp_directory_path() / ("skorva-bench-" + benchName);
  std::filesystem::create_directories(dir);
  const std::vector<std::string> layers = {"Default", "Walker", "MidPoint", "Placed", "PlayerSense", "Enemy"};
  std::string ignore;
  for (size_t a = 0; a < layers.size(); ++a)
    for (size_t b = a; b < layers.size(); ++b) {
      bool keep = (layers[a] == "Walker" && layers[b] == "MidPoint") ||
                  (layers[a] == "Placed" && layers[b] == "PlayerSense") ||
                  (layers[a] == "Default" && layers[b] == "Default") ||
                  (layers[b] == "Enemy" && layers[a] != "MidPoint");
      if (keep) continue;
      if (!ignore.empty()) ignore += ", ";
      ignore += "[\"" + layers[a] + "\", \"" + layers[b] + "\"]";
    }
  std::string layerList;
  for (const auto& l : layers) layerList += (layerList.empty() ? "\"" : ", \"") + l + "\"";
  std::ofstream(dir / "project.json")
      << "{\"tags\": [\"Untagged\", \"MainCamera\", \"Player\", \"Worker\", \"Enemy\", \"Wave\", "
         "\"playerBat\"],\n"
      << " \"layers\": [" << layerList << "],\n"
      << " \"fixedStep\": 0.0166666667, \"ignoreCollisions\": [" << ignore << "]}\n";
  for (const char* sub : {"templates", "animators", "sounds"}) {
    std::error_code ec;
    std::filesystem::path link = dir / sub;
    if (!std::filesystem::exists(link, ec))
      std::filesystem::create_directory_symlink(std::filesystem::path(SKORVA_ASSETS_DIR) / sub, link, ec);
  }
  return dir;
}

inline eng::Object* StaticBox(eng::World& w, const char* name, Vec3 center, Vec3 size) {
  eng::Object* o = w.CreateObject(name);
  o->transform().localPosition = center;
  o->AddComponent<eng::BoxCollider>()->size = size;
  return o;
}

// The ground and the four boxes the navigation mesh is built from.
inline void AddStaticGeometry(eng::World& world) {
  StaticBox(world, "Ground", {0, -0.1f, 0}, {60, 0.2f, 60});
  StaticBox(world, "BoxA", {-12, 0.75f, -10}, {3, 1.5f, 10});
  StaticBox(world, "BoxB", {12, 0.75f, -10}, {3, 1.5f, 10});
  StaticBox(world, "BoxC", {0, 0.75f, -25}, {4, 1.5f, 6});
  StaticBox(world, "BoxD", {0, 0.75f, -12}, {4, 1.5f, 4});
}

struct EconomyScene {
  MidCounter* counter = nullptr;
  std::vector<Earner*> earners;
  eng::Object* player = nullptr;
  double buildMs = 0;

  long long Coins() const {
    double coins = 0;
    for (auto* e : earners) coins += e->stored;
    return static_cast<long long>(coins);
  }
};

// Builds the scene into `world`: geometry and its mesh, `walkers` road walkers, `placed`
// placed workers in rows of 20, and the sweeping player.
inline EconomyScene BuildEconomyScene(eng::World& world, int walkers, int placed, bool avoidance) {
  EconomyScene scene;
  eng::Object* settings = world.CreateObject("NavSettings");
  auto* nav = settings->AddComponent<eng::NavMeshSettings>();
  nav->settings = {0.25f, 0.1f, 0.5f, 2.0f, 0.5f, 45.0f};
  AddStaticGeometry(world);
  auto& navigation = eng::NavigationSystem::Of(world);
  navigation.Build();
  scene.buildMs = navigation.LastBuildMilliseconds();

  eng::Object* mid = world.CreateObject("MidPoint");
  mid->layer = kMidLayer;
  mid->transform().localPosition = {0, 1, 5};
  auto* midBox = mid->AddComponent<eng::BoxCollider>();
  midBox->size = {4, 4, 4};
  midBox->isTrigger = true;
  scene.counter = mid->AddComponent<MidCounter>();

  const Vec3 start{-25, 0, -25}, midPoint{0, 0, 5}, end{25, 0, -25};
  for (int i = 0; i < walkers; ++i) {
    eng::Object* w = world.CreateObject("Walker");
    w->layer = kWalkerLayer;
    w->transform().localPosition = start + Vec3{((i % 7) - 3) / 2.0f, 0, (((i / 7) % 7) - 3) / 2.0f};
    auto* sphere = w->AddComponent<eng::SphereCollider>();
    sphere->radius = 0.4f;
    sphere->center = {0, 1, 0};
    sphere->isTrigger = true;
    auto* agent = w->AddComponent<eng::NavMeshAgent>();
    agent->speed = 3;
    agent->stoppingDistance = 0.1f;
    if (!avoidance) agent->obstacleAvoidanceType = eng::ObstacleAvoidanceType::None;
    agent->ApplySettings();
    auto* walker = w->AddComponent<RoadWalker>();
    walker->agent = agent;
    walker->points[0] = start;
    walker->points[1] = midPoint;
    walker->points[2] = end;
    walker->leaveAt = (i % 50) * 0.2f;
  }

  const int rows = (placed + 19) / 20;
  for (int i = 0; i < placed; ++i) {
    int row = i / 20, col = i % 20;
    eng::Object* p = world.CreateObject("Placed");
    p->layer = kPlacedLayer;
    p->transform().localPosition = {(col - 9.5f) * 2.0f, 0, 19 + (row - (rows - 1) / 2.0f) * 1.6f};
    auto* sphere = p->AddComponent<eng::SphereCollider>();
    sphere->radius = 0.5f;
    sphere->center = {0, 1, 0};
    sphere->isTrigger = true;
    scene.earners.push_back(p->AddComponent<Earner>());
  }

  eng::Object* player = world.CreateObject("Player");
  player->transform().localPosition = {-24, 1, 19};
  auto* capsule = player->AddComponent<eng::CapsuleCollider>();
  capsule->radius = 0.5f;
  capsule->height = 2;
  player->AddComponent<eng::Rigidbody>()->isKinematic = true;
  eng::Object* sense = world.CreateObject("Sense", player);
  sense->layer = kSenseLayer;
  auto* senseSphere = sense->AddComponent<eng::SphereCollider>();
  senseSphere->radius = 3;
  senseSphere->isTrigger = true;
  player->AddComponent<Sweeper>();
  scene.player = player;
  return scene;
}

}  // namespace bench
