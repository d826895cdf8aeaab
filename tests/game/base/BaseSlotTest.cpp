// The base's slots: the free / reserved / occupied states and their operations, which free
// slot is handed out, the forced recovery slot with the seeded random source, slots whose
// worker vanished, and one manager per scene.
#include <map>

#include "tests/game/base/BaseFixture.h"

namespace {

using basetest::BaseWorld;

class Slots : public BaseWorld {};

enum class From { Free, Reserved, Occupied };
enum class Op { Reserve, Assign, WorkerAssign, Clear, ClearSteal };

TEST_F(Slots, StateTable) {
  enum class Holds { None, Old, New };
  // A field a row leaves out keeps its value here: the slot ends free and nothing else changes.
  struct Case {
    From from;
    Op op;
    bool hasWorker = false, reserved = false;
    Holds holds = Holds::None;
    bool oldAlive = true;     // the worker bound before the operation (occupied only)
    bool newEarning = false;  // the object handed to the operation has started earning
    bool groupShown = false;
  };
  const Case cases[] = {
      {.from = From::Free, .op = Op::Reserve, .reserved = true},
      {.from = From::Free,
       .op = Op::Assign,
       .hasWorker = true,
       .holds = Holds::New,
       .newEarning = true,
       .groupShown = true},
      {.from = From::Free, .op = Op::WorkerAssign, .hasWorker = true, .holds = Holds::New},
      {.from = From::Free, .op = Op::Clear},
      {.from = From::Free, .op = Op::ClearSteal},
      {.from = From::Reserved, .op = Op::Reserve, .reserved = true},
      {.from = From::Reserved,
       .op = Op::Assign,
       .hasWorker = true,
       .holds = Holds::New,
       .newEarning = true,
       .groupShown = true},
      {.from = From::Reserved, .op = Op::WorkerAssign, .hasWorker = true, .holds = Holds::New},
      {.from = From::Reserved, .op = Op::Clear},
      {.from = From::Reserved, .op = Op::ClearSteal},
      {.from = From::Occupied, .op = Op::Reserve, .hasWorker = true, .holds = Holds::Old, .groupShown = true},
      // refused
      {.from = From::Occupied, .op = Op::Assign, .hasWorker = true, .holds = Holds::Old, .groupShown = true},
      // no test
      {.from = From::Occupied,
       .op = Op::WorkerAssign,
       .hasWorker = true,
       .holds = Holds::New,
       .groupShown = true},
      {.from = From::Occupied, .op = Op::Clear, .oldAlive = false},
      {.from = From::Occupied, .op = Op::ClearSteal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(int(c.from)) + " op " + std::to_string(int(c.op)));
    Load(1);
    BaseSlot* slot = Slot(0);
    eng::Ref<CoinGenerator> old;
    if (c.from == From::Reserved) slot->ReserveSlot();
    if (c.from == From::Occupied) old = Place(0);
    eng::Ref<CoinGenerator> fresh = NewWorker(0);
    switch (c.op) {
      case Op::Reserve:
        slot->ReserveSlot();
        break;
      case Op::Assign:
        slot->AssignWorker(&fresh->object());
        break;
      case Op::WorkerAssign:
        slot->workerAssign(&fresh->object());
        break;
      case Op::Clear:
        slot->ClearSlot();
        break;
      case Op::ClearSteal:
        slot->ClearStealSlot();
        break;
    }
    EXPECT_EQ(slot->HasWorker(), c.hasWorker);
    EXPECT_EQ(slot->IsReserved(), c.reserved);
    eng::Object* expected = c.holds == Holds::Old   ? &old->object()
                            : c.holds == Holds::New ? &fresh->object()
                                                    : nullptr;
    EXPECT_EQ(slot->currentWorker.Get(), expected);
    if (c.from == From::Occupied) {
      EXPECT_EQ(static_cast<bool>(old), c.oldAlive);
    }
    EXPECT_EQ(fresh->StoredCoins(), c.newEarning ? 5 : 0);
    EXPECT_EQ(Shown("/Base/Slot0/Group"), c.groupShown);
    if (c.from == From::Occupied && c.op == Op::Assign) {
      // The refused worker never earns; the bound one goes on.
      Seconds(2.05f);
      EXPECT_EQ(fresh->StoredCoins(), 0);
      EXPECT_EQ(old->StoredCoins(), 15);
    }
  }
}

TEST_F(Slots, GetFreeSlotTakesTheFirstNeitherOccupiedNorReserved) {
  Load(3);
  Slot(0)->ReserveSlot();
  Place(1);
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(2));
  Slot(2)->ReserveSlot();
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), nullptr);
  Slot(0)->ClearSlot();
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0));
}

