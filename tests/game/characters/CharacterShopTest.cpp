// The playable characters as the player meets them: the shop's entries (counters, buttons,
// highlight), unlocking by coins and by a count of videos, the progress stored under
// "CharUnlocked" + i and "CharAds" + i and restored, the keyboard shortcuts, and the player
// from the shipped template switching models, avatar and carry point (a carried worker rides
// along).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/base/BaseSlot.h"
#include "game/characters/CharacterSwitcher.h"
#include "game/characters/CharacterUnlockManager.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/CoinManager.h"
#include "game/hud/UIManager.h"
#include "game/player/AttackSimpleAddon.h"
#include "tests/game/characters/CharacterScene.h"
#include "tests/support/FakeAds.h"
#include "tests/support/PlayProbe.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr const char* kModels[] = {"Brawler", "Runner", "Tank"};

class CharacterShop : public test::PlayProbe {
 protected:
  void SetUp() override { Start(); }

  // A fresh run of the scene over the same data directory (a restart of the game), or over a
  // new one.
  void Start(bool freshStore = false) {
    Stop(freshStore);
    world = test::MakeWorld(dir->Path());
    ads = std::make_unique<test::AdsHarness>(*world);
    ASSERT_TRUE(test::LoadSceneText(*world, chartest::Scene(), "PlayGround")) << eng::SceneManager::Of(*world).LastError();
    world->StepFrames(2, test::kFrame);
    ads->ReadyMediation();
  }
  std::string Counter(int i) { return TextOf("/Shop/E" + std::to_string(i) + "/Counter"); }
  CharacterSwitcher* Switcher() { return Find("/Player")->GetComponent<CharacterSwitcher>(); }
  int Current() { return Switcher()->CurrentIndex(); }
  // Which model is shown, portrait lit and entry highlighted, as one string each: "100".
  std::string ModelsShown() {
    std::string s;
    for (const char* m : kModels) s += Find(std::string("/Player/") + m)->ActiveSelf() ? '1' : '0';
    return s;
  }
  std::string Portraits() {
    std::string s;
    for (int i = 0; i < 3; ++i)
      s += Find("/Canvas/PlayerShop/Portrait" + std::to_string(i))->ActiveSelf() ? '1' : '0';
    return s;
  }
  std::string Highlights() {
    std::string s;
    for (int i = 0; i < 3; ++i)
      s += Find("/Shop/E" + std::to_string(i) + "/Highlight")->ActiveSelf() ? '1' : '0';
    return s;
  }
  // Buy and video buttons of entry i shown.
  bool Offered(int i) {
    std::string e = "/Shop/E" + std::to_string(i);
    bool buy = Shown(e + "/Buy"), ad = Shown(e + "/Ad");
    EXPECT_EQ(buy, ad) << e;
    return buy;
  }
  eng::Transform* CarryPoint() { return Find("/Player")->GetComponent<AttackSimpleAddon>()->HeadPoint(); }
  // A placed worker taken onto the current carry point (claiming a slot of its own); null if
  // it was not taken.
  CoinGenerator* CarryAWorker() {
    BaseSlot* slot = world->CreateObject("Slot")->AddComponent<BaseSlot>();
    auto worker = eng::Assets::Of(*world).Load<eng::Template>("PlacedWorker");
    if (!worker) return nullptr;
    auto* carried = worker->Instantiate({6, 0, 6}, eng::Quat())->GetComponent<CoinGenerator>();
    return carried && carried->Steal(CarryPoint(), slot) ? carried : nullptr;
  }
  int Stored(const std::string& key) { return eng::Prefs(dir->Path()).GetInt(key, -1); }
  int Balance() { return CoinManager::Instance->Coins(); }
  void SetBalance(int coins) { ASSERT_TRUE(CoinManager::Instance->TrySpendCoins(Balance() - coins)); }
};

