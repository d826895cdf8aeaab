// A tiny play scene for the worker road and the purchase: a ground plane for the navigation
// mesh, the road's four points along x, the mid-point notifier volume, the road manager with
// the shipped walking-worker template, a base of a few slots, a HUD with the buy button and the
// two panels, the coin balance and the sounds, and a player trigger that tests move by hand.
// Depends on: tests/support/TestWorld.h; the game's workers, base, HUD, economy and audio.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/base/BaseSlot.h"
#include "game/base/BaseSlotManager.h"
#include "game/economy/CoinManager.h"
#include "game/hud/UIManager.h"
#include "game/workers/AIManager.h"
#include "game/workers/StraightLooper.h"
#include "game/workers/WorkerSelectable.h"
#include "tests/support/TestWorld.h"

namespace workers_test {

inline const eng::Vec3 kStart{-9, 0, 0};
inline const eng::Vec3 kMid{0, 0, 0};
inline const eng::Vec3 kEnd{9, 0, 0};
inline const eng::Vec3 kBase{0, 0, -4};
inline const eng::Vec3 kAway{0, 0, 15};  // where the player stands when touching nothing

struct SceneOptions {
  int workers = 5;
  float spawnDelay = 1.5f;
  int slots = 2;
  int coins = 1000;
  bool notifier = true;
  // The walkers' trigger radius. The shipped template's is wide, so a player on the road keeps
  // the buy button up for over a second, and the shipped road spaces its walkers to match
  // (tested on PlayGround); this short road keeps its walkers 4.5 m apart, so its tests give
  // them a body-sized trigger.
  float walkerReach = 0.45f;
  // Extra objects appended to the scene as they are (a stray worker, ...).
  std::vector<nlohmann::json> extra;
};

inline nlohmann::json Point(const char* name, eng::Vec3 p) {
  return {{"name", name}, {"position", {p.x, p.y, p.z}}};
}

inline std::string SceneJson(const SceneOptions& o) {
  using nlohmann::json;
  json objects = json::array();
  objects.push_back({{"name", "Managers"},
                     {"components",
                      {{{"type", "CoinManager"}, {"initialCoins", o.coins}},
                       {{"type", "AudioManager"}, {"sounds", {{{"name", "cash"}, {"clip", "cash"}}}}}}}});
  objects.push_back({{"name", "Ground"},
                     {"layer", "Ground"},
                     {"components", {{{"type", "MeshCollider"}, {"plane", true}, {"planeSize", 40}}}}});
  objects.push_back(
      {{"name", "Road"},
       {"children", {Point("Start", kStart), Point("Mid", kMid), Point("End", kEnd), Point("Base", kBase)}}});
  if (o.notifier)
    objects.push_back({{"name", "MidVolume"},
                       {"layer", "Trigger"},
                       {"position", {kMid.x, 1, kMid.z}},
                       {"components",
                        {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {3, 2, 3}}},
                         {{"type", "DestinationNotifier"}}}}});
  json prefabs = json::array();
  for (int i = 0; i < o.workers; ++i) prefabs.push_back("WalkingWorker");
  objects.push_back({{"name", "Walkers"},
                     {"components",
                      {{{"type", "AIManager"},
                        {"workerPrefabs", prefabs},
                        {"startPoint", "/Road/Start"},
                        {"endPoint", "/Road/End"},
                        {"basePoint", "/Road/Base"},
                        {"midPoint", "/Road/Mid"},
                        {"initialWorkerCount", o.workers},
                        {"spawnDelay", o.spawnDelay}}}}});
  json slots = json::array();
  for (int i = 0; i < o.slots; ++i)
    slots.push_back({{"name", "Slot" + std::to_string(i)},
                     {"position", {-3 + 2 * i, 0, -6}},
                     {"rotation", {0, 90, 0}},
                     {"components", {{{"type", "BaseSlot"}}}}});
  objects.push_back({{"name", "Base"}, {"components", {{{"type", "BaseSlotManager"}}}}, {"children", slots}});
  objects.push_back({{"name", "HUD"},
                     {"components",
                      {{{"type", "UIManager"},
                        {"buyButtonGO", "/HUD/BuyButton"},
                        {"NotEnoughCoins", "/HUD/NotEnoughCoins"},
                        {"NotFreeSlot", "/HUD/NotFreeSlot"}}}},
                     {"children",
                      {{{"name", "BuyButton"}},
                       {{"name", "NotEnoughCoins"}, {"active", false}},
                       {{"name", "NotFreeSlot"}, {"active", false}}}}});
  objects.push_back(
      {{"name", "Player"},
       {"tag", "Player"},
       {"layer", "Player"},
       {"position", {kAway.x, kAway.y, kAway.z}},
       {"components",
        {{{"type", "SphereCollider"}, {"isTrigger", true}, {"center", {0, 1, 0}}, {"radius", 0.4}}}}});
  for (const auto& e : o.extra) objects.push_back(e);
  return json{{"objects", objects}}.dump();
}

