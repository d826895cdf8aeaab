// The coin balance: spending, earning, saving, announcing, and the persistent singleton.
#include <gtest/gtest.h>

#include <climits>

#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinManager.h"
#include "game/economy/CoinUI.h"
#include "tests/support/TestWorld.h"

namespace {

// Runs the coin balance in small worlds built from JSON scene text, each with its own temporary
// store, and compares the balance with what listeners heard, what was saved and what the label
// shows. Start() can seed the store, then builds the world, hooks a listener and loads the scene,
// in that order. The event is static and outlives a world, so listeners have to be removed before
// the objects they capture go away.
const char* kCoinScene = R"({"objects": [
  {"name": "Managers", "components": [{"type": "CoinManager"}]},
  {"name": "Canvas", "children": [
    {"name": "Coins", "components": [{"type": "Text", "text": "-"}, {"type": "CoinUI", "coinText": "/Canvas/Coins"}]}
  ]}
]})";

class Coins : public ::testing::Test {
 protected:
  // A negative argument leaves the store as it is, so a second Start() in a test reads what the
  // previous world saved.
  void Start(int storedCoins = -1) {
    world.reset();  // a game holds its data directory: the file is written between runs
    if (storedCoins >= 0) {
      eng::Prefs p(dir.Path());
      p.SetInt("PlayerCoins", storedCoins);
      ASSERT_TRUE(p.Save());
    }
    world = test::MakeWorld(dir.Path());
    // Drops the registration of an earlier Start(); with both in place each change would land in
    // heard twice.
    CoinManager::OnCoinsChanged.Remove(listenerId);
    // Hooked up before the scene loads, because the manager announces its balance at creation and
    // a later listener would miss it.
    listenerId = CoinManager::OnCoinsChanged.Add([this](int v) { heard.push_back(v); });
    ASSERT_TRUE(test::LoadSceneText(*world, kCoinScene));
    world->Step(test::kFrame);
  }
  // The listener captures this, so leaving it in the static event would let a later test push into
  // a destroyed fixture.
  void TearDown() override { CoinManager::OnCoinsChanged.Remove(listenerId); }
  int Stored() { return eng::Prefs(dir.Path()).GetInt("PlayerCoins", -12345); }
  std::string Label() { return world->FindByPath("/Canvas/Coins")->GetComponent<eng::Text>()->GetText(); }

  test::TempDir dir;
  // Declared after dir and therefore destroyed first: the world is gone before its directory is.
  std::unique_ptr<eng::World> world;
  std::vector<int> heard;
  eng::Event<int>::ListenerId listenerId = 0;
};

TEST_F(Coins, FreshStoreStartsAt1000AndWritesNothingUntilAChange) {
  Start();
  EXPECT_EQ(CoinManager::Instance->Coins(), 1000);
  EXPECT_EQ(heard, (std::vector<int>{1000}));  // announced once at creation
  EXPECT_EQ(Label(), "1000");
  EXPECT_FALSE(eng::Prefs(dir.Path()).HasKey("PlayerCoins"));
}

