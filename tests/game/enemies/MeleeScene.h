// A tiny scene for the melee enemy: a ground box for the navigation mesh, the sound player
// with the death sound, a player capsule tagged "Player", a bat trigger tagged "playerBat"
// that tests put on the enemy and switch on, patrol points, and the enemy itself (kinematic
// root body, capsule, trigger box, agent, animator with the MeleeEnemy controller, slap source,
// EnemyAI and EnemyAudio; ragdoll children with bodies, a weapon trigger on the right arm, the
// die source and the blood effect). Tests step fixed frames and read what the player would see.
// Depends on: tests/support/TestWorld.h; game/enemies EnemyAI and EnemyAudio; engine physics,
// nav, anim, audio, render/Effects, device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Effects.h"
#include "game/enemies/EnemyAI.h"
#include "game/enemies/EnemyAudio.h"
#include "tests/support/TestWorld.h"

namespace melee_test {

using State = EnemyAI::State;

struct SceneOptions {
  eng::Vec3 enemyAt{0, 0, 0};
  eng::Vec3 playerAt{0, 0, 35};  // out of chase range unless a test says otherwise
  std::vector<eng::Vec3> patrol;
  // Required pieces a test may leave out: "player", "weaponCollider", "agent", "animator".
  std::string omit;
  bool optionalSources = true;  // Die, slap, Blood and the root capsule
  std::string dieSoundName = "enemyDie";
  bool audioManager = true;
  nlohmann::json aiFields = nlohmann::json::object();  // extra EnemyAI fields
};

inline nlohmann::json Vec(eng::Vec3 v) {
  return {v.x, v.y, v.z};
}

inline std::string SceneJson(const SceneOptions& o) {
  using nlohmann::json;
  json objects = json::array();
  objects.push_back({{"name", "Ground"},
                     {"layer", "Ground"},
                     {"position", {0, -0.5, 0}},
                     {"components", {{{"type", "BoxCollider"}, {"size", {80, 1, 80}}}}}});
  if (o.audioManager)
    objects.push_back(
        {{"name", "Audio"},
         {"components",
          {{{"type", "AudioManager"}, {"sounds", {{{"name", "enemyDie"}, {"clip", "enemy_die"}}}}}}}});
  objects.push_back(
      {{"name", "Player"},
       {"tag", "Player"},
       {"layer", "Player"},
       {"position", Vec(o.playerAt)},
       {"components",
        {{{"type", "CharacterController"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}}}}});
  objects.push_back(
      {{"name", "Bat"},
       {"tag", "playerBat"},
       {"layer", "Player"},
       {"position", {0, -20, 0}},
       {"components",
        {{{"type", "BoxCollider"}, {"enabled", false}, {"isTrigger", true}, {"size", {0.3, 1, 0.3}}}}}});
  json points = json::array();
  for (size_t i = 0; i < o.patrol.size(); ++i) {
    std::string name = "P" + std::to_string(i);
    objects.push_back({{"name", name}, {"position", Vec(o.patrol[i])}});
    points.push_back("/" + name);
  }

  json ai = {{"type", "EnemyAI"}, {"patrolPoints", points}};
  if (o.omit != "player") ai["player"] = "/Player";
  if (o.omit != "weaponCollider") ai["weaponCollider"] = "/Melee/RightArm/Weapon";
  if (o.optionalSources) {
    ai["Die"] = "/Melee/Voice";
    ai["slap"] = "/Melee";
    ai["Blood"] = "/Melee/Blood";
  }
  for (auto it = o.aiFields.begin(); it != o.aiFields.end(); ++it) ai[it.key()] = it.value();

  json components = json::array();
  // The kinematic root body keeps the enemy's own colliders out of the navigation mesh.
  components.push_back({{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}});
  if (o.optionalSources)
    components.push_back(
        {{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.35}, {"height", 1.8}});
  components.push_back(
      {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 1, 0}}, {"size", {1, 2, 1}}});
  if (o.omit != "agent")
    components.push_back({{"type", "NavMeshAgent"},
                          {"acceleration", 40},
                          {"angularSpeed", 720},
                          {"radius", 0.4},
                          {"height", 1.8}});
  if (o.omit != "animator") components.push_back({{"type", "Animator"}, {"controller", "MeleeEnemy"}});
  if (o.optionalSources) components.push_back({{"type", "AudioSource"}, {"clip", "hit"}});
  components.push_back(ai);
  components.push_back({{"type", "EnemyAudio"}, {"dieSoundName", o.dieSoundName}});

  json children = json::array();
  children.push_back(
      {{"name", "Body"},
       {"position", {0, 0.9, 0}},
       {"components", {{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}, {"size", {0.5, 0.9, 0.3}}}}}});
  children.push_back(
      {{"name", "Head"},
       {"position", {0, 1.6, 0}},
       {"components", {{{"type", "Rigidbody"}}, {{"type", "SphereCollider"}, {"radius", 0.2}}}}});
  children.push_back(
      {{"name", "RightArm"},
       {"position", {0.4, 1.0, 0}},
       {"children",
        {{{"name", "Weapon"},
          {"position", {0, -0.3, 0.4}},
          {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {0.1, 0.8, 0.1}}}}}}}}});
  children.push_back({{"name", "Voice"}, {"components", {{{"type", "AudioSource"}, {"clip", "enemy_die"}}}}});
  children.push_back(
      {{"name", "Blood"},
       {"components",
        {{{"type", "ParticleSystem"}, {"playOnEnable", false}, {"loop", false}, {"duration", 0.3}}}}});

  objects.push_back({{"name", "Melee"},
                     {"tag", "Enemy"},
                     {"layer", "Enemy"},
                     {"position", Vec(o.enemyAt)},
                     {"components", components},
                     {"children", children}});
  return json{{"objects", objects}}.dump();
}

