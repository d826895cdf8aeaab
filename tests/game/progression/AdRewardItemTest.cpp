// Ad-reward items: earned videos counted toward a cycle, the reward (coins, and a weapon for a
// weapon item) and the cooldown measured on the device's wall clock (a fake one here, moved
// forward and back), its countdown frozen while the game is paused, and the count and the
// cooldown's end kept in the store across the panel closing and restarts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinManager.h"
#include "tests/game/hud/HudScene.h"
#include "tests/support/FakeAds.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::DateTime;

const DateTime kNoon = DateTime::FromParts(2024, 6, 1, 12).value();

// The item's own fields, as scene text ("\"totalAdsRequired\": 3").
std::string ItemScene(const std::string& fields) {
  std::string item = R"({"name": "Panel", "layer": "UI", "components": [{"type": "UIRect"}], "children": [
      {"name": "Item", "layer": "UI", "components": [{"type": "UIRect"},
        {"type": "AdRewardItem", "watchAdButton": "/Panel/Item/Watch", "counterText": "/Panel/Item/Counter")" +
                     (fields.empty() ? "" : ", " + fields) + R"(}],
       "children": [
        {"name": "Watch", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Counter", "layer": "UI", "components": [{"type": "UIRect"}, {"type": "Text", "text": ""}]}]}]},
    {"name": "Player", "components": [
      {"type": "WeaponManager", "weapons": ["/Player/W0", "/Player/W1", "/Player/W2", "/Player/W3"]}],
     "children": [{"name": "W0"}, {"name": "W1", "active": false}, {"name": "W2", "active": false},
                  {"name": "W3", "active": false}]},
    {"name": "Ads", "components": [{"type": "Ads_Manager"}]})";
  return hudtest::Scene({hudtest::kManagers, item.c_str()});
}

class RewardItem : public ::testing::Test {
 protected:
  // A run of the game (again over the same store), with the wall clock at `at`.
  void Start(const std::string& fields = "", DateTime at = kNoon) {
    ads.reset();
    world.reset();
    world = test::MakeWorld(dir.Path());
    clock = test::FakeClock::Install(*world, at);
    ads = std::make_unique<test::AdsHarness>(*world);
    ASSERT_TRUE(test::LoadSceneText(*world, ItemScene(fields), "PlayGround")) << eng::SceneManager::Of(*world).LastError();
    world->StepFrames(2, test::kFrame);
    ads->ReadyMediation();
  }
  eng::Button* Button() { return world->FindByPath("/Panel/Item/Watch")->GetComponent<eng::Button>(); }
  std::string Label() {
    return world->FindByPath("/Panel/Item/Counter")->GetComponent<eng::Text>()->GetText();
  }
  bool Ready() { return Button()->interactable; }
  // One video asked for with the button and earned.
  void Watch() {
    ASSERT_TRUE(Button()->Click());
    ASSERT_TRUE(ads->EarnReward());
    ads->ReadyMediation();
  }
  // `seconds` of play with the wall clock running alongside.
  void Play(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
      clock->Advance(test::kFrame);
      world->Step(test::kFrame);
    }
  }
  int Balance() { return CoinManager::Instance->Coins(); }
  eng::Prefs Store() { return eng::Prefs(dir.Path()); }
  // Writes to the store between runs, as the game holds its data directory while it runs.
  void Stored(const std::function<void(eng::Prefs&)>& write) {
    ads.reset();
    world.reset();
    eng::Prefs store(dir.Path());
    write(store);
    ASSERT_TRUE(store.Save());
  }
  std::string Held() {
    std::string s;
    for (int i = 0; i < 4; ++i)
      s += world->FindByPath("/Player/W" + std::to_string(i))->ActiveSelf() ? '1' : '0';
    return s;
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::shared_ptr<test::FakeClock> clock;
  std::unique_ptr<test::AdsHarness> ads;
};

TEST_F(RewardItem, ADefaultItemPaysThenCoolsDownOnTheWallClock) {
  Start();
  EXPECT_EQ(Label(), "1/1");
  EXPECT_TRUE(Ready());
  Watch();
  EXPECT_EQ(Balance(), 1100);
  EXPECT_FALSE(Ready());
  EXPECT_EQ(Label(), "Cooldown: 10s");
  EXPECT_FALSE(Button()->Click()) << "a cooling item cannot be pressed";
  EXPECT_EQ(Store().GetString("RewardItem1_CooldownEnd", "?"), "06/01/2024 12:00:10");
  EXPECT_EQ(Store().GetInt("RewardItem1_AdsWatched", -1), 0);

  clock->Advance(0.5);  // the checks now fall half-way between whole seconds
  Play(1.01f);
  EXPECT_EQ(Label(), "Cooldown: 8s") << "8.5 s left, the fraction dropped";
  Play(3);
  EXPECT_EQ(Label(), "Cooldown: 5s") << "one less each second";
  Play(5);
  EXPECT_EQ(Label(), "Cooldown: 0s");
  EXPECT_FALSE(Ready());
  Play(1);
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Label(), "1/1");
  EXPECT_EQ(Balance(), 1100);
}

TEST_F(RewardItem, TheClockSetBackProlongsTheCooldownAndSetForwardEndsIt) {
  Start();
  Watch();
  clock->Advance(-60);
  world->StepSeconds(1.01f, test::kFrame);
  EXPECT_EQ(Label(), "Cooldown: 70s");
  EXPECT_FALSE(Ready());
  clock->Advance(3600);
  world->StepSeconds(1.01f, test::kFrame);
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Label(), "1/1");
  Watch();
  EXPECT_EQ(Balance(), 1200) << "a new cycle";
}

TEST_F(RewardItem, ThePausedCountdownStandsStillAndTheFirstStepAfterEndsADueCooldown) {
  Start();
  Watch();
  world->time().timeScale = 0;
  Play(4);
  EXPECT_EQ(Label(), "Cooldown: 10s") << "refreshed only by the check, which waits on game time";
  clock->Advance(20);
  world->StepFrames(30, test::kFrame);
  EXPECT_FALSE(Ready());
  world->time().timeScale = 1;
  world->StepSeconds(1.01f, test::kFrame);
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Label(), "1/1");
}

