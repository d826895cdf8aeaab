// Houses: the starting states of the player's and an enemy house, the player's house locking
// with its countdown (walking out and in, pausing, fractional and zero durations), the shared
// action button offered at an enemy house, and an enemy house opened by a rewarded video for
// its period (a second reward restarting it), with its stealer sent home.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/Ads_Manager.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/support/FakeAds.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr eng::Vec3 kOutside{-30, 0, 0};
constexpr eng::Vec3 kAtHome{0, 0, 0};
constexpr eng::Vec3 kAtEnemyHouse{20, 0, 0};
constexpr eng::Vec3 kStealerBase{-20, 0, 45};

struct SceneOptions {
  std::optional<float> homeDuration = std::nullopt;  // unset: the component's default
  float enemyDuration = 30;
  bool withButton = true;
  bool withStealer = false;
};

std::string Duration(std::optional<float> d) {
  return d ? R"(, "duration": )" + std::to_string(*d) : "";
}

// The player, the player's house at the origin and an enemy house at x 20, sharing one action
// button whose scene data also writes "pressed" into /Canvas/Pressed; optionally the enemy
// house's stealer on a ground plane, far from the player so it does not chase them.
std::string HouseScene(const SceneOptions& o) {
  std::string button = o.withButton ? R"("actionButton": "/Canvas/Action", "btntxt": "/Canvas/Action/Label",
      "watchImg": "/Canvas/Action/Watch", )"
                                    : "";
  std::string stealerRef = o.withStealer ? R"(, "enemyInThisBase": "/Stealer")" : "";
  std::string s = R"({"objects": [
    {"name": "Ads", "components": [{"type": "Ads_Manager"}]},
    {"name": "Player", "tag": "Player", "layer": "Player", "position": [-30, 0, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
      {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}]},
    {"name": "Home", "layer": "Trigger", "position": [0, 0, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 4], "center": [0, 1.5, 0]},
      {"type": "HouseUnlockTrigger", "houseType": "PlayerHouse", "lockObjects": ["/Home/Door"], )" +
                  button + R"("timerText": "/Home/Timer")" + Duration(o.homeDuration) + R"(}
    ], "children": [
      {"name": "Door"},
      {"name": "Timer", "position": [0, 4, 0], "components": [{"type": "Text", "worldSpace": true}]}]},
    {"name": "EnemyHouse", "layer": "Trigger", "position": [20, 0, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 4], "center": [0, 1.5, 0]},
      {"type": "HouseUnlockTrigger", "houseType": "UnlockableHouse",
       "lockObjects": ["/EnemyHouse/Door", null, "/EnemyHouse/Bars"], )" +
                  button + R"("timerText": "/EnemyHouse/Timer")" + Duration(o.enemyDuration) + stealerRef +
                  R"(}
    ], "children": [
      {"name": "Door", "active": false},
      {"name": "Bars"},
      {"name": "Timer", "position": [0, 4, 0], "components": [
        {"type": "Text", "worldSpace": true, "text": "Closed"}]}]},
    {"name": "Canvas", "layer": "UI", "components": [{"type": "Canvas"}, {"type": "UIRect"}], "children": [
      {"name": "Pressed", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Text"}]},
      {"name": "Action", "layer": "UI", "active": false, "components": [
        {"type": "UIRect", "sizeDelta": [300, 110]}, {"type": "Image"},
        {"type": "Button", "onClick": [
          {"target": "/Canvas/Pressed", "component": "Text", "op": "SetText", "arg": "pressed"}]}
      ], "children": [
        {"name": "Label", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Text", "text": "?"}]},
        {"name": "Watch", "layer": "UI", "active": false, "components": [{"type": "UIRect"}, {"type": "Image"}]}]}]})";
  if (o.withStealer)
    s += R"(,
    {"name": "Ground", "layer": "Ground", "components": [{"type": "MeshCollider", "plane": true, "planeSize": 120}]},
    {"name": "StealerBase", "position": [-20, 0, 45]},
    {"name": "Stealer", "tag": "Enemy", "layer": "Enemy", "position": [-20, 0, 30], "components": [
      {"type": "NavMeshAgent"}, {"type": "Animator", "controller": "Stealer"},
      {"type": "EnemyStealerAI", "agent": "/Stealer", "player": "/Player", "enemyBase": "/StealerBase",
       "headPoint": "/Stealer/Head"}
    ], "children": [{"name": "Head", "position": [0, 2, 0]}]})";
  return s + "]}";
}

