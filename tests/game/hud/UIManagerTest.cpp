// The HUD: the coin counter following the balance, the buy button for a touched walking
// worker, the worker panel's collect and sell buttons, the timed panels and the coin effect.
#include "engine/core/World.h"
#include "game/workers/WorkerSelectable.h"
#include "tests/game/base/BaseFixture.h"

namespace {

using basetest::BaseWorld;

// A walking worker standing off the road, with its buy trigger.
const char* kWalker = R"(
  {"name": "Walker", "tag": "Worker", "layer": "Walker", "position": [10, 0, 30], "components": [
    {"type": "SphereCollider", "isTrigger": true, "radius": 0.8, "center": [0, 0.9, 0]},
    {"type": "StraightLooper"}, {"type": "WorkerSelectable", "price": 10}]})";
const eng::Vec3 kAtWalker{10.3f, 0, 30};

class Hud : public BaseWorld {
 protected:
  eng::Button* ButtonAt(const std::string& path) { return Find(path)->GetComponent<eng::Button>(); }
  void SetBalance(int coins) { CoinManager::Instance->AddCoins(coins - Balance()); }
};

TEST_F(Hud, CoinCounterFollowsTheBalanceWhileEnabled) {
  Load(1);
  EXPECT_EQ(UIManager::Instance.Get(), Find("/Canvas")->GetComponent<UIManager>());
  EXPECT_EQ(HudCoins(), "$ 1000");
  // The scene leaves both context controls shown; the HUD hides them at creation.
  EXPECT_FALSE(Shown("/Canvas/BuyButton"));
  EXPECT_FALSE(Shown("/Canvas/WorkerPanel"));
  CoinManager::Instance->AddCoins(5);
  EXPECT_EQ(HudCoins(), "$ 1005");
  UIManager::Instance->SetEnabled(false);
  CoinManager::Instance->AddCoins(5);
  UIManager::Instance->SetEnabled(true);
  world->Step(test::kFrame);
  EXPECT_EQ(HudCoins(), "$ 1005") << "a change missed while disabled shows at the next change";
  CoinManager::Instance->TrySpendCoins(11);
  EXPECT_EQ(HudCoins(), "$ 999");
}

TEST_F(Hud, BuyButtonFollowsTheTouchedWalkerAndBuysIt) {
  Load(1, 1, kWalker);
  eng::Button* buy = ButtonAt("/Canvas/BuyButton");
  UIManager::Instance->OnBuyButtonPressed();  // nothing remembered: nothing happens
  EXPECT_EQ(Balance(), 1000);

  WalkTo(kAtWalker);
  auto* walker = Find("/Walker")->GetComponent<WorkerSelectable>();
  EXPECT_TRUE(Shown("/Canvas/BuyButton"));
  EXPECT_EQ(UIManager::Instance->run->currentWorker.Get(), walker);
  Sounds();
  ASSERT_TRUE(buy->Click());
  EXPECT_EQ(Balance(), 990);
  EXPECT_EQ(HudCoins(), "$ 990");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"cash"}));
  EXPECT_TRUE(Slot(0)->IsReserved());
  EXPECT_EQ(walker->run->reservedSlot.Get(), Slot(0));
  EXPECT_FALSE(Shown("/Canvas/BuyButton"));
  EXPECT_FALSE(UIManager::Instance->run->currentWorker);

  // Shown and hidden directly, and a remembered worker that is gone is not bought.
  UIManager::Instance->ShowBuyButton(walker);
  EXPECT_TRUE(Shown("/Canvas/BuyButton"));
  UIManager::Instance->HideBuyButton();
  EXPECT_FALSE(Shown("/Canvas/BuyButton"));
  EXPECT_FALSE(UIManager::Instance->run->currentWorker);
  UIManager::Instance->ShowBuyButton(walker);
  world->Destroy(&walker->object());
  buy->Click();
  EXPECT_EQ(Balance(), 990);
}

TEST_F(Hud, FailedPurchasesShowTheirPanelForOneSecond) {
  Load(1, 1, kWalker);
  SetBalance(9);
  WalkTo(kAtWalker);
  ButtonAt("/Canvas/BuyButton")->Click();
  EXPECT_TRUE(Shown("/Canvas/NotEnoughCoins"));
  EXPECT_TRUE(Shown("/Canvas/BuyButton")) << "the player may press again";
  Seconds(1.05f);
  EXPECT_FALSE(Shown("/Canvas/NotEnoughCoins"));

  SetBalance(1000);
  Place(0);  // the base is full
  ButtonAt("/Canvas/BuyButton")->Click();
  EXPECT_TRUE(Shown("/Canvas/NotFreeSlot"));
  EXPECT_FALSE(Shown("/Canvas/NotEnoughCoins"));
  EXPECT_FALSE(Shown("/Canvas/BuyButton"));
  EXPECT_EQ(Balance(), 1000);
  Seconds(1.05f);
  EXPECT_FALSE(Shown("/Canvas/NotFreeSlot"));
}

TEST_F(Hud, WorkerPanelCollectsAndSells) {
  Load(1);
  CoinGenerator* w = Place(0);
  Seconds(2.5f);  // 15 stored
  eng::Ref<CoinGenerator> ref = w;
  UIManager::Instance->ShowWorkerUI(w);
  EXPECT_TRUE(Shown("/Canvas/WorkerPanel"));

  ASSERT_TRUE(ButtonAt("/Canvas/WorkerPanel/Collect")->Click());
  EXPECT_EQ(Balance(), 1015);
  EXPECT_TRUE(Shown("/Canvas/CoinEffect"));
  EXPECT_TRUE(Shown("/Canvas/WorkerPanel")) << "collect leaves the panel open";

  Seconds(1.0f);  // 5 more stored
  heard.clear();
  ASSERT_TRUE(ButtonAt("/Canvas/WorkerPanel/Sell")->Click());
  EXPECT_EQ(heard, (std::vector<int>{1020, 1120}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(Shown("/Canvas/WorkerPanel"));
  EXPECT_FALSE(UIManager::Instance->run->activeWorker);
  EXPECT_FALSE(Slot(0)->HasWorker());

  // With no worker remembered the buttons still play the effect, and sell still closes.
  Seconds(1.6f);
  ASSERT_FALSE(Shown("/Canvas/CoinEffect"));
  UIManager::Instance->ShowWorkerUI(nullptr);
  heard.clear();
  ButtonAt("/Canvas/WorkerPanel/Collect")->Click();
  EXPECT_TRUE(Shown("/Canvas/CoinEffect"));
  ButtonAt("/Canvas/WorkerPanel/Sell")->Click();
  EXPECT_FALSE(Shown("/Canvas/WorkerPanel"));
  EXPECT_TRUE(heard.empty());
}

TEST_F(Hud, CoinEffectRunsEndOnTheirOwnAndDieWithTheirOwner) {
  Load(1);
  UIManager* hud = UIManager::Instance.Get();
  hud->StartRoutine(hud->startCoins());
  Seconds(1.0f);
  eng::Object* other = world->CreateObject("Other");
  auto* owner = other->AddComponent<BaseSlotTrigger>();
  owner->StartRoutine(hud->startCoins());
  Seconds(0.55f);
  EXPECT_FALSE(Shown("/Canvas/CoinEffect")) << "the first run hides it under the second";
  // A run whose owner goes during the wait leaves the effect shown.
  owner->StartRoutine(hud->startCoins());
  world->Destroy(other);
  Seconds(2);
  EXPECT_TRUE(Shown("/Canvas/CoinEffect"));
}

}  // namespace
