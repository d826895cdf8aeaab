// The HUD's context offers: the steal-back button for a taken worker (bound once per offer),
// the filler and automatic take-back of a marked worker, and the watch-ad button with its
// grant, which pays what was offered when the button was pressed.
#include <memory>
#include <string>

#include "ads/Ads_Manager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/PersistentCall.h"
#include "game/player/AttackSimpleAddon.h"
#include "game/weapons/RewardableObject.h"
#include "game/weapons/WeaponManager.h"
#include "tests/game/base/BaseFixture.h"
#include "tests/support/FakeAds.h"

namespace {

using basetest::BaseWorld;
using Clips = std::vector<std::string>;

// Fixture for the steal-back offers. Load must run before the other helpers, because it fills in
// player and animator. A test then puts a worker in the stealer's hands with Taken or Marked and
// drives the HUD through ShowStealUI.
class HudStealOffer : public BaseWorld {
 protected:
  // Taken parks the worker here. The tests of a refused pick-up compare its position with this
  // point, so a worker that was moved and then given up would still be noticed.
  static constexpr eng::Vec3 kStealerBase{20, 0, 20};

  void Load(int slots) {
    BaseWorld::Load(slots);
    animator = Player()->AddComponent<eng::Animator>();
    auto controller = std::make_shared<eng::AnimatorController>();
    // isPicked has to exist as a Bool before Rebind, since the tests read it back to see whether
    // the carry pose was switched on.
    controller->AddParameter("isPicked", eng::AnimParamType::Bool);
    animator->controller = controller;
    animator->Rebind();
    player = Player()->AddComponent<AttackSimpleAddon>();
    // The carry point is handed over explicitly; one test later passes null here to take it away
    // again.
    player->RefreshHeadPoint(HeadPoint());
  }
  // A worker placed in slot 0, then taken by a stealer and left at its base.
  CoinGenerator* Taken() {
    // Placing first and clearing afterwards leaves slot 0 free while the worker lives on, so with
    // Load(1) the base has exactly one slot to claim until a test fills it again.
    CoinGenerator* w = Place(0);
    Slot(0)->ClearStealSlot();
    w->workerType = WorkerType::Enemy;
    w->transform().SetPosition(kStealerBase);
    return w;
  }
  // isRewardedWorker is what turns the offer from the button into the filler. The icon is a child
  // of the worker, and a successful take-back has to hide it and clear the flag.
  CoinGenerator* Marked() {
    CoinGenerator* w = Taken();
    w->isRewardedWorker = true;
    w->adImg = world->CreateObject("AdIcon");
    w->adImg->SetParent(&w->object(), false);
    return w;
  }
  eng::Button* StealButton() { return Find("/Canvas/StealButton")->GetComponent<eng::Button>(); }
  float Fill() { return Find("/Canvas/AdFiller/Bar")->GetComponent<eng::Image>()->FillAmount(); }
  // Looks at the parent object and not at player->carriedWorker, because the two differ: a marked
  // worker hangs on the head point while carriedWorker stays empty.
  bool Carried(CoinGenerator* w) { return w->object().Parent() == &HeadPoint()->object(); }

  eng::Animator* animator = nullptr;
  AttackSimpleAddon* player = nullptr;
};

TEST_F(HudStealOffer, StealButtonIsBoundOnceAcrossOffersBesideTheSceneBinding) {
  Load(2);
  CoinGenerator* w = Taken();
  eng::Button* button = StealButton();
  // A binding the scene made: it must survive every offer.
  eng::PersistentCall call;
  // The call names its component and operation as text, the way a scene stores a binding. It sits
  // in onClick, which is counted apart from the listeners added at run time.
  call.target = UIManager::Instance.Get();
  call.component = "UIManager";
  call.op = "OpenPlayerShop";
  button->onClick.push_back(call);

  // Three offers in a row with no hide between them: the listener count must still be 1, and the
  // scene's single entry in onClick must be neither removed nor doubled.
  for (int i = 0; i < 3; ++i) UIManager::Instance->ShowStealUI(w, player);
  EXPECT_TRUE(Shown("/Canvas/StealButton"));
  EXPECT_EQ(button->ListenerCount(), 1u);
  EXPECT_EQ(button->onClick.size(), 1u);
  UIManager::Instance->hideStealUI();
  EXPECT_FALSE(Shown("/Canvas/StealButton"));
  // A fourth offer, this time after a hide. The single press below then shows by its effects
  // whether the hide and show left more than one listener behind.
  UIManager::Instance->ShowStealUI(w, player);

  // The result is dropped on purpose: this empties the record of sounds, so the check after the
  // press sees only what the press played.
  Sounds();
  ASSERT_TRUE(button->Click());
  EXPECT_TRUE(Shown("/Canvas/PlayerShop")) << "the scene's binding ran";
  EXPECT_TRUE(Carried(w)) << "picked up once, onto the head point";
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object());
  EXPECT_EQ(player->carriedWorker.Get(), w);
  EXPECT_TRUE(animator->GetBool("isPicked"));
  EXPECT_FALSE(Shown("/Canvas/StealButton"));
  EXPECT_TRUE(Sounds().empty());
  // With two slots, one run of the listener takes slot 0 and leaves slot 1 free. A second run
  // would have claimed slot 1 as well.
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(1)) << "one slot claimed, not several";
}