class Houses : public ::testing::Test {
 protected:
  // A fresh play scene; with `ads` the fake ad networks are installed before its first frame.
  void Load(const SceneOptions& options = {}, bool ads = false) {
    harness.reset();
    world.reset();
    world = test::MakeWorld(dir.Path());
    if (ads) harness = std::make_unique<test::AdsHarness>(*world);
    ASSERT_TRUE(test::LoadSceneText(*world, HouseScene(options), "PlayGround"));
    world->Step(test::kFrame);
  }

  eng::Object* Find(const std::string& path) { return world->FindByPath(path); }
  // The house's lock objects as shown: "1" per visible one ("11" for the enemy house).
  std::string LockShown(const std::string& house) {
    std::string s;
    for (const char* part : {"/Door", "/Bars"})
      if (eng::Object* o = Find(house + part)) s += o->ActiveSelf() ? '1' : '0';
    return s;
  }
  std::string Timer(const std::string& house) {
    return Find(house + "/Timer")->GetComponent<eng::Text>()->GetText();
  }
  bool TimerShown(const std::string& house) { return Find(house + "/Timer")->ActiveSelf(); }
  bool TriggerOn(const std::string& house) { return Find(house)->GetComponent<eng::Collider>()->IsEnabled(); }
  eng::Button* Button() { return Find("/Canvas/Action")->GetComponent<eng::Button>(); }
  bool ButtonShown() { return Find("/Canvas/Action")->ActiveSelf(); }
  std::string ButtonLabel() { return Find("/Canvas/Action/Label")->GetComponent<eng::Text>()->GetText(); }
  bool WatchShown() { return Find("/Canvas/Action/Watch")->ActiveSelf(); }
  double Now() { return world->time().time(); }

  void WalkTo(eng::Vec3 p) {
    Find("/Player")->transform().SetPosition(p);
    world->Step(test::kFrame);
  }
  // Steps `seconds` of frames, noting each new text over the player's house and when it opened.
  void Run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / test::kFrame)); i < n; ++i) {
      world->Step(test::kFrame);
      Observe();
    }
  }
  void Observe() {
    const std::string label = Timer("/Home");
    if (seen.empty() || seen.back() != label) seen.push_back(label);
    if (openedAt < 0 && LockShown("/Home") == "0") openedAt = Now();
  }
  // Walks into the open player's house; the time it locked.
  double LockHome() {
    seen.clear();
    openedAt = -1;
    WalkTo(kAtHome);
    Observe();
    return Now();
  }
  // The labels of a lock of `from` whole seconds: the countdown, then "Lock" once open.
  static std::vector<std::string> CountdownFrom(int from) {
    std::vector<std::string> v;
    for (int n = from; n >= 1; --n) v.push_back("Unlock " + std::to_string(n) + "s");
    v.push_back("Lock");
    return v;
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::unique_ptr<test::AdsHarness> harness;
  std::vector<std::string> seen;
  double openedAt = -1;
};

TEST_F(Houses, ThePlaySceneStartsWithThePlayersHouseOpenAndEnemyHousesLocked) {
  Load();
  EXPECT_EQ(LockShown("/Home"), "0");
  EXPECT_TRUE(TimerShown("/Home"));
  EXPECT_EQ(Timer("/Home"), "Lock");
  EXPECT_EQ(LockShown("/EnemyHouse"), "11") << "an empty entry is skipped, a hidden one shown";
  EXPECT_TRUE(TriggerOn("/EnemyHouse"));
  EXPECT_EQ(Timer("/EnemyHouse"), "Closed") << "locking leaves the label alone";

  // Nothing carries over a reload of the scene.
  LockHome();
  ASSERT_EQ(LockShown("/Home"), "1");
  ASSERT_TRUE(test::LoadSceneText(*world, HouseScene({}), "PlayGround"));
  world->Step(test::kFrame);
  EXPECT_EQ(LockShown("/Home"), "0");
  EXPECT_EQ(Timer("/Home"), "Lock");
}

TEST_F(Houses, ThePlayersHouseLocksForItsDurationRoundedUpToWholeSeconds) {
  struct Case {
    std::optional<float> duration;
    std::vector<std::string> labels;  // over the house from the lock on, "Lock" once open
    double openAfter;
  };
  const Case cases[] = {
      {std::nullopt, CountdownFrom(120), 120},
      {2.5f, CountdownFrom(3), 3},
      {0.2f, CountdownFrom(1), 1},
      {0, {"Lock"}, 0},  // locks and opens again within the frame the player walks in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "duration " << (c.duration ? *c.duration : -1));
    Load({.homeDuration = c.duration});
    // Marks the label so that a zero-length lock shows it opened the house again.
    Find("/Home/Timer")->GetComponent<eng::Text>()->SetText("x");
    double lockedAt = LockHome();
    if (c.openAfter > 0) {
      EXPECT_EQ(LockShown("/Home"), "1");
      EXPECT_TRUE(TimerShown("/Home"));
    }
    Run(static_cast<float>(c.openAfter) + 1);
    EXPECT_EQ(seen, c.labels);
    ASSERT_GE(openedAt, 0) << "never opened";
    EXPECT_NEAR(openedAt - lockedAt, c.openAfter, 1.5 * test::kFrame);
    EXPECT_EQ(LockShown("/Home"), "0");
    EXPECT_FALSE(ButtonShown()) << "the player's house offers no button";
  }
}

