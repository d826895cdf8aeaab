// Speed upgrades: the stored walking speed applied at scene start, the shop's slot texts and
// price steps, the cap, the reset, and scenes that lack the HUD or the speed controller.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinManager.h"
#include "game/hud/UIManager.h"
#include "game/player/ThirdPersonController.h"
#include "game/progression/PlayerSpeedController.h"
#include "game/progression/SpeedUpgradePanel.h"
#include "tests/game/hud/HudScene.h"
#include "tests/support/TestWorld.h"

namespace {

// The player's movement controller is switched off: only its MoveSpeed matters here.
const char* kPlayer = R"(
  {"name": "Player", "tag": "Player", "layer": "Player", "position": [-30, 0, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "ThirdPersonController", "enabled": false}]})";

// Kept as a piece of its own so that Load can leave it out and run the shop with no speed
// controller in the scene.
const char* kSpeedController = R"(
  {"name": "Speed", "components": [
    {"type": "PlayerSpeedController", "controller": "/Player", "speedUpgradePanel": "/Shop"}]})";

// The box covers x from -1 to 1, while the player starts at x = -30, so the shop stays closed
// until OpenShop moves the player in.
const char* kShopZone = R"(
  {"name": "ShopZone", "layer": "Trigger", "position": [0, 0, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2], "center": [0, 1, 0]},
    {"type": "ShopTrigger", "speedUpgrade": "/Shop"}]})";

// Five slots priced 100, 200, ... 500, closed until the player walks into the zone.
std::string ShopPanel() {
  std::string slots, children;
  for (int i = 0; i < 5; ++i) {
    std::string n = std::to_string(i);
    // A comma goes before each entry but the first, which keeps both JSON lists valid.
    if (i) slots += ",", children += ",";
    slots += R"({"speedText": "/Shop/Speed)" + n + R"(", "priceText": "/Shop/Price)" + n + R"(", "price": )" +
             std::to_string(100 * (i + 1)) + "}";
    children += R"({"name": "Speed)" + n + R"(", "components": [{"type": "Text"}]},
                   {"name": "Price)" +
                n + R"(", "components": [{"type": "Text"}]})";
  }
  return R"({"name": "Shop", "active": false, "components": [{"type": "SpeedUpgradePanel", "slots": [)" +
         slots + R"(]}], "children": [)" + children + "]}";
}

// Each test gets a new data directory, and Load may run several times over it, so what one run
// saves is what the next one finds.
class SpeedUpgrades : public ::testing::Test {
 protected:
  // A fresh run of the play scene in the same data directory.
  void Load(bool withHud = true, bool withController = true) {
    // The old world has to go before the new one is made, since a running game holds the data
    // directory.
    world.reset();
    world = test::MakeWorld(dir.Path());
    // The pieces below are bare pointers, so this string must live until the scene text has been
    // joined.
    std::string shop = ShopPanel();
    std::vector<const char*> pieces{hudtest::kManagers, kPlayer, kShopZone, shop.c_str()};
    if (withHud) pieces.push_back(hudtest::kHud);
    if (withController) pieces.push_back(kSpeedController);
    std::string scene = R"({"objects": [)";
    for (size_t i = 0; i < pieces.size(); ++i) scene += (i ? "," : "") + std::string(pieces[i]);
    ASSERT_TRUE(test::LoadSceneText(*world, scene + "]}", "PlayGround"));
    world->Step(test::kFrame);
  }
  eng::Object* Find(const std::string& path) { return world->FindByPath(path); }
  std::string TextOf(const std::string& path) { return Find(path)->GetComponent<eng::Text>()->GetText(); }
  SpeedUpgradePanel* Panel() { return Find("/Shop")->GetComponent<SpeedUpgradePanel>(); }
  float MoveSpeed() { return Find("/Player")->GetComponent<ThirdPersonController>()->MoveSpeed; }
  float Speed() { return PlayerSpeedController::Instance->currentSpeed; }
  // Reads through a Prefs of its own, not the running world's, so it shows what was really saved;
  // -1, which is no valid speed, means the key is missing.
  float SavedSpeed() { return eng::Prefs(dir.Path()).GetFloat("PlayerSpeed", -1); }
  int Balance() { return CoinManager::Instance->Coins(); }
  // Between runs, as a game holds its data directory while it runs.
  void StoreSpeed(float s) {
    world.reset();
    eng::Prefs prefs(dir.Path());
    prefs.SetFloat("PlayerSpeed", s);
    ASSERT_TRUE(prefs.Save());
  }
  // Puts the player at the centre of the zone and leaves it there; the next Load starts it outside
  // again.
  void OpenShop() {
    Find("/Player")->transform().SetPosition({0, 0, 0});
    world->StepFrames(2, test::kFrame);
    ASSERT_TRUE(Find("/Shop")->ActiveSelf());
  }
  // Taken from the component and not from the texts, so it also works while the shop is closed.
  std::vector<int> Prices() {
    std::vector<int> p;
    for (const auto& slot : Panel()->slots) p.push_back(slot.price);
    return p;
  }
  std::vector<std::string> SlotTexts() {
    std::vector<std::string> t;
    for (int i = 0; i < 5; ++i)
      t.push_back(TextOf("/Shop/Speed" + std::to_string(i)) + " | " +
                  TextOf("/Shop/Price" + std::to_string(i)));
    return t;
  }
  std::vector<float> Increases() {
    std::vector<float> v;
    for (const auto& slot : Panel()->slots) v.push_back(slot.speedIncrease);
    return v;
  }

