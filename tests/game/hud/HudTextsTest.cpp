// The HUD's texts and timed start message, and the character shop's panel and portraits.
#include "engine/core/World.h"
#include "tests/game/base/BaseFixture.h"

namespace {

using basetest::BaseWorld;

class HudTexts : public BaseWorld {};

TEST_F(HudTexts, SpeedTextRoundsToTheNearestWholeNumberHalvesUp) {
  Load(0);
  // No speed controller in this scene: the HUD leaves the text as the scene wrote it.
  EXPECT_EQ(TextOf("/Canvas/Speed"), "Speed : 0");
  const std::pair<float, const char*> cases[] = {
      {2, "Speed : 2"},     {2.5f, "Speed : 3"},     {6.4f, "Speed : 6"},  {0.5f, "Speed : 1"},
      {3.49f, "Speed : 3"}, {199.5f, "Speed : 200"}, {200, "Speed : 200"},
  };
  for (const auto& [speed, shown] : cases) {
    UIManager::Instance->UpdateSpeedText(speed);
    EXPECT_EQ(TextOf("/Canvas/Speed"), shown) << speed;
  }
}

TEST_F(HudTexts, StartMessageStaysThreeAndAHalfSecondsOfRealTimeEvenWhilePaused) {
  Load(0);  // the first frame has run: the message is up
  EXPECT_TRUE(Shown("/Canvas/StartMsg"));
  world->time().timeScale = 0;
  Seconds(3.4f);
  EXPECT_TRUE(Shown("/Canvas/StartMsg"));
  Seconds(0.15f);
  EXPECT_FALSE(Shown("/Canvas/StartMsg"));
  // Once only: it does not come back.
  world->time().timeScale = 1;
  Seconds(4);
  EXPECT_FALSE(Shown("/Canvas/StartMsg"));
}

TEST_F(HudTexts, CharacterShopPanelAndPortraits) {
  Load(0);
  UIManager* hud = UIManager::Instance.Get();
  hud->OpenPlayerShop();
  EXPECT_TRUE(Shown("/Canvas/PlayerShop"));
  hud->SwitchImage(1);
  EXPECT_FALSE(Shown("/Canvas/PlayerShop/Portrait0"));
  EXPECT_TRUE(Shown("/Canvas/PlayerShop/Portrait1"));
  hud->SwitchImage(0);
  EXPECT_TRUE(Shown("/Canvas/PlayerShop/Portrait0"));
  EXPECT_FALSE(Shown("/Canvas/PlayerShop/Portrait1"));
  hud->SwitchImage(2);  // outside the list: every portrait hidden, nothing else
  EXPECT_FALSE(Shown("/Canvas/PlayerShop/Portrait0"));
  EXPECT_FALSE(Shown("/Canvas/PlayerShop/Portrait1"));
  hud->ClosePlayerShop();
  EXPECT_FALSE(Shown("/Canvas/PlayerShop"));
}

}  // namespace