inline float Flat(eng::Vec3 a, eng::Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

class MeleeSceneTest : public ::testing::Test {
 protected:
  void Load(const SceneOptions& o = {}, uint64_t seed = 3) {
    world = test::MakeWorld(dir.Path(), seed);
    ASSERT_TRUE(test::LoadSceneText(*world, SceneJson(o)));
    enemy = world->FindByPath("/Melee");
    player = world->FindByPath("/Player");
    bat = world->FindByPath("/Bat");
    ASSERT_TRUE(enemy && player && bat);
    ai = enemy->GetComponent<EnemyAI>();
    agent = enemy->GetComponent<eng::NavMeshAgent>();
    animator = enemy->GetComponent<eng::Animator>();
    weapon = world->FindByPath("/Melee/RightArm/Weapon")->GetComponent<eng::Collider>();
    ASSERT_TRUE(ai && weapon);
  }

  void Step(int frames = 1) { world->StepFrames(frames, test::kFrame); }
  // Steps one frame at a time, calling `each` after every frame; stops early when it says so.
  void StepEach(float seconds, const std::function<bool()>& each) {
    int frames = static_cast<int>(std::lround(seconds / test::kFrame));
    for (int f = 0; f < frames; ++f) {
      Step();
      if (!each()) return;
    }
  }
  // Frames stepped until `done` holds, or -1 after `seconds`.
  int FramesUntil(const std::function<bool()>& done, float seconds) {
    int frames = static_cast<int>(std::lround(seconds / test::kFrame));
    for (int f = 1; f <= frames; ++f) {
      Step();
      if (done()) return f;
    }
    return -1;
  }

  eng::Vec3 EnemyAt() const { return enemy->transform().Position(); }
  void PlaceFromEnemy(eng::Vec3 offset) {
    eng::Vec3 e = EnemyAt();
    player->transform().SetPosition({e.x + offset.x, 0, e.z + offset.z});
  }
  // The bat swings through the enemy for one frame.
  void Swing() {
    bat->transform().SetPosition(EnemyAt() + eng::Vec3{0, 1, 0});
    bat->GetComponent<eng::Collider>()->SetEnabled(true);
    Step();
    bat->GetComponent<eng::Collider>()->SetEnabled(false);
  }
  int Vibrations() { return eng::Device::Of(*world).Vibrations(); }
  int Started(const std::string& clip) const {
    const auto& all = eng::AudioSystem::Of(*world).StartedSounds();
    return static_cast<int>(std::count(all.begin(), all.end(), clip));
  }
  std::vector<eng::Rigidbody*> RagdollBodies() const {
    return {world->FindByPath("/Melee/Body")->GetComponent<eng::Rigidbody>(),
            world->FindByPath("/Melee/Head")->GetComponent<eng::Rigidbody>()};
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  eng::Object* enemy = nullptr;
  eng::Object* player = nullptr;
  eng::Object* bat = nullptr;
  EnemyAI* ai = nullptr;
  eng::NavMeshAgent* agent = nullptr;
  eng::Animator* animator = nullptr;
  eng::Collider* weapon = nullptr;
};

}  // namespace melee_test
