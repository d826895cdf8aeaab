// The shipped PlayGround with its real templates, headless: a stolen worker taken back and
// earning again (plain, by the button; marked, through the filler, with a character switch on
// the way), a take-back with no carry point that changes nothing even on a full base, the
// character shop and its reward tab, the VIP base, the intro on the first run only, and the
// combined scenery with the houses switched off far from the player.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/Ads_Manager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/Navigation.h"
#include "engine/prefs/Prefs.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/assets/Assets.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/base/BaseSlot.h"
#include "game/characters/CharacterSwitcher.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/CoinManager.h"
#include "game/enemies/EnemyStealerAI.h"
#include "game/player/AttackSimpleAddon.h"
#include "tests/support/FakeAds.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PlayProbe.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr eng::Vec3 kFarAway{-34, 0.05f, 22};  // out of every enemy's reach
constexpr eng::Vec3 kInBase{0, 0.05f, -1};     // inside the base area

class PlayGround : public test::PlayProbe {
 protected:
  // The game's run of the shipped scene; `introPlayed` stores the intro as seen before.
  void Start(bool introPlayed = true, bool freshStore = false) {
    Stop(freshStore);
    world = test::MakeWorld(dir->Path());
    test::FakeClock::Install(*world, eng::DateTime::FromParts(2024, 6, 1, 12).value());
    if (introPlayed) {
      eng::Prefs::Of(*world).SetInt("CutscenePlayed", 1);
      eng::Prefs::Of(*world).Save();
    }
    ads = std::make_unique<test::AdsHarness>(*world);
    // The ad manager comes from the first scene and is kept across loads.
    eng::Object* adsObject = world->CreateObject("Ads");
    adsObject->AddComponent<Ads_Manager>();
    world->DontDestroyOnLoad(adsObject);
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneNow("PlayGround")) << eng::SceneManager::Of(*world).LastError();
    world->StepFrames(2, test::kFrame);
    ads->ReadyMediation();
  }
  AttackSimpleAddon* Addon() { return Find("/Player")->GetComponent<AttackSimpleAddon>(); }
  bool Picked() { return Find("/Player")->GetComponent<eng::Animator>()->GetBool("isPicked"); }
  BaseSlot* Slot(int i) { return Find("/Base/Slot" + std::to_string(i))->GetComponent<BaseSlot>(); }
  int Balance() { return CoinManager::Instance->Coins(); }
  void WarpPlayer(eng::Vec3 p) {
    Find("/Player")->transform().SetPosition(p);
    world->StepFrames(3, test::kFrame);
  }
  void Touch(CoinGenerator* w) {
    eng::Vec3 p = w->transform().Position();
    WarpPlayer({p.x + 0.3f, 0.05f, p.z});
  }
  bool StepUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / test::kFrame) && !done(); ++i) world->Step(test::kFrame);
    return done();
  }
  // A worker placed in slot i the way the road places a bought one.
  CoinGenerator* Place(int i) {
    auto tmpl = eng::Assets::Of(*world).Load<eng::Template>("PlacedWorker");
    eng::Transform& t = Slot(i)->transform();
    eng::Object* o = tmpl->Instantiate(t.Position(), t.localRotation);
    Slot(i)->AssignWorker(o);
    return o->GetComponent<CoinGenerator>();
  }
  // Steps on slot i's pad and back off it.
  void Collect(int i) {
    eng::Vec3 pad = Find("/Base/Slot" + std::to_string(i) + "/Group/Pad")->transform().Position();
    WarpPlayer({pad.x, 0.05f, pad.z});
    WarpPlayer(kFarAway);
  }
};

