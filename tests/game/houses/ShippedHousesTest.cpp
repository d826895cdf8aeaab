// The shipped PlayGround's houses: a house's gate keeps the player and the stealers' paths out
// while it is shown, the mesh under it is whole again once it opens, and the player's own house
// shuts behind the player who walks in and lets them out when its countdown ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/Navigation.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiComponents.h"
#include "game/player/EventManager.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Vec3;

class ShippedHouses : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path(), 2);
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("PlayGround")) << eng::SceneManager::Of(*world).LastError();
    world->StepFrames(2);
  }
  void TearDown() override { EventManager::ropeJump.Clear(); }

  eng::Object* Find(const std::string& path) const { return world->FindByPath(path); }
  Vec3 PlayerAt() const { return Find("/Player")->transform().Position(); }
  // The camera looks along -z, so forward on the stick walks towards the houses' doorways.
  void Walk(float y, float seconds) {
    eng::Input::Of(*world).SetAxis("Joystick Move Y", y);
    world->StepSeconds(seconds, test::kFrame);
    eng::Input::Of(*world).SetAxis("Joystick Move Y", 0);
    world->StepFrames(1);
  }
  void Warp(Vec3 to) {
    Find("/Player")->transform().SetPosition(to);
    world->StepFrames(1);
  }
  bool OnMesh(Vec3 p) {
    eng::NavMeshHit hit;
    return eng::NavigationSystem::Of(*world).SamplePosition(p, hit, 0.3f);
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(ShippedHouses, TheLockedEnemyHouseKeepsThePlayerAndPathsOutAndOpensWhole) {
  // The enemy house's doorway faces +z at z = -19.15; its yard lies behind it.
  const Vec3 doorway{30, 0, -19.15f}, yard{30, 0, -22.5f};
  eng::Object* gate = Find("/HouseBLocks");
  ASSERT_TRUE(gate && gate->ActiveSelf()) << "an enemy house starts locked";
  EXPECT_FALSE(OnMesh(doorway));
  EXPECT_TRUE(OnMesh(yard)) << "the yard has its mesh, cut off by the gate";
  eng::Object* runner = world->CreateObject("Runner");
  runner->transform().SetPosition({30, 0, -15});
  auto* agent = runner->AddComponent<eng::NavMeshAgent>();
  ASSERT_TRUE(agent->SetDestination(yard));
  world->StepFrames(1);
  EXPECT_EQ(agent->PathStatus(), eng::NavMeshPathStatus::PathPartial);

  Warp({30, 0.05f, -16.5f});
  Walk(1, 3);
  EXPECT_GT(PlayerAt().z, -19.0f) << "walked through the locked gate";

  gate->SetActive(false);  // what the house's opening does with its lock objects
  EXPECT_TRUE(OnMesh(doorway));
  agent->Warp({30, 0, -15});
  ASSERT_TRUE(agent->SetDestination(yard));
  world->StepFrames(1);
  EXPECT_EQ(agent->PathStatus(), eng::NavMeshPathStatus::PathComplete);
  Walk(1, 2);
  EXPECT_LT(PlayerAt().z, -20.0f) << "the open house lets the player in";
}

TEST_F(ShippedHouses, ThePlayersHouseShutsBehindThePlayerAndLetsThemOutWhenItsTimeIsUp) {
  eng::Object* gate = Find("/HouseALocks");
  ASSERT_TRUE(gate && !gate->ActiveSelf()) << "the player's house starts open";
  Warp({-30, 0.05f, -16.5f});
  Walk(1, 3);  // through the doorway into the yard
  ASSERT_TRUE(gate->ActiveSelf()) << "walking in locks it";
  ASSERT_LT(PlayerAt().z, -19.5f) << "inside";
  const std::string countdown = Find("/HouseATimer")->GetComponent<eng::Text>()->GetText();
  EXPECT_TRUE(countdown == "Unlock 20s" || countdown == "Unlock 19s") << countdown;

  Walk(-1, 4);  // back to the gate, which holds
  EXPECT_LT(PlayerAt().z, -19.0f) << "walked out through the shut gate";
  world->StepSeconds(15.5f, test::kFrame);
  EXPECT_FALSE(gate->ActiveSelf()) << "open again 20 s after the lock";
  EXPECT_EQ(Find("/HouseATimer")->GetComponent<eng::Text>()->GetText(), "Lock");
  Walk(-1, 3);
  EXPECT_GT(PlayerAt().z, -18.5f) << "and the player walks out";
}

}  // namespace
