// The worker purchase as the player meets it: the buy button offered on touch, the outcomes of
// a press (bought, not enough coins, no free slot), the HUD's one current worker, the pooled
// worker put back on the road 9 s of real time after a purchase, and the two guards: no
// purchase of a worker that cannot walk, and no re-release onto a worker or road that is gone.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/game/workers/WorkerScene.h"

namespace {

using namespace workers_test;

class WorkerPurchase : public WorkerSceneTest {};

TEST_F(WorkerPurchase, PressOutcomes) {
  struct Case {
    const char* name;
    int coins;
    bool baseFull;
    bool touch;        // the player stands in the worker's trigger
    int presses;       // in one frame, unless `secondLater`
    bool secondLater;  // the second press comes 0.5 s after the first
    int balance;
    const char* panel;  // shown for 1 s of game time, or nullptr
    bool buttonAfter;
    size_t cash;
    bool bought;
  };
  const Case cases[] = {
      {.name = "exact price",
       .coins = 10,
       .baseFull = false,
       .touch = true,
       .presses = 1,
       .secondLater = false,
       .balance = 0,
       .panel = nullptr,
       .buttonAfter = false,
       .cash = 1,
       .bought = true},
      {.name = "one coin short, pressed twice",
       .coins = 9,
       .baseFull = false,
       .touch = true,
       .presses = 2,
       .secondLater = true,
       .balance = 9,
       .panel = "NotEnoughCoins",
       .buttonAfter = true,
       .cash = 0,
       .bought = false},
      {.name = "base full",
       .coins = 1000,
       .baseFull = true,
       .touch = true,
       .presses = 1,
       .secondLater = false,
       .balance = 1000,
       .panel = "NotFreeSlot",
       .buttonAfter = false,
       .cash = 0,
       .bought = false},
      {.name = "base full and short: only the slot panel",
       .coins = 5,
       .baseFull = true,
       .touch = true,
       .presses = 1,
       .secondLater = false,
       .balance = 5,
       .panel = "NotFreeSlot",
       .buttonAfter = false,
       .cash = 0,
       .bought = false},
      {.name = "two presses in one frame",
       .coins = 100,
       .baseFull = false,
       .touch = true,
       .presses = 2,
       .secondLater = false,
       .balance = 90,
       .panel = nullptr,
       .buttonAfter = false,
       .cash = 1,
       .bought = true},
      {.name = "player not in the trigger",
       .coins = 100,
       .baseFull = false,
       .touch = false,
       .presses = 1,
       .secondLater = false,
       .balance = 100,
       .panel = nullptr,
       .buttonAfter = false,
       .cash = 0,
       .bought = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneOptions o;
    o.coins = c.coins;
    o.slots = 1;
    o.workers = 2;
    o.spawnDelay = 0.5f;
    Load(o);
    if (c.baseFull) Slot(0)->ReserveSlot();
    eng::Object* worker = Walkers()[0];
    auto* selectable = worker->GetComponent<WorkerSelectable>();
    if (c.touch) {
      Touch(worker);
      ASSERT_TRUE(ButtonShown());
    }

    auto press = [&] { c.touch ? PressBuy() : selectable->BuyWorker(); };
    double pressed = Now();
    press();
    if (c.presses == 2 && !c.secondLater) press();
    if (c.presses == 2 && c.secondLater) {
      StepSeconds(0.5f);
      press();
    }
    EXPECT_EQ(Coins(), c.balance);
    EXPECT_EQ(CashSounds(), c.cash);
    EXPECT_EQ(ButtonShown(), c.buttonAfter);
    if (c.buttonAfter) {
      EXPECT_EQ(UIManager::Instance->run->currentWorker, selectable) << "still current";
    }
    EXPECT_EQ(Slot(0)->IsReserved(), c.bought || c.baseFull);
    EXPECT_EQ(selectable->run->reservedSlot == Slot(0), c.bought);
    for (const char* p : {"NotEnoughCoins", "NotFreeSlot"})
      EXPECT_EQ(Panel(p), c.panel && std::string(c.panel) == p) << p;

    // Panels last 1 s from the earliest failure; a later press does not extend them.
    StepSeconds(static_cast<float>(pressed + 0.95 - Now()));
    if (c.panel) {
      EXPECT_TRUE(Panel(c.panel));
    }
    StepSeconds(0.1f);
    EXPECT_FALSE(Panel("NotEnoughCoins"));
    EXPECT_FALSE(Panel("NotFreeSlot"));

    // A bought worker heads for the base; any other walks on along the road.
    EXPECT_LT(Flat(Heading(*worker), c.bought ? kBase : kMid), 0.3f);
  }
}

TEST_F(WorkerPurchase, TheButtonFollowsTheLastWorkerEnteredAndHidesOnAnyExit) {
  SceneOptions o;
  o.workers = 2;
  o.spawnDelay = 0.4f;
  Load(o);
  eng::Object* a = Walkers()[0];
  eng::Object* b = Walkers()[1];
  ASSERT_TRUE(StepUntil([&] { return b->ActiveInHierarchy(); }, 1));
  Step(3);
  auto current = [] { return UIManager::Instance->run->currentWorker.Get(); };
  auto* selA = a->GetComponent<WorkerSelectable>();
  auto* selB = b->GetComponent<WorkerSelectable>();

  MovePlayer(Pos(*a));
  Step();
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(current(), selA);

  ASSERT_LT(Flat(Pos(*a), Pos(*b)), 1.6f) << "the two must be close enough to stand in both";
  MovePlayer(eng::Vec3::Lerp(Pos(*a), Pos(*b), 0.5f));
  Step();
  EXPECT_EQ(current(), selB);

  eng::Vec3 back = (Pos(*b) - Pos(*a)).Normalized();
  MovePlayer(Pos(*b) + back * 0.3f);
  Step();
  EXPECT_FALSE(ButtonShown()) << "leaving A hides the button though the player stands in B";
  EXPECT_EQ(current(), nullptr);
  PressBuy();
  EXPECT_EQ(Coins(), 1000);

  MovePlayer(kAway);
  Step();
  Touch(b);
  EXPECT_TRUE(ButtonShown()) << "entering B again brings it back";
  EXPECT_EQ(current(), selB);
}

// Buying a worker outside the initial release takes the pool's head and puts it back on the
// road 9 s of real time later. To get a worker into the pool then: buy A, let it reach the
// base (which pools it), and buy B before the replacement delay is over.
class ReRelease : public WorkerSceneTest {
 protected:
  eng::Object* HoldAWorker() {
    SceneOptions o;
    o.workers = 2;
    o.spawnDelay = 0.5f;
    Load(o);
    EXPECT_TRUE(StepUntil([] { return !AIManager::isFirstTimeSpawn; }, 2));
    eng::Object* a = Walkers()[0];
    eng::Object* b = Walkers()[1];
    Touch(a);
    PressBuy();
    MovePlayer(kAway);
    EXPECT_TRUE(StepUntil([&] { return !a->ActiveInHierarchy(); }, 6)) << "A pooled at the base";
    Touch(b);
    PressBuy();
    MovePlayer(kAway);
    EXPECT_EQ(Coins(), 980);
    purchaseTime = world->time().unscaledTime();
    return a;
  }
  // Steps until `seconds` of real time after the second purchase.
  void StepToRealTime(double seconds) {
    while (world->time().unscaledTime() < purchaseTime + seconds) Step();
  }
  double purchaseTime = 0;
};

TEST_F(ReRelease, NineRealSecondsLaterThePooledWorkerWalksAgainAlsoWhilePaused) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    eng::Object* held = HoldAWorker();
    if (paused) world->time().timeScale = 0;
    StepToRealTime(8.9);
    EXPECT_FALSE(held->ActiveInHierarchy()) << "held out of the pool, waiting";
    StepToRealTime(9.0 + 2 * test::kFrame);
    ASSERT_TRUE(held->ActiveInHierarchy());
    EXPECT_TRUE(Visible(*held));
    EXPECT_LT(Flat(Pos(*held), kStart), 0.5f);
    EXPECT_LT(Flat(Heading(*held), kMid), 0.3f);
    if (paused) {
      world->time().timeScale = 1;
      Step(30);
      EXPECT_GT(Pos(*held).x, kStart.x + 0.5f) << "walks once the game resumes";
    }
  }
}