TEST_F(CharacterShop, AFreshStoreStartsOnTheFreeCharacterWithTheOthersOffered) {
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(ModelsShown(), "100");
  EXPECT_EQ(Find("/Player")->GetChild(1), Find("/Player/Brawler")) << "the current model is the second child";
  EXPECT_EQ(Portraits(), "100");
  EXPECT_EQ(Highlights(), "100");
  EXPECT_EQ(CarryPoint(), &Find("/Player/Brawler/HeadPoint")->transform());
  EXPECT_FALSE(Offered(0));
  EXPECT_TRUE(Offered(1));
  EXPECT_TRUE(Offered(2));
  EXPECT_EQ(Counter(0), "");
  EXPECT_EQ(Counter(1), "0/0");
  EXPECT_EQ(Counter(2), "2/2");
  EXPECT_EQ(Stored("CharUnlocked0"), -1) << "nothing is written until something changes";

  // The shop's tabs: the player tab first, the shop tab on its button, and back.
  EXPECT_TRUE(Shown("/Shop/PlayerPage"));
  EXPECT_TRUE(Shown("/Shop/PlayerFlyer"));
  EXPECT_FALSE(Shown("/Shop/ShopPage"));
  EXPECT_FALSE(Shown("/Shop/ShopFlyer"));
  Click("/Shop/ShopTab");
  EXPECT_TRUE(Shown("/Shop/ShopPage") && Shown("/Shop/ShopFlyer"));
  EXPECT_FALSE(Shown("/Shop/PlayerPage") || Shown("/Shop/PlayerFlyer"));
  Click("/Shop/PlayerTab");
  EXPECT_TRUE(Shown("/Shop/PlayerPage") && Shown("/Shop/PlayerFlyer"));
}

TEST_F(CharacterShop, CoinsBuyACharacterAtItsPriceAndOneCoinLessShowsThePanel) {
  struct Case {
    const char* button;
    int balance;
    bool buys;
  };
  for (const Case c : {Case{.button = "Buy", .balance = 499, .buys = false},
                       Case{.button = "Select", .balance = 499, .buys = false},
                       Case{.button = "Buy", .balance = 500, .buys = true},
                       Case{.button = "Select", .balance = 500, .buys = true}}) {
    SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.balance));
    Start(/*freshStore=*/true);
    SetBalance(c.balance);
    ASSERT_TRUE(Click(std::string("/Shop/E1/") + c.button));
    if (!c.buys) {
      EXPECT_TRUE(Shown("/Canvas/NotEnoughCoins"));
      world->StepSeconds(0.9f, test::kFrame);
      EXPECT_TRUE(Shown("/Canvas/NotEnoughCoins"));
      world->StepSeconds(0.2f, test::kFrame);
      EXPECT_FALSE(Shown("/Canvas/NotEnoughCoins")) << "shown for 1 s";
      EXPECT_EQ(Balance(), 499);
      EXPECT_EQ(Current(), 0);
      EXPECT_TRUE(Offered(1));
      EXPECT_EQ(Stored("CharUnlocked1"), -1);
      continue;
    }
    EXPECT_FALSE(Shown("/Canvas/NotEnoughCoins"));
    EXPECT_EQ(Balance(), 0);
    EXPECT_EQ(Stored("PlayerCoins"), 0);
    EXPECT_EQ(Stored("CharUnlocked1"), 1);
    EXPECT_EQ(Stored("CharUnlocked0"), 1) << "every entry is written";
    EXPECT_EQ(Stored("CharUnlocked2"), 0);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(ModelsShown(), "010");
    EXPECT_EQ(Find("/Player")->GetChild(1), Find("/Player/Runner"));
    EXPECT_EQ(Portraits(), "010");
    EXPECT_EQ(Highlights(), "010");
    EXPECT_EQ(CarryPoint(), &Find("/Player/Runner/HeadPoint")->transform());
    EXPECT_FALSE(Offered(1));
    EXPECT_EQ(Counter(1), "");
    // Bought for good: a purchase now only selects, for nothing (the buy button is hidden; the
    // HUD's forward still reaches it).
    Click("/Shop/E0/Select");
    EXPECT_EQ(Current(), 0);
    UIManager::Instance->OnCoinButtonClicked(1);
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Balance(), 0);
  }
}

