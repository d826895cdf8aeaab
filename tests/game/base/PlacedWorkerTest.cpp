// Placed workers: earning on game time with their two labels, collecting by stepping on the
// slot or touching the worker, selling, unbound copies, and the steal-back cycle (picked up,
// carried into the base, or dropped back by a wave).
#include "engine/anim/Animator.h"
#include "tests/game/base/BaseFixture.h"

namespace {

using basetest::BaseWorld;
using Clips = std::vector<std::string>;

class PlacedWorker : public BaseWorld {};

TEST_F(PlacedWorker, EarnsFiveAtOnceThenFiveEachSecondOfGameTime) {
  Load(1);
  CoinGenerator* w = Place(0);
  EXPECT_EQ(w->StoredCoins(), 5);
  EXPECT_TRUE(Shown("/Base/Slot0/Group"));
  EXPECT_EQ(WorkerLabel(w), "$5");
  Seconds(10.5f);
  EXPECT_EQ(w->StoredCoins(), 55);
  EXPECT_EQ(WorkerLabel(w), "$55");
  EXPECT_EQ(SlotLabel(0), "$55");
  // Paused: nothing; double speed: twice as fast per real second.
  world->time().timeScale = 0;
  Seconds(5);
  EXPECT_EQ(w->StoredCoins(), 55);
  world->time().timeScale = 2;
  Seconds(1.0f);  // the pending tick (due at 11 s of game time) and one more
  EXPECT_EQ(w->StoredCoins(), 65);
  EXPECT_EQ(Balance(), 1000) << "earning stores; only collecting pays";
}

TEST_F(PlacedWorker, SteppingOnTheSlotCollectsAndTheHudShowsTheSavedBalance) {
  Load(2);
  CoinGenerator* w = Place(0);
  Seconds(4.5f);  // 25 stored
  ASSERT_EQ(w->StoredCoins(), 25);
  Sounds();
  StepOnPad(0);
  EXPECT_EQ(Balance(), 1025);
  EXPECT_EQ(heard, (std::vector<int>{1025}));
  EXPECT_EQ(SavedBalance(), 1025);
  EXPECT_EQ(HudCoins(), "$ 1025");
  EXPECT_EQ(WorkerLabel(w), "$0");
  EXPECT_EQ(SlotLabel(0), "$0");
  EXPECT_EQ(Sounds(), (Clips{"coin"}));
  EXPECT_TRUE(Shown("/Canvas/CoinEffect"));
  Seconds(1.55f);
  EXPECT_FALSE(Shown("/Canvas/CoinEffect"));
  EXPECT_EQ(w->StoredCoins(), 10) << "earning goes on from zero";

  // A slot with no worker: the effect still plays, nothing is paid, nothing sounds. Its pad
  // only exists once its group is shown, so show it as a cleared slot leaves it in a scene.
  WalkAway();
  Find("/Base/Slot1/Group")->SetActive(true);
  heard.clear();
  StepOnPad(1);
  EXPECT_TRUE(Shown("/Canvas/CoinEffect"));
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(PlacedWorker, TouchingTheWorkerPaysAtOnceAndOpensItsPanel) {
  Load(1);
  CoinGenerator* w = Place(0);
  Seconds(3.5f);  // 20 stored; the next tick is half a second away
  Sounds();
  WalkToWorker(w);
  EXPECT_EQ(Balance(), 1020);
  EXPECT_EQ(Sounds(), (Clips{"coin"}));
  EXPECT_TRUE(Shown("/Canvas/WorkerPanel"));
  EXPECT_EQ(UIManager::Instance->run->activeWorker.Get(), w);
  EXPECT_TRUE(Shown("/Canvas/CoinEffect"));
  // Out and straight back in: nothing more to pay, no sound.
  Find("/Canvas/StealButton")->SetActive(true);
  WalkAway();
  EXPECT_FALSE(Shown("/Canvas/WorkerPanel"));
  EXPECT_FALSE(Shown("/Canvas/StealButton"));
  EXPECT_FALSE(UIManager::Instance->run->activeWorker);
  WalkToWorker(w);
  EXPECT_EQ(Balance(), 1020);
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(Shown("/Canvas/WorkerPanel"));
}

TEST_F(PlacedWorker, SellPaysTheStoreThenThePriceAsTwoChangesAndFreesTheSlot) {
  Load(1);
  CoinGenerator* w = NewWorker(0);
  w->coinsPerSecond = 37;  // 37 stored at once
  Slot(0)->AssignWorker(&w->object());
  eng::Ref<CoinGenerator> ref = w;
  Sounds();
  w->Sell();
  EXPECT_EQ(heard, (std::vector<int>{1037, 1137}));
  EXPECT_EQ(SavedBalance(), 1137);
  EXPECT_EQ(Sounds(), (Clips{"sold"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(Slot(0)->HasWorker());
  EXPECT_FALSE(Shown("/Base/Slot0/Group"));
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0));
  world->Step(test::kFrame);
  EXPECT_EQ(HudCoins(), "$ 1137");
}

// A worker a stealer took keeps its old slot as mySlot; by the time it is sold the slot may
// hold another worker, which must survive the sale.
TEST_F(PlacedWorker, SellingATakenWorkerLeavesTheWorkerNowInItsOldSlot) {
  Load(1);
  CoinGenerator* a = Place(0);
  Slot(0)->ClearStealSlot();  // the stealer's take
  a->workerType = WorkerType::Enemy;
  eng::Ref<CoinGenerator> b = Place(0);
  Seconds(1.05f);
  ASSERT_EQ(a->StoredCoins(), 10);
  UIManager::Instance->ShowWorkerUI(a);  // the panel was still open on it
  Find("/Canvas/WorkerPanel/Sell")->GetComponent<eng::Button>()->Click();
  EXPECT_EQ(heard, (std::vector<int>{1010, 1110}));
  ASSERT_TRUE(b);
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &b->object());
  EXPECT_TRUE(Shown("/Base/Slot0/Group"));
  Seconds(1.0f);
  EXPECT_EQ(b->StoredCoins(), 15) << "still earning";
}

TEST_F(PlacedWorker, AnUnboundCopyEarnsNothingAndSellsForThePriceAlone) {
  Load(1);
  eng::Ref<CoinGenerator> a = Place(0);
  CoinGenerator* copy = NewWorker(0);  // arrived for a slot taken in the meantime
  Slot(0)->AssignWorker(&copy->object());
  Seconds(3);
  EXPECT_EQ(copy->StoredCoins(), 0);
  EXPECT_EQ(WorkerLabel(copy), "$0");
  Sounds();
  copy->CollectCoins();
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(heard.empty());
  copy->Sell();
  EXPECT_EQ(heard, (std::vector<int>{1100}));
  EXPECT_TRUE(a);
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &a->object());
}

// A copy (Instantiate) of an earning, bound worker takes its settings and labels, never its
// earning: it stores nothing, is bound to no slot and earns nothing until it is bound itself.
// A copy of a reserved slot is free.
TEST_F(PlacedWorker, ACopyOfAnEarningWorkerOrAReservedSlotStartsWithNothing) {
  Load(2);
  CoinGenerator* w = Place(0);
  Seconds(2.5f);  // 15 stored
  Slot(1)->ReserveSlot();
  auto* copy =
      world->Instantiate(w->object(), {-20, 0, -20}, eng::Quat::Identity())->GetComponent<CoinGenerator>();
  auto* freeSlot = world->Instantiate(Slot(1)->object())->GetComponent<BaseSlot>();
  EXPECT_EQ(copy->StoredCoins(), 0);
  EXPECT_EQ(copy->MySlot(), nullptr);
  EXPECT_FALSE(copy->IsStolen());
  EXPECT_EQ(copy->sellPrice, w->sellPrice);
  EXPECT_TRUE(Slot(1)->IsReserved());
  EXPECT_FALSE(freeSlot->IsReserved());
  Seconds(3);
  EXPECT_EQ(copy->StoredCoins(), 0) << "no earning routine came with the copy";
  EXPECT_EQ(w->StoredCoins(), 30);
}

class StealBack : public BaseWorld {
 protected:
  // A worker placed in slot 0, then taken by a stealer and left at its base.
  CoinGenerator* Taken() {
    CoinGenerator* w = Place(0);
    Seconds(1.05f);  // 10 stored
    Slot(0)->ClearStealSlot();
    w->workerType = WorkerType::Enemy;
    w->transform().SetPosition(kStealerBase);
    w->transform().SetEulerAngles({0, 45, 0});
    return w;
  }
  eng::Animator* PlayerAnimator() {
    auto* animator = Player()->AddComponent<eng::Animator>();
    auto controller = std::make_shared<eng::AnimatorController>();
    controller->AddParameter("isPicked", eng::AnimParamType::Bool);
    animator->controller = controller;
    animator->Rebind();
    animator->SetBool("isPicked", true);
    return animator;
  }
  static constexpr eng::Vec3 kStealerBase{20, 0, 20};
};

TEST_F(StealBack, CarriedIntoTheBaseItEarnsAgainFromItsStore) {
  Load(2);
  CoinGenerator* w = Taken();
  int stored = w->StoredCoins();
  eng::Animator* animator = PlayerAnimator();
  BaseSlot* target = BaseSlotManager::Instance->GetFreeSlot();
  ASSERT_EQ(target, Slot(0));
  w->Steal(HeadPoint(), target);
  EXPECT_EQ(w->object().Parent(), &HeadPoint()->object());
  EXPECT_NEAR((w->transform().Position() - HeadPoint()->Position()).Length(), 0, 1e-4f);
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &w->object());
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(1)) << "claimed while carried";
  EXPECT_FALSE(w->GetComponent<eng::Collider>()->IsEnabled());
  Seconds(2);
  EXPECT_EQ(w->StoredCoins(), stored) << "no earning while carried";

  WalkTo(basetest::kBaseArea);
  EXPECT_EQ(w->object().Parent(), nullptr);
  EXPECT_EQ(w->workerType, WorkerType::Normal);
  EXPECT_NEAR((w->transform().Position() - Slot(0)->transform().Position()).Length(), 0, 1e-4f);
  // Posed with the slot's local rotation, not its world one (the base is turned).
  eng::Vec3 euler = w->transform().EulerAngles();
  EXPECT_NEAR(euler.y, 30, 0.01f);
  EXPECT_TRUE(w->GetComponent<eng::Collider>()->IsEnabled());
  EXPECT_FALSE(animator->GetBool("isPicked"));
  EXPECT_TRUE(Shown("/Base/Slot0/Group"));
  EXPECT_EQ(w->StoredCoins(), stored + 5);
  EXPECT_EQ(SlotLabel(0), "$" + std::to_string(stored + 5));
  // Entering the base again changes nothing.
  WalkAway();
  WalkTo(basetest::kBaseArea);
  EXPECT_EQ(w->StoredCoins(), stored + 5);
}