TEST_F(Slots, ASceneWithoutSlotsHasNothingToHandOut) {
  Load(0);
  ASSERT_FALSE(BaseSlotManager::Instance);  // no base: no manager either
  const char* bare = R"({"objects": [{"name": "Base", "components": [{"type": "BaseSlotManager"}]}]})";
  ASSERT_TRUE(test::LoadSceneText(*world, bare, "Bare"));
  ASSERT_TRUE(BaseSlotManager::Instance);
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), nullptr);
  EXPECT_EQ(BaseSlotManager::Instance->ForceAssignSlot(), nullptr);
}

TEST_F(Slots, ForceAssignSlotPrefersAFreeSlotAndClearsNothing) {
  Load(3);
  eng::Ref<CoinGenerator> a = Place(0);
  Slot(1)->ReserveSlot();
  EXPECT_EQ(BaseSlotManager::Instance->ForceAssignSlot(), Slot(2));
  EXPECT_TRUE(a);
  EXPECT_TRUE(Slot(0)->HasWorker());
  EXPECT_TRUE(Slot(1)->IsReserved());
}

TEST_F(Slots, ForceAssignSlotEmptiesARandomTakenSlotAndItsCoinsAreLost) {
  std::map<int, int> picked;
  for (uint64_t seed = 1; seed <= 90; ++seed) {
    SCOPED_TRACE(seed);
    Load(3, seed);
    eng::Ref<CoinGenerator> w0 = Place(0);
    Slot(1)->ReserveSlot();
    eng::Ref<CoinGenerator> w2 = Place(2);
    Seconds(1.05f);  // 10 coins stored in each
    Sounds();
    heard.clear();
    BaseSlot* got = BaseSlotManager::Instance->ForceAssignSlot();
    ASSERT_NE(got, nullptr);
    int index = got == Slot(0) ? 0 : got == Slot(1) ? 1 : got == Slot(2) ? 2 : -1;
    ASSERT_NE(index, -1);
    ++picked[index];
    EXPECT_FALSE(got->HasWorker());
    EXPECT_FALSE(got->IsReserved());
    EXPECT_EQ(static_cast<bool>(w0), index != 0);
    EXPECT_EQ(static_cast<bool>(w2), index != 2);
    EXPECT_EQ(Slot(1)->IsReserved(), index != 1);
    EXPECT_FALSE(Shown("/Base/Slot" + std::to_string(index) + "/Group"));
    // Lost, not paid: no balance change, no sound.
    EXPECT_EQ(Balance(), 1000);
    EXPECT_TRUE(heard.empty());
    world->Step(test::kFrame);
    EXPECT_TRUE(Sounds().empty());
  }
  // Uniform over the three taken slots.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(picked[i], 18) << i;
    EXPECT_LE(picked[i], 42) << i;
  }
  // The same seed picks the same slot.
  Load(3, 7);
  for (int i = 0; i < 3; ++i) Place(i);
  BaseSlot* first = BaseSlotManager::Instance->ForceAssignSlot();
  std::string firstName = first->object().name;
  Load(3, 7);
  for (int i = 0; i < 3; ++i) Place(i);
  EXPECT_EQ(BaseSlotManager::Instance->ForceAssignSlot()->object().name, firstName);
}

// A worker object destroyed without ClearSlot (removed by some other path) must not keep its
// slot occupied for the rest of the scene.
TEST_F(Slots, ASlotWhoseWorkerIsGoneIsFreeAgain) {
  Load(2);
  CoinGenerator* a = Place(0);
  Place(1);
  world->Destroy(&a->object());
  world->Step(test::kFrame);
  EXPECT_FALSE(Slot(0)->HasWorker());
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0));
  eng::Ref<CoinGenerator> b = NewWorker(0);
  Slot(0)->AssignWorker(&b->object());
  EXPECT_EQ(Slot(0)->currentWorker.Get(), &b->object());
  EXPECT_EQ(b->StoredCoins(), 5);
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), nullptr);
}

TEST_F(Slots, OneManagerPerSceneWithFreshSlotsAtEveryLoad) {
  Load(2);
  eng::Ref<BaseSlotManager> first = BaseSlotManager::Instance;
  Place(0);
  Slot(1)->ReserveSlot();
  // A second manager in the same scene removes its own object.
  eng::Object* extra = world->CreateObject("ExtraBase");
  extra->AddComponent<BaseSlotManager>();
  EXPECT_TRUE(extra->IsDestroyed());
  EXPECT_EQ(BaseSlotManager::Instance, first);
  world->Step(test::kFrame);
  // Nothing about the base is saved: the next load starts with every slot free.
  std::string base = basetest::BaseObject(2);
  ASSERT_TRUE(test::LoadSceneText(*world, hudtest::Scene({base.c_str()}), "PlayGround"));
  EXPECT_FALSE(first);
  ASSERT_TRUE(BaseSlotManager::Instance);
  EXPECT_EQ(BaseSlotManager::Instance->GetFreeSlot(), Slot(0));
  EXPECT_FALSE(Slot(1)->IsReserved());
}

}  // namespace
