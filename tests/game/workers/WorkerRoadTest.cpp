// The worker road: the staggered initial release, the turn at the mid-point volume, the hidden
// wait at the road's end and the return through the pool, and a bought worker's arrival at the
// base with its replacement.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/economy/CoinGenerator.h"
#include "game/workers/DestinationNotifier.h"
#include "tests/game/workers/WorkerScene.h"

namespace {

using namespace workers_test;

class WorkerRoad : public WorkerSceneTest {};

TEST_F(WorkerRoad, FiveWorkersStartOneAndAHalfSecondsApartThenTheFlagFalls) {
  Load();
  auto walkers = Walkers();
  ASSERT_EQ(walkers.size(), 5u);
  std::vector<double> releases;
  std::vector<bool> flagAtRelease;
  double flagFell = -1;
  int seen = 0;
  double first = Now();
  while (Now() - first < 9.0) {
    for (; seen < 5 && walkers[seen]->ActiveInHierarchy(); ++seen) {
      releases.push_back(Now() - first);
      flagAtRelease.push_back(AIManager::isFirstTimeSpawn);
      // Each starts at the road's start, visible, whatever it was before.
      EXPECT_LT(Flat(Pos(*walkers[seen]), kStart), 0.5f) << "worker " << seen;
      EXPECT_TRUE(Visible(*walkers[seen]));
    }
    if (flagFell < 0 && !AIManager::isFirstTimeSpawn) flagFell = Now() - first;
    Step();
  }
  ASSERT_EQ(releases.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(releases[i], 1.5 * i, 2.5 * test::kFrame) << "release " << i;
    EXPECT_TRUE(flagAtRelease[i]);
  }
  EXPECT_NEAR(flagFell, 7.5, 2.5 * test::kFrame);
}

// The flag lasts for a run, and a run is a World's life: the next World starts with it up
// before anything of its own has run.
TEST_F(WorkerRoad, TheFlagIsUpAgainInTheNextWorld) {
  Load();
  StepSeconds(8);
  ASSERT_FALSE(AIManager::isFirstTimeSpawn);
  world.reset();
  world = test::MakeWorld(dir->Path());
  EXPECT_TRUE(AIManager::isFirstTimeSpawn);
}

TEST_F(WorkerRoad, OnlyTheWorkerThatEntersTheMidVolumeTurnsToTheEnd) {
  Load();
  auto walkers = Walkers();
  eng::Object* first = walkers[0];
  eng::Object* second = walkers[1];
  ASSERT_TRUE(StepUntil([&] { return second->ActiveInHierarchy(); }, 2));
  EXPECT_LT(Flat(Heading(*first), kMid), 0.3f);
  ASSERT_TRUE(StepUntil([&] { return Flat(Heading(*first), kEnd) < 0.3f; }, 6));
  // It turned on entering the volume, before it could stop at the mid point.
  EXPECT_LT(Flat(Pos(*first), kMid), 2.6f);
  EXPECT_GT(Flat(Pos(*first), kMid), 1.0f);
  EXPECT_LT(Flat(Heading(*second), kMid), 0.3f) << "the event names one worker; the others walk on";
  // The turned worker walks past the mid point without stopping there.
  ASSERT_TRUE(StepUntil([&] { return Pos(*first).x > 2.0f; }, 3));
  EXPECT_TRUE(Visible(*first));
}

TEST_F(WorkerRoad, AWorkerAtTheEndIsHiddenForTwoSecondsThenThePoolHeadStartsAgain) {
  Load();
  eng::Object* first = Walkers()[0];
  ASSERT_TRUE(StepUntil([&] { return Hidden(*first); }, 12));
  double arrived = Now();
  EXPECT_LT(Flat(Pos(*first), kEnd), 0.5f);
  EXPECT_TRUE(first->ActiveInHierarchy()) << "despawned, not pooled: the object stays active";
  // Hidden and inert for the whole respawn delay.
  ASSERT_TRUE(StepUntil([&] { return Visible(*first); }, 3));
  EXPECT_NEAR(Now() - arrived, 2.0, 2.5 * test::kFrame);
  // The pool was empty (all five on the road), so its head is this same worker, at the start.
  EXPECT_LT(Flat(Pos(*first), kStart), 0.5f);
  EXPECT_LT(Flat(Heading(*first), kMid), 0.3f);
  EXPECT_EQ(ActiveWalkers(), 5);
}

TEST_F(WorkerRoad, AWorkerThatStopsAtTheMidPointWithoutTheVolumeCountsAsAtTheEnd) {
  SceneOptions o;
  o.notifier = false;
  o.workers = 1;
  Load(o);
  eng::Object* only = Walkers()[0];
  ASSERT_TRUE(StepUntil([&] { return Hidden(*only); }, 8));
  EXPECT_LT(Flat(Pos(*only), kMid), 0.5f);
  ASSERT_TRUE(StepUntil([&] { return Visible(*only); }, 3));
  EXPECT_LT(Flat(Pos(*only), kStart), 0.5f);
}

// After the initial release, a bought worker that reaches the base becomes a placed worker in
// its slot and walks the road again 1.5 s later; during the release it waits in the pool.
TEST_F(WorkerRoad, ABoughtWorkerBecomesAPlacedWorkerAndIsReplacedOnlyAfterTheRelease) {
  for (bool afterRelease : {true, false}) {
    SCOPED_TRACE(afterRelease ? "bought after the initial release" : "bought during it");
    SceneOptions o;
    o.workers = 2;
    o.spawnDelay = afterRelease ? 1.5f : 6.0f;  // the second release, and the flag's fall, come late
    Load(o);
    if (afterRelease) StepUntil([] { return !AIManager::isFirstTimeSpawn; }, 4);
    eng::Object* bought = Walkers()[0];
    Touch(bought);
    PressBuy();
    MovePlayer(kAway);
    ASSERT_EQ(Coins(), 990);
    ASSERT_TRUE(StepUntil([&] { return !bought->ActiveInHierarchy(); }, 8))
        << "pooled on arrival at the base";
    EXPECT_EQ(AIManager::isFirstTimeSpawn, !afterRelease);
    EXPECT_LT(Flat(Pos(*bought), kBase), 0.5f);
    // The placed copy stands in the reserved slot, bound and earning.
    BaseSlot* slot = Slot(0);
    ASSERT_TRUE(slot->HasWorker());
    EXPECT_FALSE(slot->IsReserved());
    EXPECT_LT(Flat(Pos(*slot->currentWorker), Pos(slot->object())), 0.01f);
    EXPECT_NE(slot->currentWorker->GetComponent<CoinGenerator>(), nullptr);
    EXPECT_EQ(bought->GetComponent<WorkerSelectable>()->run->reservedSlot, nullptr);
    double arrived = Now();
    bool back = StepUntil([&] { return bought->ActiveInHierarchy(); }, 2.5);
    if (afterRelease) {
      ASSERT_TRUE(back);
      EXPECT_NEAR(Now() - arrived, 1.5, 2.5 * test::kFrame);
      EXPECT_LT(Flat(Pos(*bought), kStart), 0.5f);
      EXPECT_TRUE(Visible(*bought));
      EXPECT_EQ(ActiveWalkers(), 2) << "the road has its former number of walkers";
    } else {
      EXPECT_FALSE(back) << "no replacement during the initial release";
      // It waits behind the queue's head: the initial loop's second release takes the other one.
      eng::Object* other = Walkers()[1];
      ASSERT_TRUE(StepUntil([&] { return other->ActiveInHierarchy(); }, 6));
      EXPECT_FALSE(bought->ActiveInHierarchy());
    }
  }
}

}  // namespace
