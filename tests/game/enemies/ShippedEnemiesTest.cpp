// The shipped enemy templates against the shipped player: a guard's blow is a short shove with
// time to act before the next one (never the wave's launch), the player cannot walk through
// an enemy, and an enemy's solid capsule leaves no hole in the navigation mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/enemies/EnemyAI.h"
#include "game/enemies/EnemyStealerAI.h"
#include "game/player/AttackSimpleAddon.h"
#include "game/player/EventManager.h"
#include "game/player/PlayerHitReaction.h"
#include "game/player/ThirdPersonController.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Vec3;

float Flat(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

class ShippedEnemies : public ::testing::Test {
 protected:
  void TearDown() override { EventManager::ropeJump.Clear(); }

  // Ground, a wall at x = `wallX` (none when 0), a camera, the player and one enemy template.
  void Load(const char* enemyTemplate, Vec3 enemyAt, Vec3 playerAt, float wallX = 0) {
    world = test::MakeWorld(dir.Path(), 3);
    std::string wall;
    if (wallX != 0)
      wall = R"(, {"name": "Wall", "position": [)" + std::to_string(wallX) +
             R"(, 1.5, 0], "components": [{"type": "BoxCollider", "size": [0.4, 3, 40]}]})";
    ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
      {"name": "Ground", "layer": "Ground",
       "components": [{"type": "MeshCollider", "plane": true, "planeSize": 60}]},
      {"name": "Base", "position": [20, 0, 20]},
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 8, -10], "components": [{"type": "Camera"}]})" +
                                                wall + "]}"));
    player = Spawn("Player", playerAt, nullptr);
    // Made under a hidden holder, so the enemy meets its player and base before it is created.
    eng::Object* holder = world->CreateObject("Holder");
    holder->SetActive(false);
    enemy = Spawn(enemyTemplate, enemyAt, holder);
    if (auto* guard = enemy->GetComponent<EnemyAI>()) guard->player = player;
    if (auto* stealer = enemy->GetComponent<EnemyStealerAI>()) {
      stealer->player = player;
      stealer->enemyBase = world->FindByPath("/Base");
    }
    holder->SetActive(true);
    world->StepFrames(1);
  }
  eng::Object* Spawn(const char* name, Vec3 at, eng::Object* parent) {
    auto tmpl = eng::Assets::Of(*world).Load<eng::Template>(name);
    EXPECT_TRUE(tmpl) << name;
    return tmpl ? tmpl->Instantiate(at, eng::Quat::Identity(), parent) : nullptr;
  }
  Vec3 PlayerAt() const { return player->transform().Position(); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  eng::Object* player = nullptr;
  eng::Object* enemy = nullptr;
};

TEST_F(ShippedEnemies, AGuardsBlowShovesThePlayerAShortWayAndLeavesTimeToAct) {
  Load("MeleeEnemy", {0, 0, 0}, {0, 0.05f, 3});
  auto* reaction = player->GetComponent<PlayerHitReaction>();
  auto* controller = player->GetComponent<ThirdPersonController>();
  auto* addon = player->GetComponent<AttackSimpleAddon>();
  ASSERT_TRUE(reaction && controller && addon);

  // The player stands still; the guard closes in and swings whenever it is in reach.
  struct Blow {
    double at;
    Vec3 from;
  };
  std::vector<Blow> blows;
  double lastControl = 0, longestWithoutControl = 0;
  float highest = 0, longestShove = 0;
  bool wasReacting = false;
  for (int frame = 0; frame < 12 * 60; ++frame) {
    const Vec3 before = PlayerAt();
    world->Step(test::kFrame);
    const double now = world->time().time();
    if (reaction->IsReacting() && !wasReacting) blows.push_back({now, before});
    if (!reaction->IsReacting() && wasReacting && !blows.empty())
      longestShove = std::max(longestShove, Flat(PlayerAt(), blows.back().from));
    wasReacting = reaction->IsReacting();
    highest = std::max(highest, PlayerAt().y);
    EXPECT_FALSE(addon->IsKnockedBack()) << "a blow is not a wave";
    if (controller->IsEnabled()) lastControl = now;
    longestWithoutControl = std::max(longestWithoutControl, now - lastControl);
  }
  ASSERT_GE(blows.size(), 3u) << "the guard kept swinging";
  EXPECT_LT(highest, 0.3f) << "no launch into the air";
  EXPECT_GT(longestShove, 1.0f);
  EXPECT_LT(longestShove, 2.2f);
  EXPECT_LT(longestWithoutControl, 0.35) << "the controller is off for the shove only";
  for (size_t i = 1; i < blows.size(); ++i)
    EXPECT_GT(blows[i].at - blows[i - 1].at, 1.0) << "time to act between blows " << i;
  // Away from the guard.
  EXPECT_GT(Flat(blows.front().from, enemy->transform().Position()), 0.5f);
}