TEST_F(PlayGround, AWorkerAStealerTookIsCarriedBackOnTheCurrentCharacterAndEarnsAgain) {
  Start();
  ASSERT_NE(Addon()->HeadPoint(), nullptr) << "the current character hands the player its carry point";
  EXPECT_EQ(Addon()->HeadPoint(), &Find("/Player/Brawler/HeadPoint")->transform());
  WarpPlayer(kFarAway);
  CoinGenerator* w = Place(0);
  world->StepSeconds(1, test::kFrame);

  // A stealer of the scene, brought next to the worker, takes it home.
  auto* stealer = Find("/StealerA")->GetComponent<EnemyStealerAI>();
  stealer->GetComponent<eng::NavMeshAgent>()->Warp(Slot(0)->transform().Position() + eng::Vec3{1.5f, 0, 0});
  eng::Object* stealerHead = Find("/StealerA/HeadPoint");
  ASSERT_TRUE(StepUntil([&] { return w->object().Parent() == stealerHead; }, 5)) << "taken";
  ASSERT_TRUE(StepUntil([&] { return w->object().Parent() == nullptr; }, 40)) << "set down at the enemy base";
  EXPECT_EQ(w->workerType, WorkerType::Enemy);
  EXPECT_FALSE(Slot(0)->HasWorker());

  Touch(w);
  ASSERT_TRUE(Shown("/Canvas/StealButton"));
  ASSERT_TRUE(Click("/Canvas/StealButton"));
  EXPECT_EQ(w->object().Parent(), Find("/Player/Brawler/HeadPoint"));
  EXPECT_EQ(Addon()->carriedWorker.Get(), w);
  EXPECT_TRUE(Picked());

  WarpPlayer(kInBase);
  EXPECT_EQ(w->object().Parent(), nullptr);
  EXPECT_EQ(w->workerType, WorkerType::Normal);
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object());
  EXPECT_FALSE(Picked());
  int stored = w->StoredCoins();
  world->StepSeconds(2.05f, test::kFrame);
  EXPECT_EQ(w->StoredCoins(), stored + 10) << "earning again";
  int before = Balance();
  Collect(0);
  EXPECT_EQ(Balance(), before + stored + 10);
  EXPECT_EQ(TextOf("/Canvas/CoinBar/Coins"), "$ " + std::to_string(Balance()));
}

TEST_F(PlayGround, TheMarkedWorkerComesBackThroughTheFillerAndFollowsACharacterSwitch) {
  Start();
  auto* w = Find("/MarkedWorker")->GetComponent<CoinGenerator>();
  ASSERT_TRUE(w->isRewardedWorker);
  Touch(w);
  EXPECT_TRUE(Shown("/Canvas/AdFiller"));
  ASSERT_TRUE(StepUntil([&] { return w->object().Parent() != nullptr; }, 0.5f))
      << "taken back without a press";
  EXPECT_EQ(w->object().Parent(), Find("/Player/Brawler/HeadPoint"));
  EXPECT_FALSE(w->isRewardedWorker);
  EXPECT_FALSE(w->adImg->ActiveSelf()) << "its ad icon is hidden";
  EXPECT_TRUE(Picked());
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object()) << "the first free slot is claimed";

  PressKey(eng::Key::Digit3);
  EXPECT_EQ(w->object().Parent(), Find("/Player/Tank/HeadPoint")) << "it rides on the new character";
  EXPECT_TRUE(w->object().ActiveInHierarchy());
  EXPECT_TRUE(Picked()) << "still carrying, though the switch rebinds the animator";

  WarpPlayer(kInBase);
  EXPECT_EQ(w->object().Parent(), nullptr);
  EXPECT_EQ(w->workerType, WorkerType::Normal);
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object());
  world->StepSeconds(2.05f, test::kFrame);
  EXPECT_EQ(w->StoredCoins(), 15);
}

