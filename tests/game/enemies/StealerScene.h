// Test fixture for the stealer enemy: a tiny play scene with a ground box for the navigation
// mesh, the managers and HUD, a row of base slots (placed workers come from the real
// PlacedWorker template), the player's capsule, three enemy bases with three drop points
// each, a ring of patrol points, a bat (a trigger tagged "playerBat", switched off) and any
// number of stealers built from options: agent, animator (controller Stealer), trigger
// sphere, ragdoll child bodies, head point, weapon collider, slap and die sounds and a blood
// effect.
// Stepped headless at a fixed frame with a seeded random source.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "game/base/BaseSlot.h"
#include "game/base/BaseSlotManager.h"
#include "game/economy/CoinGenerator.h"
#include "game/enemies/EnemyStealerAI.h"
#include "tests/game/base/BaseFixture.h"
#include "tests/game/hud/HudScene.h"
#include "tests/support/TestWorld.h"

namespace stealertest {

// Slots stand at (0, 0, -4 i); the ground reaches 20 m from the origin on each side.
inline const char* kGround = R"(
  {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "size": [40, 1, 40]}]})";

// East at (12, 0, 0), West at (-12, 0, 0), Near at (3, 0, 0): drop points ahead, right and behind, each
// turned.
inline std::string EnemyBase(const std::string& name, eng::Vec3 at) {
  auto num = [](float v) { return std::to_string(v); };
  return R"({"name": ")" + name + R"(", "tag": "Base", "position": [)" + num(at.x) + "," + num(at.y) + "," +
         num(at.z) + R"(], "children": [
    {"name": "Drop0", "position": [0, 0, 1.5], "rotation": [0, 30, 0]},
    {"name": "Drop1", "position": [1.5, 0, 0], "rotation": [0, 120, 0]},
    {"name": "Drop2", "position": [0, 0, -1.5], "rotation": [0, 210, 0]}]})";
}

inline const char* kPatrolRing = R"(
  {"name": "Patrol", "children": [
    {"name": "P0", "position": [-8, 0, 8]}, {"name": "P1", "position": [0, 0, 10]},
    {"name": "P2", "position": [8, 0, 8]}, {"name": "P3", "position": [10, 0, 0]},
    {"name": "P4", "position": [8, 0, -8]}, {"name": "P5", "position": [0, 0, -10]},
    {"name": "P6", "position": [-8, 0, -8]}, {"name": "P7", "position": [-10, 0, 0]}]})";

inline const char* kBat = R"(
  {"name": "Bat", "tag": "playerBat", "layer": "Player", "active": false, "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.6, 0.6]}]})";

struct StealerOptions {
  std::string name = "Stealer";
  eng::Vec3 position{4, 0, 0};
  float yaw = 0;
  float triggerRadius = 3;
  float speed = 3.5f;
  float baseOffset = 0;  // the mesh surface lies 0.1 above the ground
  bool rotateWithAgent = true;
  bool patrol = false;
  float waitAtPoint = 2;
  std::string base = "/East";  // empty: enemyBase unset
  bool head = true;
  bool animator = true;
  bool player = true;
};

inline std::string StealerObject(const StealerOptions& o) {
  auto num = [](float v) { return std::to_string(v); };
  const std::string p = "/" + o.name;
  std::string ai = R"({"type": "EnemyStealerAI", "waitAtPoint": )" + num(o.waitAtPoint) +
                   R"(, "weaponCollider": ")" + p + R"(/Hand", "slap": ")" + p + R"(/Slap", "die": ")" + p +
                   R"(/Die", "blood": ")" + p + R"(/Blood")";
  if (o.head) ai += R"(, "headPoint": ")" + p + R"(/Head")";
  if (o.player) ai += R"(, "player": "/Player")";
  if (!o.base.empty())
    ai += R"(, "enemyBase": ")" + o.base + R"(", "baseWorkerPoints": [")" + o.base + R"(/Drop0", ")" +
          o.base + R"(/Drop1", ")" + o.base + R"(/Drop2"])";
  if (o.patrol) {
    ai += R"(, "patrolPoints": [)";
    for (int i = 0; i < 8; ++i)
      ai += std::string(i ? ", " : "") + R"("/Patrol/P)" + std::to_string(i) + R"(")";
    ai += "]";
  }
  ai += "}";
  std::string s = R"({"name": ")" + o.name + R"(", "tag": "Enemy", "layer": "Enemy", "position": [)" +
                  num(o.position.x) + "," + num(o.position.y) + "," + num(o.position.z) +
                  R"(], "rotation": [0, )" + num(o.yaw) + R"(, 0], "components": [
    {"type": "NavMeshAgent", "speed": )" +
                  num(o.speed) + R"(, "acceleration": 40, "stoppingDistance": 0.5,
     "radius": 0.4, "baseOffset": )" +
                  num(o.baseOffset) + R"(, "updateRotation": )" + (o.rotateWithAgent ? "true" : "false") +
                  "},";
  if (o.animator) s += R"({"type": "Animator", "controller": "Stealer"},)";
  s += R"({"type": "SphereCollider", "isTrigger": true, "radius": )" + num(o.triggerRadius) +
       R"(, "center": [0, 1, 0]},)" + ai + R"(], "children": [
    {"name": "Head", "position": [0, 1.0, 0]},
    {"name": "Body", "layer": "Enemy", "position": [0, 0.9, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true, "mass": 5},
      {"type": "CapsuleCollider", "radius": 0.3, "height": 1.2}]},
    {"name": "LeftArm", "layer": "Enemy", "position": [-0.45, 1.1, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true},
      {"type": "BoxCollider", "size": [0.15, 0.6, 0.15]}]},
    {"name": "Hand", "layer": "Enemy", "position": [0.45, 1.0, 0.3], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 0.4]}]},
    {"name": "Slap", "components": [{"type": "AudioSource", "clip": "hit"}]},
    {"name": "Die", "components": [{"type": "AudioSource", "clip": "enemy_die"}]},
    {"name": "Blood", "components": [
      {"type": "ParticleSystem", "playOnEnable": false, "loop": false, "duration": 0.3}]}]})";
  return s;
}