TEST_F(CharacterShop, VideosCountTowardACharacterAcrossRestartsAndTheLastOneSelectsIt) {
  ASSERT_TRUE(Click("/Shop/E2/Ad"));
  EXPECT_EQ(Counter(2), "2/2") << "the press itself changes nothing";
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Counter(2), "1/2");
  EXPECT_EQ(Stored("CharAds2"), 1);
  EXPECT_EQ(Stored("CharUnlocked2"), 0);
  EXPECT_EQ(Current(), 0);
  EXPECT_TRUE(Offered(2));

  Start();
  EXPECT_EQ(Counter(2), "1/2");
  EXPECT_TRUE(Offered(2));
  Click("/Shop/E2/Ad");
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Current(), 2) << "the video that unlocks it selects it";
  EXPECT_EQ(ModelsShown(), "001");
  EXPECT_EQ(Highlights(), "001");
  EXPECT_EQ(Counter(2), "");
  EXPECT_FALSE(Offered(2));
  EXPECT_EQ(Stored("CharUnlocked2"), 1);
  EXPECT_EQ(Stored("CharAds2"), 2);
  EXPECT_EQ(Balance(), 1000) << "no coins spent";

  // The next run keeps the unlock and starts on character 0 again.
  Start();
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(ModelsShown(), "100");
  EXPECT_FALSE(Offered(2));
  UIManager::Instance->OnAdWatched(2);
  EXPECT_EQ(Current(), 2) << "a video for an unlocked entry only selects it";
  EXPECT_FALSE(ads->EarnReward()) << "no video was asked for";
}

TEST_F(CharacterShop, StoredCountsBeyondTheNeedAndEntriesNeedingNoVideo) {
  eng::Prefs::Of(*world).SetInt("CharAds2", 5);
  eng::Prefs::Of(*world).Save();
  Start();
  EXPECT_EQ(Counter(2), "0/2") << "never below zero";
  EXPECT_TRUE(Offered(2));
  // Entry 1 needs no video: the first one earned unlocks it (the HUD's forward reaches the shop).
  UIManager::Instance->OnAdWatched(1);
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(Stored("CharUnlocked1"), 1);
  EXPECT_EQ(Stored("CharAds1"), 1);
  UIManager::Instance->OnCoinButtonClicked(0);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(Balance(), 1000);
}

// A count no player reaches (an edited or damaged file; near the int limit the next video would
// overflow) is refused with one warning naming the key: counted from nothing.
TEST_F(CharacterShop, AStoredCountOutsideItsRangeIsRefusedWithOneWarning) {
  for (int stored : {-3, 2147483647}) {
    SCOPED_TRACE(stored);
    eng::Prefs::Of(*world).SetInt("CharAds2", stored);
    ASSERT_TRUE(eng::Prefs::Of(*world).Save());
    eng::LogCapture log;
    Start();
    EXPECT_EQ(Counter(2), "2/2");
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "\"CharAds2\" holds a value outside 0..1000000"));
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
    ASSERT_TRUE(Click("/Shop/E2/Ad"));
    ASSERT_TRUE(ads->EarnReward());
    EXPECT_EQ(Counter(2), "1/2");
    EXPECT_EQ(Stored("CharAds2"), 1);
  }
}

TEST_F(CharacterShop, KeysSwitchEvenToLockedCharactersAndTheCarriedWorkerComesAlong) {
  // A worker taken back rides on the current carry point.
  CoinGenerator* carried = CarryAWorker();
  ASSERT_TRUE(carried);
  world->Step(test::kFrame);

  struct Case {
    eng::Key key;
    int index;
    const char* shown;
  };
  for (const Case c : {Case{eng::Key::Digit2, 1, "010"}, Case{eng::Key::Digit3, 2, "001"},
                       Case{eng::Key::Digit1, 0, "100"}, Case{eng::Key::Digit3, 2, "001"}}) {
    SCOPED_TRACE(c.index);
    PressKey(c.key);
    EXPECT_EQ(Current(), c.index);
    EXPECT_EQ(ModelsShown(), c.shown);
    EXPECT_EQ(Highlights(), "100") << "the keys skip the shop's refresh";
    eng::Object* point = Find(std::string("/Player/") + kModels[c.index] + "/HeadPoint");
    EXPECT_EQ(CarryPoint(), &point->transform());
    EXPECT_EQ(carried->object().Parent(), point);
    EXPECT_TRUE(carried->object().ActiveInHierarchy()) << "it does not vanish with the old model";
    EXPECT_NEAR((carried->transform().Position() - point->transform().Position()).Length(), 0, 1e-4f);
  }
  EXPECT_EQ(Stored("CharUnlocked2"), -1) << "a switch stores nothing";
  // Only the three keys switch.
  PressKey(eng::Key::Digit4);
  EXPECT_EQ(Current(), 2);
}