TEST_F(PlayGround, ATakeBackWithoutACarryPointChangesNothingEvenOnAFullBase) {
  Start();
  // The marked worker stands on StealerA's patrol: by the second touch, two seconds in, the
  // stealer may be striking the player off the worker, which is not what this test is about.
  Find("/StealerA")->SetActive(false);
  WarpPlayer(kFarAway);
  std::vector<eng::Ref<CoinGenerator>> placed;
  for (int i = 0; i < 10; ++i) placed.emplace_back(Place(i));
  world->StepSeconds(1.05f, test::kFrame);
  std::vector<int> coins;
  for (const auto& p : placed) coins.push_back(p->StoredCoins());
  auto* w = Find("/MarkedWorker")->GetComponent<CoinGenerator>();
  Addon()->RefreshHeadPoint(nullptr);

  eng::LogCapture log;
  Touch(w);
  world->StepSeconds(0.6f, test::kFrame);
  EXPECT_EQ(w->object().Parent(), nullptr);
  EXPECT_TRUE(w->isRewardedWorker);
  EXPECT_TRUE(Shown("/MarkedWorker/AdIcon"));
  EXPECT_FALSE(Picked());
  EXPECT_FALSE(Addon()->carriedWorker);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "carry point"));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(placed[i]) << "no placed worker lost";
    EXPECT_EQ(Slot(i)->currentWorker.Get(), &placed[i]->object());
    EXPECT_EQ(placed[i]->StoredCoins(), coins[i]) << "nor its coins";
  }

  // With a character's carry point back, the marked worker comes and one slot makes room.
  WarpPlayer(kFarAway);
  PressKey(eng::Key::Digit1);
  Touch(w);
  world->StepSeconds(0.6f, test::kFrame);
  EXPECT_EQ(w->object().Parent(), Find("/Player/Brawler/HeadPoint"));
  int lost = 0;
  for (const auto& p : placed) lost += p ? 0 : 1;
  EXPECT_EQ(lost, 1);
}

TEST_F(PlayGround, TheCharacterShopSellsTheRunnerAndShowsTheRewardItems) {
  Start();
  EXPECT_TRUE(Shown("/Canvas/CharacterButton")) << "the intro was seen before";
  EXPECT_FALSE(Shown("/Canvas/CharacterShop/Panel"));
  ASSERT_TRUE(Click("/Canvas/CharacterButton"));
  ASSERT_TRUE(Shown("/Canvas/CharacterShop/Panel"));
  const std::string page = "/Canvas/CharacterShop/Panel/PlayerPage/";
  EXPECT_TRUE(Shown(page + "Entry0/Highlight"));
  EXPECT_FALSE(Shown(page + "Entry1/Highlight"));
  EXPECT_TRUE(Shown(page + "Entry1/Buy"));
  EXPECT_EQ(TextOf(page + "Entry2/Counter"), "3/3");
  EXPECT_TRUE(Shown(page + "Entry2/Ad"));

  ASSERT_TRUE(Click(page + "Entry1/Buy"));
  EXPECT_EQ(Balance(), 500);
  EXPECT_EQ(Find("/Player")->GetComponent<CharacterSwitcher>()->CurrentIndex(), 1);
  EXPECT_TRUE(Shown("/Player/Runner"));
  EXPECT_FALSE(Shown("/Player/Brawler"));
  EXPECT_TRUE(Shown(page + "Entry1/Highlight"));
  EXPECT_FALSE(Shown(page + "Entry1/Buy"));
  EXPECT_TRUE(Find("/Canvas/CharacterButton/Portrait1")->ActiveSelf());
  EXPECT_FALSE(Find("/Canvas/CharacterButton/Portrait0")->ActiveSelf());

  // A video toward the tank through the shop's own button.
  ASSERT_TRUE(Click(page + "Entry2/Ad"));
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(TextOf(page + "Entry2/Counter"), "2/3");

  ASSERT_TRUE(Click("/Canvas/CharacterShop/Panel/ShopTab"));
  const std::string items = "/Canvas/CharacterShop/Panel/ShopPage/";
  EXPECT_FALSE(Shown(page + "Entry0"));
  EXPECT_EQ(TextOf(items + "Item0/Counter"), "1/1");
  EXPECT_EQ(TextOf(items + "Item1/Counter"), "3/3");
  EXPECT_EQ(TextOf(items + "Item2/Counter"), "1/1");
  ads->ReadyMediation();
  ASSERT_TRUE(Click(items + "Item2/Watch"));
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Balance(), 550);
  EXPECT_TRUE(Find("/Player/Weapons/Axe")->ActiveSelf()) << "the axe item equips the axe";
  EXPECT_EQ(TextOf(items + "Item2/Counter"), "Cooldown: 30s");

  ASSERT_TRUE(Click("/Canvas/CharacterShop/Panel/Close"));
  EXPECT_FALSE(Shown("/Canvas/CharacterShop/Panel"));
}