TEST_F(RewardItem, ACountKeepsAcrossThePanelAndRestartsAndTheLastVideoCompletesTheCycle) {
  const std::string fields = R"("rewardID": "Chest", "totalAdsRequired": 3, "coinsReward": 500)";
  Start(fields);
  EXPECT_EQ(Label(), "3/3");
  Watch();
  Watch();
  EXPECT_EQ(Label(), "1/3");
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Store().GetInt("Chest_AdsWatched", -1), 2);
  EXPECT_EQ(Balance(), 1000);

  world->FindByPath("/Panel")->SetActive(false);
  world->FindByPath("/Panel")->SetActive(true);
  EXPECT_EQ(Label(), "1/3");
  Start(fields);
  EXPECT_EQ(Label(), "1/3");
  Watch();
  EXPECT_EQ(Balance(), 1500);
  EXPECT_EQ(Label(), "Cooldown: 10s");
  EXPECT_EQ(Store().GetInt("Chest_AdsWatched", -1), 0);
  EXPECT_EQ(Store().GetInt("RewardItem1_AdsWatched", -1), -1) << "keys follow the item's own id";
}

TEST_F(RewardItem, ARestartDuringACooldownGoesOnFromTheStoredEnd) {
  const std::string fields = R"("cooldownTime": 90)";
  Start(fields);
  Watch();
  EXPECT_EQ(Label(), "Cooldown: 90s");
  Start(fields, kNoon.AddSeconds(30.4));
  EXPECT_FALSE(Ready());
  EXPECT_EQ(Label(), "Cooldown: 59s");
  Play(60);
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Label(), "1/1");
}

