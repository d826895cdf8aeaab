// Test fixture for the base: a tiny play scene with the managers, the HUD, a row of slots
// (each with its trigger pad and coin label), the base-area volume and a player with a head
// point, stepped headless. Placed workers come from the real PlacedWorker template, created
// at a slot the way the road does it on a bought worker's arrival.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/base/BaseSlot.h"
#include "game/base/BaseSlotManager.h"
#include "game/base/BaseSlotTrigger.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/CoinManager.h"
#include "game/hud/UIManager.h"
#include "tests/game/hud/HudScene.h"
#include "tests/support/TestWorld.h"

namespace basetest {

// Slots 4 m apart along the base's x axis; the base itself is turned, so a slot's local and
// world rotations differ. Each slot's pad sits 2 m in front of it, clear of the worker's own
// trigger, inside a label group that starts hidden.
inline std::string BaseObject(int slots) {
  std::string s = R"({"name": "Base", "position": [0, 0, 0], "rotation": [0, 90, 0],
    "components": [{"type": "BaseSlotManager"}], "children": [)";
  for (int i = 0; i < slots; ++i) {
    std::string n = "Slot" + std::to_string(i);
    std::string p = "/Base/" + n;
    if (i) s += ",";
    s += R"({"name": ")" + n + R"(", "position": [)" + std::to_string(4 * i) +
         R"(, 0, 0], "rotation": [0, 30, 0],
      "components": [{"type": "BaseSlot", "trigger": ")" +
         p + R"(/Group/Pad", "triggerParnet": ")" + p + R"(/Group"}],
      "children": [{"name": "Group", "active": false, "children": [
        {"name": "Pad", "layer": "Trigger", "position": [0, 0, 2], "components": [
          {"type": "BoxCollider", "isTrigger": true, "size": [1.5, 1, 1.5], "center": [0, 0.5, 0]},
          {"type": "BaseSlotTrigger", "coinText": ")" +
         p + R"(/Group/Label", "baseSlot": ")" + p + R"("}]},
        {"name": "Label", "position": [0, 0.2, 2], "components": [
          {"type": "Text", "text": "$0", "worldSpace": true}]}
      ]}]})";
  }
  return s + "]}";
}

inline const char* kBaseAreaObject = R"(
  {"name": "BaseArea", "layer": "Trigger", "position": [-10, 0, 10], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 2], "center": [0, 1, 0]},
    {"type": "BaseTrigger"}]})";

inline const char* kPlayer = R"(
  {"name": "Player", "tag": "Player", "layer": "Player", "position": [-30, 0, 30], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}
  ], "children": [{"name": "HeadPoint", "position": [0, 2.2, 0]}]})";

// Far from everything: where the player waits between contacts.
inline const eng::Vec3 kAway{-30, 0, 30};
inline const eng::Vec3 kBaseArea{-10, 0, 10};

class BaseWorld : public ::testing::Test {
 protected:
  // A fresh world and scene; `slots` may be 0 (a scene without a base row). `extra` adds
  // one more object.
  void Load(int slots = 3, uint64_t seed = 1, const char* extra = nullptr) {
    world.reset();
    heard.clear();
    world = test::MakeWorld(dir.Path(), seed);
    std::string base = BaseObject(slots);
    std::string scene = hudtest::Scene({hudtest::kManagers, hudtest::kHud, kPlayer});
    if (slots)
      scene = hudtest::Scene({hudtest::kManagers, hudtest::kHud, kPlayer, base.c_str(), kBaseAreaObject});
    if (extra) scene.insert(scene.size() - 2, std::string(",") + extra);
    ASSERT_TRUE(test::LoadSceneText(*world, scene, "PlayGround"));
    CoinManager::OnCoinsChanged.Remove(listenerId);
    listenerId = CoinManager::OnCoinsChanged.Add([this](int v) { heard.push_back(v); });
    world->Step(test::kFrame);
    Sounds();  // forget the start-up
  }
  void TearDown() override { CoinManager::OnCoinsChanged.Remove(listenerId); }

  BaseSlot* Slot(int i) { return Find("/Base/Slot" + std::to_string(i))->GetComponent<BaseSlot>(); }
  eng::Object* Find(const std::string& path) {
    eng::Object* o = world->FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy(); }
  std::string TextOf(const std::string& path) { return Find(path)->GetComponent<eng::Text>()->GetText(); }
  std::string HudCoins() { return TextOf("/Canvas/Coins"); }
  std::string SlotLabel(int i) { return TextOf("/Base/Slot" + std::to_string(i) + "/Group/Label"); }
  static std::string WorkerLabel(CoinGenerator* g) {
    return g->object().Find("CoinLabel")->GetComponent<eng::Text>()->GetText();
  }
  int Balance() { return CoinManager::Instance->Coins(); }
  int SavedBalance() { return eng::Prefs(dir.Path()).GetInt("PlayerCoins", -1); }
  // Clip names started since the last call.
  std::vector<std::string> Sounds() { return eng::AudioSystem::Of(*world).TakeStartedSounds(); }

  // A placed worker from the template at slot i, posed as the road poses it (the slot's
  // position, its local rotation), not yet bound.
  CoinGenerator* NewWorker(int slot) {
    auto tmpl = eng::Assets::Of(*world).Load<eng::Template>("PlacedWorker");
    EXPECT_TRUE(tmpl);
    if (!tmpl) return nullptr;
    eng::Transform& t = Slot(slot)->transform();
    eng::Object* o = tmpl->Instantiate(t.Position(), t.localRotation);
    return o->GetComponent<CoinGenerator>();
  }
  // A worker bound to slot i: earning from now on.
  CoinGenerator* Place(int slot) {
    CoinGenerator* g = NewWorker(slot);
    Slot(slot)->AssignWorker(&g->object());
    return g;
  }

  eng::Object* Player() { return Find("/Player"); }
  eng::Transform* HeadPoint() { return &Find("/Player/HeadPoint")->transform(); }
  // Puts the player at a point and lets the physics see it (enter and exit contacts).
  void WalkTo(eng::Vec3 p) {
    Player()->transform().SetPosition(p);
    world->StepFrames(2, test::kFrame);
  }
  void WalkAway() { WalkTo(kAway); }
  void StepOnPad(int slot) {
    eng::Vec3 pad = Find("/Base/Slot" + std::to_string(slot) + "/Group/Pad")->transform().Position();
    WalkTo({pad.x, 0, pad.z});
  }
  void WalkToWorker(CoinGenerator* g) {
    eng::Vec3 p = g->transform().Position();
    WalkTo({p.x + 0.3f, 0, p.z});
  }
  void Seconds(float s) { world->StepSeconds(s, test::kFrame); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::vector<int> heard;
  eng::Event<int>::ListenerId listenerId = 0;
};

}  // namespace basetest