  // Declared before the world so that it is destroyed after it: members go in reverse order.
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(SpeedUpgrades, TheStoredSpeedIsAppliedAndShownAtSceneStart) {
  Load();
  EXPECT_EQ(MoveSpeed(), 2) << "first run: the component's default";
  EXPECT_EQ(TextOf("/Canvas/Speed"), "Speed : 2");
  EXPECT_EQ(PlayerSpeedController::Instance.Get(), Find("/Speed")->GetComponent<PlayerSpeedController>());
  StoreSpeed(7.5f);
  Load();
  EXPECT_EQ(MoveSpeed(), 7.5f);
  // The HUD shows a whole number, 8 for 7.5, while the player keeps the exact speed.
  EXPECT_EQ(TextOf("/Canvas/Speed"), "Speed : 8");
}

// A stored speed that makes no sense (a damaged or edited file) would freeze or fling the
// player and be saved again; the component's own speed is used, with one warning naming the key.
TEST_F(SpeedUpgrades, AStoredSpeedOutOfRangeIsRefusedWithOneWarning) {
  // NaN is a case of its own because every ordered comparison with it is false, so a test for
  // "below 0 or above 200" alone would let it pass. 200.5 lies just past the cap.
  const float cases[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(), 3e38f, -1.0f, 200.5f};
  for (float stored : cases) {
    SCOPED_TRACE(stored);
    StoreSpeed(stored);
    // Capturing starts before Load because the stored speed is read while the scene starts.
    eng::LogCapture log;
    Load();
    EXPECT_EQ(MoveSpeed(), 2) << "the scene's speed, as on a first run";
    EXPECT_EQ(TextOf("/Canvas/Speed"), "Speed : 2");
    size_t aboutSpeed = 0;
    // Each match adds 1, whatever the level of the line, so a second message about the key would
    // fail the count.
    for (const auto& line : log.Lines()) aboutSpeed += line.text.find("\"PlayerSpeed\"") != std::string::npos;
    EXPECT_EQ(aboutSpeed, 1u);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "\"PlayerSpeed\" holds a value outside 0..200"));
  }
  StoreSpeed(200.0f);  // the cap itself is a speed the upgrades reach
  Load();
  EXPECT_EQ(MoveSpeed(), 200);
}

TEST_F(SpeedUpgrades, TheShopOpensForThePlayerAndPricesEverySlot) {
  Load();
  OpenShop();
  EXPECT_EQ(SlotTexts(), (std::vector<std::string>{"2 - 3 | $ 100", "2 - 52 | $ 200", "2 - 102 | $ 300",
                                                   "2 - 152 | $ 400", "2 - 200 | $ 500"}));
  // The last slot offers 198 because only 200 - 2 is left below the cap.
  EXPECT_EQ(Increases(), (std::vector<float>{1, 50, 100, 150, 198}));

  // Slot 1 costs 200 of the 1000 coins and adds 50 to the speed of 2. One purchase raises the
  // price of every slot, not just the one bought: the first by 50, the others by 100.
  Panel()->BuyUpgrade(1);
  EXPECT_EQ(Balance(), 800);
  EXPECT_EQ(Speed(), 52);
  EXPECT_EQ(SavedSpeed(), 52);
  EXPECT_EQ(MoveSpeed(), 52);
  EXPECT_EQ(TextOf("/Canvas/Speed"), "Speed : 52");
  EXPECT_EQ(Prices(), (std::vector<int>{150, 300, 400, 500, 600}));
  EXPECT_EQ(TextOf("/Shop/Speed0"), "52 - 53");
  EXPECT_EQ(TextOf("/Shop/Price4"), "$ 600");

  // Too few coins: nothing at all.
  CoinManager::Instance->TrySpendCoins(700);
  // 800 - 700 leaves 100 coins, less than the 150 slot 0 now costs.
  Panel()->BuyUpgrade(0);
  EXPECT_EQ(Balance(), 100);
  EXPECT_EQ(Speed(), 52);
  EXPECT_EQ(Prices(), (std::vector<int>{150, 300, 400, 500, 600}));

  // The next run keeps the speed and starts the prices from the scene again.
  Load();
  EXPECT_EQ(MoveSpeed(), 52);
  EXPECT_EQ(Prices(), (std::vector<int>{100, 200, 300, 400, 500}));
}