// A copy of a player in the middle of a shove takes the settings, not the shove.
TEST_F(ShippedEnemies, ACopyOfAShovedPlayerIsNotReacting) {
  Load("MeleeEnemy", {0, 0, 0}, {0, 0.05f, 3});
  auto* reaction = player->GetComponent<PlayerHitReaction>();
  ASSERT_TRUE(reaction);
  for (int frame = 0; frame < 12 * 60 && !reaction->IsReacting(); ++frame) world->Step(test::kFrame);
  ASSERT_TRUE(reaction->IsReacting()) << "the guard landed no blow";
  eng::Object* holder = world->CreateObject("Copies");
  holder->SetActive(false);
  eng::Object* copy = world->Instantiate(*player, holder);
  ASSERT_TRUE(copy);
  auto* copied = copy->GetComponent<PlayerHitReaction>();
  ASSERT_TRUE(copied);
  EXPECT_FALSE(copied->IsReacting());
  EXPECT_EQ(copied->shoveDistance, reaction->shoveDistance);
  EXPECT_TRUE(reaction->IsReacting()) << "the original's shove runs on";
}

TEST_F(ShippedEnemies, AShoveStopsAtAWall) {
  Load("MeleeEnemy", {-1.6f, 0, 0}, {0, 0.05f, 0}, 0.8f);
  auto* reaction = player->GetComponent<PlayerHitReaction>();
  ASSERT_TRUE(reaction);
  int shoved = 0;
  for (int frame = 0; frame < 6 * 60; ++frame) {
    world->Step(test::kFrame);
    shoved += reaction->IsReacting();
    // The wall's face is at x = 0.6; the capsule keeps its radius off it.
    ASSERT_LT(PlayerAt().x, 0.6f - 0.2f) << "shoved into the wall at frame " << frame;
  }
  EXPECT_GT(shoved, 0) << "the guard landed no blow";
}

TEST_F(ShippedEnemies, ThePlayerCannotWalkThroughAnEnemyWhoseBodyLeavesTheMeshWhole) {
  for (const char* name : {"Stealer", "MeleeEnemy"}) {
    SCOPED_TRACE(name);
    Load(name, {0, 0, 0}, {0, 0.05f, -6});
    auto& nav = eng::NavigationSystem::Of(*world);
    ASSERT_TRUE(nav.Build());
    eng::NavMeshHit hit;
    EXPECT_TRUE(nav.SamplePosition(enemy->transform().Position(), hit, 0.2f)) << "a hole where the enemy stands";
    // Straight at the enemy and through it, forward on the stick (the camera looks along +z).
    auto& input = eng::Input::Of(*world);
    input.SetAxis("Joystick Move Y", 1);
    float closest = 1e9f;
    for (int frame = 0; frame < 6 * 60; ++frame) {
      world->Step(test::kFrame);
      closest = std::min(closest, Flat(PlayerAt(), enemy->transform().Position()));
    }
    input.SetAxis("Joystick Move Y", 0);
    // The capsules' radii add to 0.68 or more; walking through would bring it near 0.
    EXPECT_GT(closest, 0.6f) << "the player's capsule went into the enemy's";
  }
}

}  // namespace