// The lowest and highest world height of the shown meshes under `o` (its own included), from
// the corners of each primitive's box: exact for limbs at rest, a little wide for turned ones.
struct Span {
  float lo = 1e9f, hi = -1e9f;
};
Span HeightSpan(const eng::Object& o) {
  Span s;
  for (eng::MeshRenderer* r : o.GetComponentsInChildren<eng::MeshRenderer>()) {
    // Box and Sphere fill -0.5..0.5; Capsule and Cylinder run -1..1 up their axis.
    const bool tall = r->mesh == eng::PrimitiveMesh::Capsule || r->mesh == eng::PrimitiveMesh::Cylinder;
    const float h = tall ? 1.0f : 0.5f;
    for (float x : {-0.5f, 0.5f})
      for (float y : {-h, h})
        for (float z : {-0.5f, 0.5f}) {
          const float at = r->transform().TransformPoint({x, y, z}).y;
          s.lo = std::min(s.lo, at);
          s.hi = std::max(s.hi, at);
        }
  }
  return s;
}

// Every character of the shipped template stands with its feet on the ground (where its shadow
// falls), carries a worker standing on its head, and holds both arms up while it carries.
TEST_F(CharacterShop, EveryCharacterStandsOnTheGroundAndCarriesAWorkerOnItsHead) {
  const eng::Key keys[] = {eng::Key::Digit1, eng::Key::Digit2, eng::Key::Digit3};
  auto headTop = [&](int i) { return HeightSpan(*Find(std::string("/Player/") + kModels[i] + "/Head")).hi; };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kModels[i]);
    PressKey(keys[i]);
    ASSERT_EQ(Current(), i);
    world->StepFrames(30, test::kFrame);
    // The ground plane is at 0.
    EXPECT_NEAR(HeightSpan(*Find(std::string("/Player/") + kModels[i])).lo, 0, 0.04f) << "the feet touch the ground";
    const float point = CarryPoint()->Position().y;
    EXPECT_GT(point, headTop(i) - 0.02f);
    EXPECT_LT(point, headTop(i) + 0.15f) << "the carry point sits on the head";
  }

  // Carrying as a bought worker is: on the carry point, the player's "isPicked" set; the worker
  // rides along when the character changes.
  CoinGenerator* carried = CarryAWorker();
  ASSERT_TRUE(carried);
  Find("/Player")->GetComponent<eng::Animator>()->SetBool("isPicked", true);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kModels[i]);
    PressKey(keys[i]);
    world->StepFrames(30, test::kFrame);
    const float load = HeightSpan(carried->object()).lo;
    EXPECT_GT(load, headTop(i) - 0.05f) << "the worker does not sink into the head";
    EXPECT_LT(load, headTop(i) + 0.15f) << "the worker does not float above the head";
    for (const char* arm : {"/LeftArm", "/RightArm"}) {
      const eng::Transform& t = Find(std::string("/Player/") + kModels[i] + arm)->transform();
      EXPECT_GT(t.TransformPoint({0, -1, 0}).y, t.TransformPoint({0, 1, 0}).y + 0.2f) << arm << ": the hand is up";
    }
  }
}

TEST_F(CharacterShop, TheAnimatorPosesTheCurrentModelOnly) {
  PressKey(eng::Key::Digit2);
  eng::Object* runnerArm = Find("/Player/Runner/LeftArm");
  eng::Object* brawlerArm = Find("/Player/Brawler/LeftArm");
  const eng::Quat runnerRest = runnerArm->transform().localRotation;
  const eng::Quat brawlerRest = brawlerArm->transform().localRotation;
  auto& input = eng::Input::Of(*world);
  input.SetAxis(eng::Input::kJoystickMoveY, 1);
  float widest = 0;
  for (int i = 0; i < 60; ++i) {
    world->Step(test::kFrame);
    widest = std::max(widest, eng::Quat::Angle(runnerRest, runnerArm->transform().localRotation));
    EXPECT_LT(eng::Quat::Angle(brawlerRest, brawlerArm->transform().localRotation), 0.01f) << "frame " << i;
  }
  EXPECT_GT(widest, 10) << "the runner's arms swing as it walks";
  input.SetAxis(eng::Input::kJoystickMoveY, 0);
}

TEST_F(CharacterShop, AGrantReachesOnlyWhatStillExists) {
  Click("/Shop/E2/Ad");
  world->Destroy(Find("/Player"));
  world->Step(test::kFrame);
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Counter(2), "1/2") << "counted without a player to switch";
  EXPECT_EQ(Stored("CharAds2"), 1);

  ads->ReadyMediation();
  Click("/Shop/E2/Ad");
  world->Destroy(Find("/Shop"));
  world->Step(test::kFrame);
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Stored("CharAds2"), 1) << "a shop gone before its reward changes nothing";
}

}  // namespace