TEST_F(Coins, SpendAndAddTable) {
  struct Case {
    int start;
    const char* op;
    int amount;
    bool result;
    int balance;
    // Also selects the expected stored value: a row that announces nothing must leave the start
    // amount in the store.
    bool announced;
  };
  const Case cases[] = {
      // equal is enough
      {.start = 10, .op = "spend", .amount = 10, .result = true, .balance = 0, .announced = true},
      // short: nothing changes, nothing is said
      {.start = 9, .op = "spend", .amount = 10, .result = false, .balance = 9, .announced = false},
      {.start = 10, .op = "spend", .amount = 0, .result = true, .balance = 10, .announced = true},
      // still saves and announces
      {.start = 10, .op = "add", .amount = 0, .result = true, .balance = 10, .announced = true},
      {.start = 10, .op = "add", .amount = 5, .result = true, .balance = 15, .announced = true},
      // saturates instead of wrapping
      {.start = INT_MAX - 1,
       .op = "add",
       .amount = 10,
       .result = true,
       .balance = INT_MAX,
       .announced = true},
      {.start = INT_MIN + 5,
       .op = "add",
       .amount = -10,
       .result = true,
       .balance = INT_MIN,
       .announced = true},
      // spending a negative amount saturates too
      {.start = 0, .op = "spend", .amount = INT_MIN, .result = true, .balance = INT_MAX, .announced = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.amount) + " from " + std::to_string(c.start));
    test::TempDir caseDir;
    {
      eng::Prefs p(caseDir.Path());
      p.SetInt("PlayerCoins", c.start);
      p.Save();
    }
    auto w = test::MakeWorld(caseDir.Path());
    ASSERT_TRUE(test::LoadSceneText(*w, kCoinScene));
    w->Step(test::kFrame);
    std::vector<int> got;
    // Added after the first frame, so got holds the announcement of the operation alone and not
    // the one made at creation.
    auto id = CoinManager::OnCoinsChanged.Add([&](int v) { got.push_back(v); });
    // Only spending reports a result; the add rows keep this true and list true to match.
    bool result = true;
    if (std::string(c.op) == "spend")
      result = CoinManager::Instance->TrySpendCoins(c.amount);
    else
      CoinManager::Instance->AddCoins(c.amount);
    CoinManager::OnCoinsChanged.Remove(id);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(CoinManager::Instance->Get_Coins(), c.balance);
    EXPECT_EQ(eng::Prefs(caseDir.Path()).GetInt("PlayerCoins", -1), c.announced ? c.balance : c.start);
    EXPECT_EQ(got, c.announced ? std::vector<int>{c.balance} : std::vector<int>{});
    w->Step(test::kFrame);
    EXPECT_EQ(w->FindByPath("/Canvas/Coins")->GetComponent<eng::Text>()->GetText(),
              std::to_string(c.balance));
  }
}

TEST_F(Coins, BalanceSurvivesARestart) {
  Start(250);
  EXPECT_EQ(CoinManager::Instance->Coins(), 250);
  CoinManager::Instance->AddCoins(50);
  world.reset();
  heard.clear();
  // No seed here: the 300 can only come from the 250 + 50 saved by the first world.
  Start();
  EXPECT_EQ(CoinManager::Instance->Coins(), 300);
}

TEST_F(Coins, ASecondManagerInALaterSceneRemovesItselfSilently) {
  Start(40);
  eng::Ref<CoinManager> first = CoinManager::Instance;
  heard.clear();
  // The newcomer brings 5 coins against a balance of 40, so a takeover would show in both the
  // balance and the label.
  const char* later = R"({"objects": [
    {"name": "Managers", "components": [{"type": "CoinManager", "initialCoins": 5}]},
    {"name": "Late", "components": [{"type": "Text"}, {"type": "CoinUI", "coinText": "/Late"}]}
  ]})";
  ASSERT_TRUE(test::LoadSceneText(*world, later, "Later"));
  world->Step(test::kFrame);
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(first);
  EXPECT_EQ(CoinManager::Instance, first);
  EXPECT_EQ(world->FindObjectsOfType<CoinManager>().size(), 1u);
  EXPECT_EQ(CoinManager::Instance->Coins(), 40);
  // A counter created after the creation-time event still shows the balance from its first frame.
  EXPECT_EQ(world->FindByPath("/Late")->GetComponent<eng::Text>()->GetText(), "40");
}

TEST_F(Coins, ADisabledCounterCatchesUpOnlyAtTheNextChange) {
  Start(100);
  auto* ui = world->FindByPath("/Canvas/Coins")->GetComponent<CoinUI>();
  ui->SetEnabled(false);
  CoinManager::Instance->AddCoins(1);
  ui->SetEnabled(true);
  // The label missed the change to 101, and neither enabling nor a frame refreshes it; the next
  // change brings it straight to 102.
  world->Step(test::kFrame);
  EXPECT_EQ(Label(), "100");
  CoinManager::Instance->AddCoins(1);
  EXPECT_EQ(Label(), "102");
}

}  // namespace