TEST_F(Houses, WalkingOutAndInAgainDoesNotRestartTheCountdown) {
  Load({.homeDuration = 20});
  double lockedAt = LockHome();
  Run(5);
  WalkTo(kOutside);
  Run(5);
  EXPECT_EQ(LockShown("/Home"), "1") << "leaving does not open it";
  WalkTo(kAtHome);
  Observe();
  Run(11);
  EXPECT_EQ(seen, CountdownFrom(20));
  EXPECT_NEAR(openedAt - lockedAt, 20, 2 * test::kFrame);
  EXPECT_FALSE(ButtonShown());
  EXPECT_EQ(ButtonLabel(), "Lock");
  EXPECT_FALSE(WatchShown());
}

TEST_F(Houses, PausingStopsTheCountdownAndResumingContinuesIt) {
  Load({.homeDuration = 10});
  double lockedAt = LockHome();
  Run(4.5f);
  const std::string before = Timer("/Home");
  EXPECT_EQ(before, "Unlock 6s");
  world->time().timeScale = 0;
  Run(30);
  EXPECT_EQ(Timer("/Home"), before);
  EXPECT_EQ(LockShown("/Home"), "1");
  world->time().timeScale = 1;
  Run(6);
  EXPECT_EQ(seen, CountdownFrom(10));
  EXPECT_NEAR(openedAt - lockedAt, 10, 1.5 * test::kFrame) << "scaled time only";
}

TEST_F(Houses, TheSharedButtonIsOfferedOnlyAtALockedEnemyHouse) {
  Load();
  struct Step {
    const char* where;
    eng::Vec3 position;
    bool shown;
    const char* label;
    bool watch;
    size_t listeners;
  };
  const Step steps[] = {
      {.where = "enemy house",
       .position = kAtEnemyHouse,
       .shown = true,
       .label = "Unlock",
       .watch = true,
       .listeners = 1},
      {.where = "outside",
       .position = kOutside,
       .shown = false,
       .label = "Unlock",
       .watch = true,
       .listeners = 0},
      {.where = "own house",
       .position = kAtHome,
       .shown = false,
       .label = "Lock",
       .watch = false,
       .listeners = 1},
      {.where = "enemy house again",
       .position = kAtEnemyHouse,
       .shown = true,
       .label = "Unlock",
       .watch = true,
       .listeners = 1},
      {.where = "outside again",
       .position = kOutside,
       .shown = false,
       .label = "Unlock",
       .watch = true,
       .listeners = 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.where);
    WalkTo(s.position);
    EXPECT_EQ(ButtonShown(), s.shown);
    EXPECT_EQ(ButtonLabel(), s.label);
    EXPECT_EQ(WatchShown(), s.watch);
    EXPECT_EQ(Button()->ListenerCount(), s.listeners) << "bound at every entry, unbound at every exit";
    EXPECT_EQ(LockShown("/EnemyHouse"), "11");
    EXPECT_TRUE(TriggerOn("/EnemyHouse"));
  }
  EXPECT_EQ(Button()->onClick.size(), 1u) << "the scene's own binding stays";
}

TEST_F(Houses, WithoutAnActionButtonTheHousesIgnoreThePlayer) {
  Load({.withButton = false});
  LockHome();
  Run(1);
  EXPECT_EQ(LockShown("/Home"), "0");
  WalkTo(kAtEnemyHouse);
  EXPECT_FALSE(ButtonShown());
  EXPECT_EQ(LockShown("/EnemyHouse"), "11");
}