inline float Flat(eng::Vec3 a, eng::Vec3 b) {
  return eng::Vec3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
}

class WorkerSceneTest : public ::testing::Test {
 protected:
  // A fresh run each time: new data directory (so the stored balance starts over), new World.
  void Load(const SceneOptions& options = {}) {
    follow.Reset();
    world.reset();
    dir = std::make_unique<test::TempDir>();
    world = test::MakeWorld(dir->Path());
    ASSERT_TRUE(test::LoadSceneText(*world, SceneJson(options), "PlayGround"));
    Step();  // first frame: the pool fills and the first worker walks
    for (eng::Object* w : Walkers())
      if (auto* trigger = w->GetComponent<eng::CapsuleCollider>()) trigger->radius = options.walkerReach;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      if (follow) PlaceOn(follow.Get());
      world->Step(test::kFrame);
    }
  }
  void StepSeconds(float seconds) { Step(static_cast<int>(std::lround(seconds / test::kFrame))); }
  // Steps until `done` holds, at most `limit` seconds; returns whether it did.
  bool StepUntil(const std::function<bool()>& done, float limit) {
    for (int i = 0; i < static_cast<int>(limit / test::kFrame); ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  double Now() const { return world->time().time(); }

  // The pooled walking workers, in pool-filling order.
  std::vector<eng::Object*> Walkers() const {
    std::vector<eng::Object*> out;
    for (auto* w : world->FindObjectsOfType<WorkerSelectable>(true))
      if (w->GetComponent<StraightLooper>()) out.push_back(&w->object());
    return out;
  }
  int ActiveWalkers() const {
    int n = 0;
    for (auto* w : Walkers()) n += w->ActiveInHierarchy();
    return n;
  }
  static bool Visible(const eng::Object& worker) {
    auto renderers = worker.GetComponentsInChildren<eng::MeshRenderer>(true);
    bool all = !renderers.empty();
    for (auto* r : renderers) all = all && r->IsEnabled();
    return worker.ActiveInHierarchy() && all;
  }
  static bool Hidden(const eng::Object& worker) {
    for (auto* r : worker.GetComponentsInChildren<eng::MeshRenderer>(true))
      if (r->IsEnabled()) return false;
    return true;
  }
  static eng::Vec3 Pos(const eng::Object& o) { return o.transform().Position(); }
  static eng::Vec3 Heading(const eng::Object& worker) {
    return worker.GetComponent<eng::NavMeshAgent>()->Destination();
  }

  eng::Object& Player() const { return *world->FindByPath("/Player"); }
  void PlaceOn(const eng::Object* target) {
    if (target) Player().transform().SetPosition(Pos(*target));
  }
  void MovePlayer(eng::Vec3 p) {
    follow.Reset();
    Player().transform().SetPosition(p);
  }
  // Walks the player into the worker (and keeps it there) so the HUD offers the buy button.
  void Touch(eng::Object* worker) {
    follow = worker;
    Step();
  }
  void PressBuy() { UIManager::Instance->OnBuyButtonPressed(); }

  bool ButtonShown() const { return world->FindByPath("/HUD/BuyButton")->ActiveSelf(); }
  bool Panel(const char* name) const { return world->FindByPath(std::string("/HUD/") + name)->ActiveSelf(); }
  int Coins() const { return CoinManager::Instance->Coins(); }
  BaseSlot* Slot(int i) const {
    return world->FindByPath("/Base/Slot" + std::to_string(i))->GetComponent<BaseSlot>();
  }
  size_t CashSounds() const {
    size_t n = 0;
    for (const auto& s : eng::AudioSystem::Of(*world).StartedSounds()) n += s == "cash";
    return n;
  }

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<eng::World> world;
  eng::Ref<eng::Object> follow;  // the player stays on this worker while set
};

}  // namespace workers_test