TEST_F(HudStealOffer, StealPressWithAFullBaseWarnsAndLeavesTheWorker) {
  Load(1);
  CoinGenerator* w = Taken();
  Place(0);  // full again
  // The offer is made although the base is full; the refusal comes only at the press, with the
  // warning sound and the notice.
  UIManager::Instance->ShowStealUI(w, player);
  Sounds();
  StealButton()->Click();
  EXPECT_EQ(Sounds(), (Clips{"warn"}));
  EXPECT_TRUE(Shown("/Canvas/NotFreeSlot"));
  EXPECT_FALSE(Shown("/Canvas/StealButton"));
  EXPECT_FALSE(player->carriedWorker) << "nothing was picked up";
  EXPECT_FALSE(animator->GetBool("isPicked"));
  EXPECT_NEAR((w->transform().Position() - kStealerBase).Length(), 0, 1e-4f);
}

TEST_F(HudStealOffer, MarkedWorkerIsTakenBackAfterTheFillerEvenIntoAFullBase) {
  // Each round loads the scene afresh, so the slot, the flag and the filler of the first round
  // cannot leak into the second.
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full base" : "free slot");
    Load(1);
    CoinGenerator* w = Marked();
    // The Ref turns null when its worker is destroyed, which is how the full round proves the
    // eviction. In the free round it is null from the start, so that check holds trivially.
    eng::Ref<CoinGenerator> occupant = full ? Place(0) : nullptr;
    UIManager::Instance->ShowStealUI(w, player);
    EXPECT_FALSE(Shown("/Canvas/StealButton"));
    EXPECT_TRUE(Shown("/Canvas/AdFiller"));
    // The filler takes 0.3 s, so 0.15 s gives 0.5. The tolerance of 0.06 allows for 0.018 s of
    // filling, about one frame. After the next 0.2 s the total is 0.35 s, past the end.
    Seconds(0.15f);
    EXPECT_NEAR(Fill(), 0.5f, 0.06f);
    EXPECT_FALSE(Carried(w));
    Seconds(0.2f);
    EXPECT_TRUE(Carried(w));
    EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object());
    EXPECT_FALSE(occupant) << "a full base gives up a slot and its worker";
    EXPECT_FALSE(w->adImg->ActiveSelf());
    EXPECT_FALSE(w->isRewardedWorker);
    EXPECT_TRUE(animator->GetBool("isPicked"));
    EXPECT_FALSE(player->carriedWorker) << "a wave on the way home does not drop it";
    EXPECT_FALSE(Shown("/Canvas/AdFiller"));
    EXPECT_EQ(Fill(), 0);
  }
}

TEST_F(HudStealOffer, WithoutACarryPointNeitherOfferChangesAnything) {
  Load(1);
  player->RefreshHeadPoint(nullptr);
  CoinGenerator* plain = Taken();
  // Capturing starts before both offers, so the count of 2 at the end means one warning for the
  // plain worker and one for the marked one.
  eng::LogCapture log;
  UIManager::Instance->ShowStealUI(plain, player);
  StealButton()->Click();
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0)) << "no slot claimed";
  EXPECT_FALSE(player->carriedWorker);
  EXPECT_FALSE(animator->GetBool("isPicked"));
  EXPECT_NEAR((plain->transform().Position() - kStealerBase).Length(), 0, 1e-4f);

  // A marked worker and a full base: the base keeps its worker and its coins.
  CoinGenerator* w = Marked();
  eng::Ref<CoinGenerator> occupant = Place(0);
  // Gives the occupant time to store coins before the offer. Its 10 coins afterwards show that it
  // was neither emptied nor replaced on the way to the refusal.
  Seconds(1.05f);
  UIManager::Instance->ShowStealUI(w, player);
  // Longer than the 0.3 s filler, so a take-back that was merely delayed would have happened by
  // now.
  Seconds(0.5f);
  ASSERT_TRUE(occupant);
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &occupant->object());
  EXPECT_EQ(occupant->StoredCoins(), 10);
  EXPECT_FALSE(Carried(w));
  EXPECT_TRUE(w->isRewardedWorker);
  EXPECT_TRUE(w->adImg->ActiveSelf());
  EXPECT_FALSE(animator->GetBool("isPicked"));
  EXPECT_FALSE(Shown("/Canvas/AdFiller"));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2u) << log.Lines().front().text;
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "/Player has no carry point"));
}