TEST_F(SpeedUpgrades, NearTheCapASlotSellsWhatIsLeftAtItsFullPrice) {
  StoreSpeed(199.5f);
  Load();
  OpenShop();
  EXPECT_EQ(TextOf("/Shop/Speed1"), "199.5 - 200");
  // From 199.5 only 0.5 is left of the 50 this slot adds at low speed, yet the 200 coins are
  // charged in full. Both numbers are exact in binary, so comparing for equality is sound.
  EXPECT_EQ(Panel()->slots[1].speedIncrease, 0.5f);
  Panel()->BuyUpgrade(1);
  EXPECT_EQ(Balance(), 800);
  EXPECT_EQ(Speed(), 200);
  EXPECT_TRUE(PlayerSpeedController::Instance->IsMaxSpeed());
  EXPECT_EQ(Increases(), (std::vector<float>{0, 0, 0, 0, 0}));
  EXPECT_EQ(TextOf("/Shop/Speed3"), "200 - 200");

  eng::LogCapture log;
  // The 800 coins would cover slot 0 at 150, so it is the cap that stops this purchase; neither
  // coins nor prices move.
  Panel()->BuyUpgrade(0);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "You have max speed"));
  EXPECT_EQ(Balance(), 800);
  EXPECT_EQ(Prices(), (std::vector<int>{150, 300, 400, 500, 600}));
}

TEST_F(SpeedUpgrades, ASlotIndexOutsideTheListIsIgnored) {
  Load();
  OpenShop();
  // One below the first slot, the first index past the last of five, and one far outside.
  for (int index : {-1, 5, 1000}) {
    eng::LogCapture log;
    Panel()->BuyUpgrade(index);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "no upgrade slot " + std::to_string(index)));
  }
  EXPECT_EQ(Balance(), 1000);
  EXPECT_EQ(Speed(), 2);
  EXPECT_EQ(Prices(), (std::vector<int>{100, 200, 300, 400, 500}));
}

TEST_F(SpeedUpgrades, ResetGoesToSixAndToThePricesOfTheLastOpening) {
  Load();
  OpenShop();
  Panel()->BuyUpgrade(0);  // 3; prices 150, 300, 400, 500, 600
  Find("/Shop")->SetActive(false);
  Find("/Shop")->SetActive(true);  // reopened: these prices are the ones a reset returns to
  Panel()->BuyUpgrade(2);          // 103; prices 200, 400, 500, 600, 700
  // The reset goes to 6, not to the 2 of a first run. It also saves the speed, puts back the
  // panel's prices and refreshes the open shop's texts.
  PlayerSpeedController::Instance->ResetSpeed();
  EXPECT_EQ(Speed(), 6);
  EXPECT_EQ(SavedSpeed(), 6);
  EXPECT_EQ(MoveSpeed(), 6);
  EXPECT_EQ(TextOf("/Canvas/Speed"), "Speed : 6");
  EXPECT_EQ(Prices(), (std::vector<int>{150, 300, 400, 500, 600}));
  EXPECT_EQ(SlotTexts()[0], "6 - 7 | $ 150");
}

TEST_F(SpeedUpgrades, WithoutAHudOrASpeedControllerNothingBreaks) {
  Load(/*withHud=*/false);
  OpenShop();
  Panel()->BuyUpgrade(0);
  EXPECT_EQ(Speed(), 3) << "the speed changes without any text";
  EXPECT_EQ(MoveSpeed(), 3);

  // Same data directory as above, but with no controller nothing applies the stored speed, so the
  // player is back at its own 2 below.
  Load(/*withHud=*/true, /*withController=*/false);
  EXPECT_EQ(TextOf("/Canvas/Speed"), "Speed : 0") << "no controller: the HUD shows no speed";
  OpenShop();
  EXPECT_EQ(TextOf("/Shop/Price0"), "$ 100");
  // Read just before the purchase, so the check does not depend on what the first half of the test
  // spent.
  int balance = Balance();
  Panel()->BuyUpgrade(0);
  EXPECT_EQ(Balance(), balance);
  EXPECT_EQ(MoveSpeed(), 2);
}

}  // namespace