// Stored values the item cannot use (an edited or damaged file) give the key's default, with one
// warning naming the key: unreadable cooldown text is no cooldown, a count outside 0..a million
// (one near the int limit would overflow at the next video) is no videos yet.
TEST_F(RewardItem, StoredValuesThatMakeNoSenseGiveTheDefaultWithOneWarning) {
  struct Case {
    const char* key;
    const char* text;  // stored as text when set, else `count` as an int
    int count;
  };
  for (const Case c : {Case{"RewardItem1_CooldownEnd", "garbage", 0},
                       Case{"RewardItem1_CooldownEnd", "31.12.2099 23:59:59", 0},
                       Case{"RewardItem1_CooldownEnd", "12/31/2099 11:59:59 PM", 0},
                       Case{"RewardItem1_CooldownEnd", "2099-12-31 23:59:59", 0},
                       Case{"RewardItem1_AdsWatched", nullptr, -5},
                       Case{"RewardItem1_AdsWatched", nullptr, 2147483647}}) {
    SCOPED_TRACE(c.text ? c.text : std::to_string(c.count));
    Stored([&](eng::Prefs& store) {
      if (c.text) store.SetString(c.key, c.text);
      else store.SetInt(c.key, c.count);
    });
    eng::LogCapture log;
    Start(R"("totalAdsRequired": 2)");
    EXPECT_TRUE(Ready());
    EXPECT_EQ(Label(), "2/2");
    size_t aboutKey = 0;
    for (const auto& line : log.Lines()) aboutKey += line.text.find(std::string("\"") + c.key + "\"") != std::string::npos;
    EXPECT_EQ(aboutKey, 1u);
    Watch();
    EXPECT_EQ(Label(), "1/2") << "counted from nothing";
    Stored([](eng::Prefs& store) {
      store.SetString("RewardItem1_CooldownEnd", "");
      store.SetInt("RewardItem1_AdsWatched", 0);
    });
  }
  // And the one form that does.
  Stored([](eng::Prefs& store) { store.SetString("RewardItem1_CooldownEnd", "12/31/2099 23:59:59"); });
  eng::LogCapture log;
  Start();
  EXPECT_FALSE(Ready());
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

TEST_F(RewardItem, AWeaponItemEquipsByItsVideoCountAndStoresTheIndex) {
  struct Case {
    int videos;
    int weapon;
    const char* held;
  };
  for (const Case c : {Case{1, 3, "0001"}, Case{2, 1, "0100"}, Case{3, 3, "0001"}}) {
    SCOPED_TRACE(c.videos);
    std::string id = "Weapon" + std::to_string(c.videos);
    Start(R"("rewardID": ")" + id +
          R"(", "giveWeapon": true, "weaponManager": "/Player", "totalAdsRequired": )" +
          std::to_string(c.videos));
    int before = Balance();
    for (int i = 0; i < c.videos; ++i) Watch();
    EXPECT_EQ(Balance(), before + 100);
    EXPECT_EQ(Held(), c.held);
    EXPECT_EQ(Store().GetInt("EquippedWeaponIndex", -1), c.weapon);
  }
}

TEST_F(RewardItem, AWeaponRewardWithoutAWeaponManagerWarnsPaysAndStoresNoIndex) {
  Start(R"("giveWeapon": true)");
  eng::LogCapture log;
  Watch();
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "/Panel/Item"));
  EXPECT_EQ(Balance(), 1100);
  EXPECT_FALSE(Store().HasKey("EquippedWeaponIndex"));
  EXPECT_EQ(Held(), "1000");
}

TEST_F(RewardItem, ACooldownOfNothingIsOverAtTheRewardAndAGoneItemGetsNothing) {
  Start(R"("cooldownTime": 0)");
  Watch();
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Label(), "1/1");
  EXPECT_EQ(Balance(), 1100);

  ASSERT_TRUE(Button()->Click());
  world->Destroy(world->FindByPath("/Panel"));
  world->Step(test::kFrame);
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Balance(), 1100);
}

}  // namespace
