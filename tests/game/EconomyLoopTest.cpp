// The game's main road end to end in one scene: a walking worker is bought with coins, walks to
// the base, stands in its slot and earns; stepping on the slot collects, and selling pays the
// stored coins and then the sale price.
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/base/BaseSlot.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/CoinManager.h"
#include "game/workers/AIManager.h"
#include "game/workers/StraightLooper.h"
#include "game/workers/WorkerSelectable.h"
#include "tests/support/TestWorld.h"

namespace {

class EconomyLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    world = test::MakeWorld(dir.Path());
    ASSERT_TRUE(eng::SceneManager::Of(*world).LoadSceneFile(SKORVA_TEST_FIXTURES "/Economy.json", "PlayGround"))
        << eng::SceneManager::Of(*world).LastError();
    player = world->FindByPath("/Player");
    ASSERT_NE(player, nullptr);
  }
  void MovePlayer(eng::Vec3 p) { player->transform().SetPosition(p); }
  bool StepUntil(const std::function<bool()>& done, float seconds, const std::function<void()>& each = {}) {
    for (int i = 0; i < static_cast<int>(seconds / test::kFrame); ++i) {
      if (done()) return true;
      if (each) each();
      world->Step(test::kFrame);
    }
    return done();
  }
  bool Active(const char* path) {
    eng::Object* o = world->FindByPath(path);
    return o && o->ActiveInHierarchy();
  }
  bool Click(const char* path) { return world->FindByPath(path)->GetComponent<eng::Button>()->Click(); }
  std::string Text(const char* path) { return world->FindByPath(path)->GetComponent<eng::Text>()->GetText(); }
  int Stored() { return eng::Prefs(dir.Path()).GetInt("PlayerCoins", -1); }
  BaseSlot* Slot(int i) {
    return world->FindByPath(("/Base/Slot" + std::to_string(i)).c_str())->GetComponent<BaseSlot>();
  }

  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  eng::Object* player = nullptr;
};

TEST_F(EconomyLoop, BuyWalkPlaceEarnCollectSell) {
  // Let the initial release finish, then walk into a worker on the road.
  world->StepSeconds(8);
  ASSERT_FALSE(AIManager::isFirstTimeSpawn);
  eng::Object* walker = nullptr;
  for (auto* w : world->FindObjectsOfType<WorkerSelectable>())
    if (w->object().transform().Position().x < -2) walker = &w->object();  // still well before the mid point
  ASSERT_NE(walker, nullptr);
  eng::Ref<eng::Object> walkerRef(walker);
  ASSERT_TRUE(StepUntil([&] { return Active("/Canvas/BuyButton"); }, 2,
                        [&] { MovePlayer(walkerRef->transform().Position()); }));

  std::vector<int> changes;
  auto id = CoinManager::OnCoinsChanged.Add([&](int v) { changes.push_back(v); });
  ASSERT_TRUE(Click("/Canvas/BuyButton"));
  EXPECT_EQ(CoinManager::Instance->Coins(), 990);
  EXPECT_EQ(Stored(), 990);
  EXPECT_EQ(eng::AudioSystem::Of(*world).StartedSounds().back(), "cash");
  EXPECT_TRUE(Slot(0)->IsReserved());
  EXPECT_FALSE(Active("/Canvas/BuyButton"));
  EXPECT_EQ(Text("/Canvas/Coins"), "$ 990");

  // The worker walks to the base point; a placed worker stands in the reserved slot and earns.
  MovePlayer({30, 0, 30});
  ASSERT_TRUE(StepUntil([&] { return Slot(0)->HasWorker(); }, 20));
  auto* placed = Slot(0)->currentWorker->GetComponent<CoinGenerator>();
  ASSERT_NE(placed, nullptr);
  EXPECT_LT(eng::Vec3::Distance(placed->transform().Position(), Slot(0)->transform().Position()), 0.01f);
  int before = placed->StoredCoins();
  world->StepSeconds(2);
  EXPECT_EQ(placed->StoredCoins(), before + 10);

  // Stepping on the slot's pad moves the stored coins to the balance.
  int stored = placed->StoredCoins();
  changes.clear();
  eng::Vec3 pad = world->FindByPath("/Base/Slot0/Group/Pad")->transform().Position();
  ASSERT_TRUE(StepUntil([&] { return !changes.empty(); }, 1, [&] { MovePlayer(pad); }));
  EXPECT_EQ(changes.front(), 990 + stored);
  EXPECT_EQ(Stored(), 990 + stored);
  EXPECT_EQ(Text("/Canvas/Coins"), "$ " + std::to_string(990 + stored));
  MovePlayer({30, 0, 30});
  world->StepSeconds(1.0f);

  // Touching the worker opens its panel (and pays what it holds); selling pays what it holds,
  // then the sale price, as two changes, and frees the slot.
  ASSERT_TRUE(StepUntil([&] { return Active("/Canvas/WorkerPanel"); }, 2,
                        [&] { MovePlayer(placed->transform().Position()); }));
  world->StepSeconds(1.0f);  // it earns again while the panel is open
  int balance = CoinManager::Instance->Coins();
  int holding = placed->StoredCoins();
  ASSERT_GT(holding, 0);
  changes.clear();
  ASSERT_TRUE(Click("/Canvas/WorkerPanel/Sell"));
  EXPECT_EQ(changes, (std::vector<int>{balance + holding, balance + holding + 100}));
  EXPECT_EQ(Stored(), balance + holding + 100);
  world->Step(test::kFrame);
  EXPECT_FALSE(Slot(0)->HasWorker());
  CoinManager::OnCoinsChanged.Remove(id);
}