TEST_F(HudStealOffer, LeavingDuringTheFillerCancelsTheTakeBack) {
  Load(1);
  CoinGenerator* w = Marked();
  UIManager::Instance->ShowStealUI(w, player);
  // A third of the way through the filler, so there is progress to throw away.
  Seconds(0.1f);
  // What the worker's trigger does when the player walks off.
  UIManager::Instance->HideWorkerUI();
  UIManager::Instance->hideStealUI();
  UIManager::Instance->StopAdFiller();
  EXPECT_FALSE(Shown("/Canvas/AdFiller"));
  EXPECT_EQ(Fill(), 0);
  // Together with the first 0.1 s this is twice the filler's length; a filler that was only hidden
  // would finish here and pick the worker up.
  Seconds(0.5f);
  EXPECT_FALSE(Carried(w));
  EXPECT_TRUE(w->isRewardedWorker);
  EXPECT_TRUE(w->adImg->ActiveSelf());

  // Touching it again starts from 0; a paused game holds the filler still.
  UIManager::Instance->ShowStealUI(w, player);
  EXPECT_LT(Fill(), 0.1f);
  // The filler runs on game time. A whole second of frames at time scale 0 must add nothing,
  // although 0.3 s would be enough to complete it.
  world->time().timeScale = 0;
  Seconds(1);
  EXPECT_LT(Fill(), 0.1f);
  EXPECT_FALSE(Carried(w));
  world->time().timeScale = 1;
  Seconds(0.35f);
  EXPECT_TRUE(Carried(w));
}

// A player with three weapon models (weapon 0 held), two pickups and the ad manager.
const char* kWeaponPlayer = R"(
  {"name": "Player", "tag": "Player", "layer": "Player", "position": [-30, 0, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "WeaponManager", "weapons": ["/Player/W0", "/Player/W1", "/Player/W2"]}
  ], "children": [{"name": "W0"}, {"name": "W1", "active": false}, {"name": "W2", "active": false}]},
  {"name": "PickupA", "layer": "Trigger", "position": [0, 0, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
    {"type": "RewardableObject", "weaponIndex": 2}]},
  {"name": "PickupB", "layer": "Trigger", "position": [10, 0, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
    {"type": "RewardableObject", "weaponIndex": 1}]},
  {"name": "Ads", "components": [{"type": "Ads_Manager"}]})";

// Fixture for the watch-ad button. Walking onto a pickup makes the offer, a press asks for a
// video, and PayReward delivers the grant later, so tests can change the world between press and
// reward.
class HudWatchAd : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    ads = std::make_unique<test::AdsHarness>(*world);
    std::string hud = hudtest::HudWithWatchButton();
    ASSERT_TRUE(test::LoadSceneText(*world, hudtest::Scene({hudtest::kManagers, hud.c_str(), kWeaponPlayer}),
                                    "PlayGround"));
    world->StepFrames(2, test::kFrame);
    // Gets a video ready for the first press. Tests that press again after a reward call it once
    // more.
    ads->ReadyMediation();
  }
  // The video asked for by the last press plays to its reward, through the ad manager.
  bool PayReward() { return ads->EarnReward(); }
  eng::Object* Find(const std::string& path) { return world->FindByPath(path); }
  eng::Button* WatchButton() { return Find("/Canvas/WatchButton")->GetComponent<eng::Button>(); }
  bool WatchShown() { return Find("/Canvas/WatchButton")->ActiveInHierarchy(); }
  // One digit per weapon model, in order, 1 for the active one: "100" is weapon 0 and "001" is
  // weapon 2. Two models shown at once would also be visible here.
  std::string Held() {
    std::string s;
    for (int i = 0; i < 3; ++i) s += Find("/Player/W" + std::to_string(i))->ActiveSelf() ? '1' : '0';
    return s;
  }
  // Sets the position directly and then steps two frames, so that the triggers left and entered
  // are both noticed. The pickups are 10 apart and 2 wide, so the player touches one at most.
  void WalkTo(eng::Vec3 p) {
    Find("/Player")->transform().SetPosition(p);
    world->StepFrames(2, test::kFrame);
  }
  // Opens the stored preferences anew, so it sees what was saved and not just what the running
  // world holds. The default of -100 keeps a missing entry apart from a stored -1.
  int SavedWeapon() { return eng::Prefs(dir.Path()).GetInt("EquippedWeaponIndex", -100); }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  // Declared after world, so it is destroyed first, while the world it was built on still exists.
  std::unique_ptr<test::AdsHarness> ads;
};