TEST_F(PlayGround, TheVipBaseOpensForAVideoAndStaysOpen) {
  Start();
  eng::LogCapture log;
  WarpPlayer(Find("/VIPEntrance")->transform().Position() + eng::Vec3{0, 0.05f, 0});
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "Showing Rewarded Ad for VIP: VIPBase1"));
  EXPECT_TRUE(Shown("/VIPBase/Locked"));
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_FALSE(Shown("/VIPBase/Locked"));
  EXPECT_TRUE(Shown("/VIPBase/Open"));
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "VIP Unlocked: VIPBase1"));
  Start();
  EXPECT_TRUE(Shown("/VIPBase/Open"));
}

TEST_F(PlayGround, TheIntroPlaysOnTheFirstRunUntilItEndsOrIsSkipped) {
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skipped" : "played to its end");
    Start(/*introPlayed=*/false, /*freshStore=*/true);
    EXPECT_EQ(eng::Camera::Main(*world), Find("/Intro/IntroCamera")->GetComponent<eng::Camera>());
    EXPECT_FALSE(Shown("/Canvas/CharacterButton")) << "waits for the intro";
    if (skip)
      ASSERT_TRUE(Click("/Intro/IntroCanvas/Skip"));
    else
      world->StepSeconds(10.1f, test::kFrame);
    EXPECT_EQ(eng::Prefs(dir->Path()).GetInt("CutscenePlayed", -1), 1);
    EXPECT_FALSE(Shown("/Intro"));
    EXPECT_TRUE(Shown("/Canvas/CharacterButton"));
    EXPECT_EQ(eng::Camera::Main(*world), Find("/Main Camera")->GetComponent<eng::Camera>());

    Start(/*introPlayed=*/false);
    EXPECT_FALSE(Shown("/Intro")) << "the next start skips it";
    EXPECT_TRUE(Shown("/Canvas/CharacterButton"));
  }
}

}  // namespace

namespace {

// The shipped scenery: each textured group draws as one combined object from the first frame,
// while the trees' colliders stay where they were; a house far from the player switches off and
// comes back when the player walks up to it.
TEST_F(PlayGround, SceneryDrawsCombinedAndFarHousesSwitchOff) {
  Start();
  for (const char* group : {"Trees", "Rocks", "Road"}) {
    eng::Object* combined = Find(std::string("/") + group + "_Combined");
    ASSERT_NE(combined, nullptr) << group;
    EXPECT_TRUE(combined->ActiveInHierarchy()) << group;
  }
  EXPECT_FALSE(Find("/Trees/Tree0/Trunk")->ActiveSelf());
  EXPECT_TRUE(Find("/Trees/Tree0")->ActiveInHierarchy()) << "its collider still stands";
  EXPECT_NE(Find("/Trees/Tree0")->GetComponent<eng::Collider>(), nullptr);

  // The enemy house at (30, -22): beyond 55 m from the far corner, within 45 m of the base.
  auto walls = [&] { return Find("/HouseB")->GetComponentInChildren<eng::MeshRenderer>(true); };
  WarpPlayer({-38, 0.05f, 38});
  world->StepFrames(20, test::kFrame);
  EXPECT_FALSE(walls()->IsEnabled()) << "far from the player";
  WarpPlayer({10, 0.05f, -10});
  world->StepFrames(20, test::kFrame);
  EXPECT_TRUE(walls()->IsEnabled()) << "near again";
}

}  // namespace