TEST_F(StealBack, AWaveHitDropsItWhereItWasPickedUp) {
  Load(1);
  CoinGenerator* w = Taken();
  eng::Vec3 pickPos = w->transform().Position();
  w->Steal(HeadPoint(), BaseSlotManager::Instance->GetFreeSlot());
  WalkTo({0, 0, 40});
  w->ReturnToOriginalPosition();
  EXPECT_EQ(w->object().Parent(), nullptr);
  EXPECT_NEAR((w->transform().Position() - pickPos).Length(), 0, 1e-4f);
  EXPECT_NEAR(w->transform().EulerAngles().y, 45, 0.01f);
  EXPECT_EQ(w->workerType, WorkerType::Enemy);
  EXPECT_TRUE(w->GetComponent<eng::Collider>()->IsEnabled());
  EXPECT_FALSE(Slot(0)->HasWorker());
  EXPECT_FALSE(Shown("/Base/Slot0/Group"));
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0));
  int stored = w->StoredCoins();
  Seconds(2);
  EXPECT_EQ(w->StoredCoins(), stored) << "not earning";
  // Neither a second wave nor the base area does anything to a worker not being carried.
  w->ReturnToOriginalPosition();
  w->PlaceInBase();
  EXPECT_NEAR((w->transform().Position() - pickPos).Length(), 0, 1e-4f);
  EXPECT_EQ(w->workerType, WorkerType::Enemy);
  EXPECT_FALSE(Slot(0)->HasWorker());
}