class StealerWorld : public ::testing::Test {
 protected:
  // A fresh world with the given stealers; `hud` false leaves out the managers and the HUD.
  void Load(const std::vector<StealerOptions>& stealers, uint64_t seed = 1, bool hud = true) {
    world.reset();
    world = test::MakeWorld(dir.Path(), seed);
    const std::string base = basetest::BaseObject(3);
    const std::string east = EnemyBase("East", {12, 0, 0});
    const std::string west = EnemyBase("West", {-12, 0, 0});
    const std::string near = EnemyBase("Near", {3, 0, 0});
    std::string scene = R"({"objects": [)" + std::string(kGround) + "," + base + "," + east + "," + west +
                        "," + near + "," + kPatrolRing + "," + kBat + "," + basetest::kPlayer;
    if (hud) scene += std::string(",") + hudtest::kManagers + "," + hudtest::kHud;
    for (const StealerOptions& o : stealers) scene += "," + StealerObject(o);
    scene += "]}";
    ASSERT_TRUE(test::LoadSceneText(*world, scene, "PlayGround"));
    world->Step(test::kFrame);
    Sounds();
  }

  eng::Object* Find(const std::string& path) {
    eng::Object* o = world->FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  EnemyStealerAI* Stealer(const std::string& name = "Stealer") {
    return Find("/" + name)->GetComponent<EnemyStealerAI>();
  }
  eng::NavMeshAgent* Agent(const std::string& name = "Stealer") {
    return Find("/" + name)->GetComponent<eng::NavMeshAgent>();
  }
  eng::Animator* Anim(const std::string& name = "Stealer") {
    return Find("/" + name)->GetComponent<eng::Animator>();
  }
  eng::Vec3 PositionOf(const std::string& path) { return Find(path)->transform().Position(); }
  BaseSlot* Slot(int i) { return Find("/Base/Slot" + std::to_string(i))->GetComponent<BaseSlot>(); }

  // A worker from the template, bound to slot i (earning), the way a bought one arrives.
  CoinGenerator* Place(int slot) {
    auto tmpl = eng::Assets::Of(*world).Load<eng::Template>("PlacedWorker");
    EXPECT_TRUE(tmpl);
    if (!tmpl) return nullptr;
    eng::Transform& t = Slot(slot)->transform();
    eng::Object* o = tmpl->Instantiate(t.Position(), t.localRotation);
    Slot(slot)->AssignWorker(o);
    return o->GetComponent<CoinGenerator>();
  }
  static bool OnHeadOf(const CoinGenerator* worker, const std::string& stealer) {
    const eng::Object* parent = worker->object().Parent();
    return parent && parent->Path() == "/" + stealer + "/Head";
  }
  static bool ColliderOn(const CoinGenerator* worker) {
    return worker->object().GetComponent<eng::Collider>()->IsEnabled();
  }
  bool StealPanelShown() { return Find("/Canvas/StealingMsg")->ActiveInHierarchy(); }

  void PutPlayer(eng::Vec3 p) { Find("/Player")->transform().SetPosition(p); }
  // The bat switched on around the stealer's chest for two frames, then off again.
  void Swing(const std::string& name = "Stealer") {
    eng::Object* bat = Find("/Bat");
    bat->transform().SetPosition(PositionOf("/" + name) + eng::Vec3{0, 1, 0});
    bat->SetActive(true);
    world->StepFrames(1, test::kFrame);
    bat->SetActive(false);
  }

  // Clip names started since the last call.
  std::vector<std::string> Sounds() { return eng::AudioSystem::Of(*world).TakeStartedSounds(); }
  static int Count(const std::vector<std::string>& sounds, const std::string& name) {
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
  }
  void Seconds(float s) { world->StepSeconds(s, test::kFrame); }
  // Steps until `done` holds; the seconds it took, or -1 after `limit` seconds.
  float StepUntil(const std::function<bool()>& done, float limit) {
    const int frames = static_cast<int>(limit / test::kFrame);
    for (int f = 1; f <= frames; ++f) {
      world->Step(test::kFrame);
      if (done()) return f * test::kFrame;
    }
    return -1;
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

}  // namespace stealertest