// Rewarded videos through the fake ad networks.
class EnemyHouse : public Houses {
 protected:
  void LoadReady(SceneOptions options = {}) {
    Load(options, /*ads=*/true);
    harness->ReadyMediation();
  }
  void Press() {
    ASSERT_TRUE(Button()->Click()) << "the button is not offered";
    EXPECT_EQ(Find("/Canvas/Pressed")->GetComponent<eng::Text>()->GetText(), "pressed");
  }
  void ExpectLocked() {
    EXPECT_EQ(LockShown("/EnemyHouse"), "11");
    EXPECT_TRUE(TriggerOn("/EnemyHouse"));
  }
  void ExpectOpen() {
    EXPECT_EQ(LockShown("/EnemyHouse"), "00");
    EXPECT_FALSE(TriggerOn("/EnemyHouse"));
    EXPECT_FALSE(ButtonShown());
    EXPECT_EQ(Timer("/EnemyHouse"), "Lock");
    EXPECT_TRUE(TimerShown("/EnemyHouse"));
  }
};

TEST_F(EnemyHouse, AnEarnedVideoOpensItForItsDurationThenItLocksAgain) {
  LoadReady({.enemyDuration = 30});
  WalkTo(kAtEnemyHouse);
  Press();
  ExpectLocked();
  ASSERT_TRUE(harness->EarnReward());
  ExpectOpen();
  Run(20);
  world->time().timeScale = 0;  // the open period stands still while paused
  Run(60);
  world->time().timeScale = 1;
  Run(9.5f);
  ExpectOpen();
  Run(1);
  ExpectLocked();
  EXPECT_EQ(Timer("/EnemyHouse"), "Lock") << "the stale label stays";
  // The player still stands at the entrance: the enabled trigger offers the video again.
  world->Step(test::kFrame);
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(ButtonLabel(), "Unlock");
  EXPECT_TRUE(WatchShown());
}

TEST_F(EnemyHouse, ASecondRewardWhileItIsOpenRestartsTheOpenPeriod) {
  LoadReady({.enemyDuration = 30});
  // Two videos requested while locked: the remote configuration moves rewarded videos to the
  // other network while the first one plays.
  Ads_Manager::instance->LoadAllAds();  // brings the other network up as well
  ASSERT_EQ(harness->orbit.CompleteInitialization(), 1);
  world->Step(test::kFrame);
  WalkTo(kAtEnemyHouse);
  Press();
  ASSERT_TRUE(harness->mediation.showingUnit);
  Ads_Manager::instance->isorbitRewarded = true;
  Press();  // nothing ready there yet: a load is requested
  ASSERT_TRUE(harness->orbit.CompleteLoad());
  world->Step(test::kFrame);
  Press();
  ASSERT_TRUE(harness->orbit.Showing());
  ASSERT_TRUE(harness->EarnReward());
  ExpectOpen();
  Run(20);
  ASSERT_TRUE(harness->EarnReward());
  ExpectOpen();
  Run(29);  // 49 s after the first reward
  ExpectOpen();
  Run(1.5f);
  ExpectLocked();
}

TEST_F(EnemyHouse, ARewardArrivingAfterThePlayerLeftStillOpensIt) {
  LoadReady();
  WalkTo(kAtEnemyHouse);
  Press();
  WalkTo(kOutside);
  EXPECT_FALSE(ButtonShown());
  EXPECT_EQ(Button()->ListenerCount(), 0u);
  ASSERT_TRUE(harness->EarnReward());
  ExpectOpen();
}

TEST_F(EnemyHouse, WithDurationZeroItOpensAndLocksAgainAtTheNextFrame) {
  LoadReady({.enemyDuration = 0});
  WalkTo(kAtEnemyHouse);
  Press();
  ASSERT_TRUE(harness->EarnReward());
  EXPECT_EQ(Timer("/EnemyHouse"), "Lock") << "it has opened";
  ExpectOpen();
  world->Step(test::kFrame);
  ExpectLocked();
}

TEST_F(EnemyHouse, APressWithNoVideoAvailableChangesNothing) {
  Load({}, /*ads=*/true);  // the mediation network never comes up
  WalkTo(kAtEnemyHouse);
  Press();
  Run(3);
  EXPECT_FALSE(harness->EarnReward());
  ExpectLocked();
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(ButtonLabel(), "Unlock");
  EXPECT_TRUE(WatchShown());
}

TEST_F(EnemyHouse, OpeningSendsItsStealerTowardsItsBase) {
  LoadReady({.withStealer = true});
  WalkTo(kAtEnemyHouse);
  Press();
  ASSERT_TRUE(harness->EarnReward());
  ExpectOpen();
  eng::Vec3 goal = Find("/Stealer")->GetComponent<eng::NavMeshAgent>()->Destination();
  EXPECT_NEAR(goal.x, kStealerBase.x, 0.5f);
  EXPECT_NEAR(goal.z, kStealerBase.z, 0.5f);
}

}  // namespace