TEST_F(ReRelease, DoesNothingWhenTheWorkerOrTheRoadIsGone) {
  for (bool workerGone : {true, false}) {
    SCOPED_TRACE(workerGone ? "worker destroyed" : "road manager removed");
    eng::Object* held = HoldAWorker();
    eng::Ref<eng::Object> heldRef(held);
    eng::LogCapture log;
    // Removing only the component keeps its object, so the call linked to it still fires.
    if (workerGone)
      world->Destroy(held);
    else
      world->Destroy(world->FindObjectOfType<AIManager>());
    StepToRealTime(9.5);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
    if (!workerGone) {
      ASSERT_TRUE(heldRef);
      EXPECT_FALSE(heldRef->ActiveInHierarchy()) << "no manager to release it for";
    }
  }
}

TEST_F(WorkerPurchase, AWorkerThatCannotWalkIsNotSoldAndKeepsTheCoinsAndTheSlot) {
  SceneOptions o;
  o.workers = 1;
  // A walking worker without its navigation component, placed by hand off the road.
  o.extra.push_back(nlohmann::json::parse(R"({
    "name": "Stray", "tag": "Worker", "layer": "Worker", "position": [0, 0, 8],
    "components": [
      {"type": "CapsuleCollider", "isTrigger": true, "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8},
      {"type": "WorkerSelectable", "price": 10}]})"));
  Load(o);
  eng::Object* stray = world->FindByPath("/Stray");
  Touch(stray);
  ASSERT_TRUE(ButtonShown());
  eng::LogCapture log;
  PressBuy();
  EXPECT_EQ(Coins(), 1000);
  EXPECT_EQ(CashSounds(), 0u);
  EXPECT_FALSE(Slot(0)->IsReserved());
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0));
  EXPECT_EQ(stray->GetComponent<WorkerSelectable>()->run->reservedSlot, nullptr);
  EXPECT_FALSE(Panel("NotEnoughCoins"));
  EXPECT_FALSE(Panel("NotFreeSlot"));
  ASSERT_EQ(log.Count(eng::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "Stray"));
}

}  // namespace