TEST_F(HudWatchAd, ButtonIsBoundOnceAndAPressAsksForOneVideo) {
  EXPECT_FALSE(WatchShown()) << "hidden at creation";
  EXPECT_EQ(WatchButton()->ListenerCount(), 1u);
  WalkTo({0, 0, 0});
  ASSERT_TRUE(WatchShown());
  ASSERT_TRUE(WatchButton()->Click());
  EXPECT_TRUE(WatchShown()) << "the press itself changes nothing";
  EXPECT_EQ(Held(), "100");
  ASSERT_TRUE(PayReward());
  EXPECT_EQ(Held(), "001");
  EXPECT_EQ(SavedWeapon(), 2);
  EXPECT_FALSE(Find("/PickupA")->ActiveSelf()) << "consumed";
  EXPECT_FALSE(WatchShown());
  // -1 stands for no offer remembered.
  EXPECT_EQ(UIManager::Instance->run->pendingWeaponIndex, -1);
}

TEST_F(HudWatchAd, TheRewardPaysWhatWasOfferedAtThePressAfterThePlayerWalkedOn) {
  WalkTo({0, 0, 0});
  WatchButton()->Click();
  WalkTo({10, 0, 0});  // off A (which forgets it) and on to B before the reward arrives
  // B's weapon 1 has replaced A's weapon 2 as the pending offer. A grant that read the pending
  // index at reward time would equip the wrong weapon.
  ASSERT_EQ(UIManager::Instance->run->pendingWeaponIndex, 1);
  ASSERT_TRUE(PayReward());
  EXPECT_EQ(Held(), "001") << "A's weapon, not B's and not nothing";
  EXPECT_EQ(SavedWeapon(), 2);
  EXPECT_FALSE(Find("/PickupA")->ActiveSelf());
  EXPECT_TRUE(Find("/PickupB")->ActiveSelf());
  EXPECT_TRUE(WatchShown()) << "B's offer stays up";
  EXPECT_EQ(UIManager::Instance->run->pendingWeaponIndex, 1);

  // A pickup gone before its reward: the weapon is still the player's.
  ads->ReadyMediation();
  WatchButton()->Click();
  world->Destroy(Find("/PickupB"));
  // The step lets the destruction take effect before the reward arrives, so the grant meets a
  // pickup that is really gone.
  world->Step(test::kFrame);
  ASSERT_TRUE(PayReward());
  EXPECT_EQ(Held(), "010");
  EXPECT_EQ(SavedWeapon(), 1);
  EXPECT_FALSE(WatchShown());
}

TEST_F(HudWatchAd, ARewardForNothingOfferedStoresNothing) {
  // Stores a value that differs from both -1 and the default, so any write by the empty grant
  // would show, in memory as well as in the saved file.
  eng::Prefs::Of(*world).SetInt("EquippedWeaponIndex", 1);
  eng::Prefs::Of(*world).Save();
  // Called directly, because the player still stands at x = -30, away from both pickups, and the
  // button is hidden.
  UIManager::Instance->OnWatchButtonPressed();  // nothing remembered
  ASSERT_TRUE(PayReward());
  EXPECT_EQ(Held(), "100");
  EXPECT_EQ(SavedWeapon(), 1) << "a negative index is never stored";
  EXPECT_EQ(eng::Prefs::Of(*world).GetInt("EquippedWeaponIndex", -100), 1);

  // The player's weapon manager gone before the reward: nothing equipped, nothing breaks.
  WalkTo({0, 0, 0});
  ads->ReadyMediation();
  WatchButton()->Click();
  world->Destroy(Find("/Player"));
  world->Step(test::kFrame);
  ASSERT_TRUE(PayReward());
  // The pickup is consumed and the offer withdrawn even though there is no player left to equip.
  EXPECT_FALSE(Find("/PickupA")->ActiveSelf());
  EXPECT_FALSE(WatchShown());
}

}  // namespace