TEST_F(StealBack, NoSlotWarnsShowsThePanelForASecondAndLeavesTheWorker) {
  Load(1);
  CoinGenerator* w = Taken();
  Place(0);  // the base is full again
  Sounds();
  w->Steal(HeadPoint(), BaseSlotManager::Instance->GetFreeSlot());
  EXPECT_EQ(Sounds(), (Clips{"warn"}));
  EXPECT_TRUE(Shown("/Canvas/NotFreeSlot"));
  EXPECT_EQ(w->object().Parent(), nullptr);
  EXPECT_NEAR((w->transform().Position() - kStealerBase).Length(), 0, 1e-4f);
  EXPECT_TRUE(w->GetComponent<eng::Collider>()->IsEnabled());
  Seconds(0.5f);
  w->Steal(HeadPoint(), nullptr);  // a second failure does not prolong the first
  Seconds(0.55f);
  EXPECT_FALSE(Shown("/Canvas/NotFreeSlot"));
}

TEST_F(StealBack, WalkingIntoTheBaseEmptyHandedOnlyEndsTheCarryPose) {
  Load(1);
  CoinGenerator* placed = Place(0);
  eng::Animator* animator = PlayerAnimator();
  WalkTo(basetest::kBaseArea);
  EXPECT_FALSE(animator->GetBool("isPicked"));
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &placed->object());
  EXPECT_EQ(placed->workerType, WorkerType::Normal);
}

}  // namespace
