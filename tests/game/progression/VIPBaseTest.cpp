// The VIP base: walking into a locked base asks for a rewarded video at once (every time); the
// reward opens it for good, stored under its vipID; an open base only logs the entry; an id
// that is empty or another key of the game is refused and keeps the base locked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "tests/game/hud/HudScene.h"
#include "tests/support/FakeAds.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::LogCapture;
using eng::LogLevel;

std::string VipScene(const std::string& id) {
  std::string base = R"({"name": "Vip", "children": [{"name": "Locked"}, {"name": "Open", "active": false}]},
    {"name": "Entrance", "layer": "Trigger", "position": [0, 0, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
      {"type": "VIPBaseTrigger", "vipID": ")" +
                     id + R"(", "vipLockedObj": "/Vip/Locked", "vipUnlockedObj": "/Vip/Open"}]},
    {"name": "Player", "tag": "Player", "layer": "Player", "position": [20, 0, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
      {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}]},
    {"name": "Ads", "components": [{"type": "Ads_Manager"}]})";
  return hudtest::Scene({hudtest::kManagers, base.c_str()});
}

class VipBase : public ::testing::Test {
 protected:
  void Start(const std::string& id = "VIPBase1") {
    ads.reset();
    world.reset();
    world = test::MakeWorld(dir.Path());
    ads = std::make_unique<test::AdsHarness>(*world);
    ASSERT_TRUE(test::LoadSceneText(*world, VipScene(id), "PlayGround")) << eng::SceneManager::Of(*world).LastError();
    world->StepFrames(2, test::kFrame);
    ads->ReadyMediation();
  }
  void WalkIn() { Move({0, 0, 0}); }
  void WalkOut() { Move({20, 0, 0}); }
  void Move(eng::Vec3 p) {
    world->FindByPath("/Player")->transform().SetPosition(p);
    world->StepFrames(2, test::kFrame);
  }
  int Shows() { return ads->mediation.calls.Count("ShowRewardedAd"); }
  bool Locked() {
    bool locked = world->FindByPath("/Vip/Locked")->ActiveSelf();
    EXPECT_NE(locked, world->FindByPath("/Vip/Open")->ActiveSelf()) << "exactly one of the two shows";
    return locked;
  }
  int Stored(const std::string& key) { return eng::Prefs(dir.Path()).GetInt(key, -1); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::unique_ptr<test::AdsHarness> ads;
};

TEST_F(VipBase, EntryAsksForAVideoWhoseRewardOpensTheBaseForGood) {
  Start();
  EXPECT_TRUE(Locked());
  LogCapture log;
  WalkIn();
  EXPECT_EQ(Shows(), 1) << "no button in between";
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Showing Rewarded Ad for VIP: VIPBase1"));
  EXPECT_TRUE(Locked());

  // Closed early: no reward; walking out and in again asks again.
  ads->mediation.Hide();
  world->Step(test::kFrame);
  ads->ReadyMediation();
  WalkOut();
  WalkIn();
  EXPECT_EQ(Shows(), 2);
  log.Clear();
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_FALSE(Locked());
  EXPECT_EQ(Stored("VIPBase1"), 1) << "stored and saved";
  EXPECT_TRUE(log.Contains(LogLevel::Info, "VIP Unlocked: VIPBase1"));

  // Open after a restart; an entry is only logged.
  Start();
  EXPECT_FALSE(Locked());
  log.Clear();
  WalkIn();
  EXPECT_EQ(Shows(), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Player entered VIP Base: VIPBase1"));
  EXPECT_FALSE(log.Contains("Showing Rewarded Ad"));
}

TEST_F(VipBase, AnIdThatCouldOverwriteProgressIsRefusedAndTheBaseStaysLocked) {
  for (const char* id :
       {"", "PlayerCoins", "CutscenePlayed", "CharUnlocked1", "cat0", "FreeCoins_CooldownEnd"}) {
    SCOPED_TRACE(std::string("\"") + id + "\"");
    LogCapture log;
    Start(id);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "/Entrance")) << "the error names the object";
    EXPECT_TRUE(Locked());
    int coins = eng::Prefs::Of(*world).GetInt("PlayerCoins", -1);
    WalkIn();
    EXPECT_EQ(Shows(), 0) << "a reward could not be kept";
    EXPECT_EQ(eng::Prefs::Of(*world).GetInt("PlayerCoins", -1), coins);
    WalkOut();
  }
  // Ids that merely look alike are the base's own.
  for (const char* id : {"CharUnlocked", "cats", "VIP_PlayerCoins"}) {
    SCOPED_TRACE(id);
    LogCapture log;
    Start(id);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    WalkIn();
    EXPECT_EQ(Shows(), 1);
    WalkOut();
  }
}

}  // namespace