TEST_F(EconomyLoop, AFullBaseAndAShortBalanceAreRefused) {
  world->StepSeconds(8);
  // Fill every slot with a reservation: the base is full.
  for (int i = 0; i < 10; ++i) Slot(i)->ReserveSlot();
  eng::Object* walker = nullptr;
  for (auto* w : world->FindObjectsOfType<WorkerSelectable>())
    if (w->object().transform().Position().x < -2) walker = &w->object();
  ASSERT_NE(walker, nullptr);
  eng::Ref<eng::Object> walkerRef(walker);
  auto follow = [&] {
    if (walkerRef) MovePlayer(walkerRef->transform().Position());
  };
  ASSERT_TRUE(StepUntil([&] { return Active("/Canvas/BuyButton"); }, 2, follow));
  ASSERT_TRUE(Click("/Canvas/BuyButton"));
  EXPECT_TRUE(Active("/Canvas/NotFreeSlot"));
  EXPECT_EQ(CoinManager::Instance->Coins(), 1000);
  world->StepSeconds(1.05f);
  EXPECT_FALSE(Active("/Canvas/NotFreeSlot"));

  // With free slots again but a short balance: the other panel, the button stays, nothing reserved.
  for (int i = 0; i < 10; ++i) Slot(i)->ClearSlot();
  ASSERT_TRUE(CoinManager::Instance->TrySpendCoins(995));
  ASSERT_TRUE(StepUntil([&] { return Active("/Canvas/BuyButton"); }, 3,
                        [&] {
                          if (walkerRef)
                            MovePlayer(walkerRef->transform().Position() + eng::Vec3{0, 0, 0.3f});
                        }));
  ASSERT_TRUE(Click("/Canvas/BuyButton"));
  EXPECT_TRUE(Active("/Canvas/NotEnoughCoins"));
  EXPECT_TRUE(Active("/Canvas/BuyButton"));
  EXPECT_EQ(CoinManager::Instance->Coins(), 5);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(Slot(i)->IsReserved()) << i;
  world->StepSeconds(1.05f);
  EXPECT_FALSE(Active("/Canvas/NotEnoughCoins"));
}

}  // namespace
