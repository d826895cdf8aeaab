// The shipped main menu: the balance and its video, the bar before the mode panel, play
// presses during a bar, the exit confirmation and the three links.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/Ads_Manager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/ui/Text.h"
#include "tests/game/screens/MenuScene.h"

namespace {

// Presses the shipped menu's own buttons by path and checks the result in what the player meets:
// panels shown, coin text, sounds started, scene loaded, quit requested or link opened. The base
// fixture has already loaded "Loading" and then "MainMenu", so the managers kept from the first
// scene are there. Time moves only when a test steps the world, so a bar stays where it is between
// steps.
class MainMenu : public menutest::Menu {
 protected:
  std::string Balance() { return Find("/Canvas/CoinBar/Coins")->GetComponent<eng::Text>()->GetText(); }
  // Counts since the world was made, so tests compare with a count taken before the press.
  size_t Clicks() {
    const auto& s = eng::AudioSystem::Of(*world).StartedSounds();
    return static_cast<size_t>(std::count(s.begin(), s.end(), "click"));
  }
  // Through the skin screen and the accessory screen to the customisation panel's next button.
  void ToCustomisation() {
    ASSERT_TRUE(Click("/Canvas/MainPanel/Play"));
    ASSERT_TRUE(Click("/Canvas/CharacterSelection/Select"));
    // Select starts a bar of its own; the customisation panel is checked only after it has run
    // out.
    PastTheBar();
    ASSERT_TRUE(Shown("/Canvas/Customisation/Next")) << "accessory 0 is free";
  }
};

TEST_F(MainMenu, TheBalanceIsAPlainNumberAndAnEarnedVideoAddsThreeHundred) {
  EXPECT_EQ(Balance(), "1000");
  ads->ReadyMediation();
  size_t clicks = Clicks();
  ASSERT_TRUE(Click("/Canvas/CoinBar/Video"));
  EXPECT_EQ(Clicks(), clicks) << "no click at the press";
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Balance(), "1300");
  // A second store opened on the same directory shows what was written to disk, not just the
  // balance held in memory.
  EXPECT_EQ(eng::Prefs(dir.Path()).GetInt("PlayerCoins", -1), 1300) << "saved";
  EXPECT_EQ(Clicks(), clicks + 1) << "the grant clicks";
}

TEST_F(MainMenu, TheModePanelOpensOnlyAfterAFullBar) {
  ToCustomisation();
  ASSERT_TRUE(Click("/Canvas/Customisation/Next"));
  world->StepSeconds(4.9f, test::kFrame);
  EXPECT_FALSE(Shown("/Canvas/ModeSelection"));
  EXPECT_TRUE(Shown("/Canvas/Customisation"));
  // 4.9 s + 0.2 s = 5.1 s, so the two checks bracket the end of the 5 s bar.
  world->StepSeconds(0.2f, test::kFrame);
  EXPECT_TRUE(Shown("/Canvas/ModeSelection"));
  EXPECT_FALSE(Shown("/Canvas/Customisation"));
  // Back, and forward again.
  ASSERT_TRUE(Click("/Canvas/ModeSelection/Back"));
  EXPECT_TRUE(Shown("/Canvas/Customisation"));
  ASSERT_TRUE(Click("/Canvas/Customisation/Back"));
  EXPECT_TRUE(Shown("/Canvas/MainPanel"));
}

TEST_F(MainMenu, ASecondPlayPressDuringTheBarOnlyClicks) {
  // Opened directly, without the walk through the earlier panels and their bars.
  Find("/Canvas/ModeSelection")->SetActive(true);
  ASSERT_TRUE(Click("/Canvas/ModeSelection/PlayGround"));
  world->StepSeconds(1, test::kFrame);
  size_t clicks = Clicks();
  ASSERT_TRUE(Click("/Canvas/ModeSelection/GamePlay2"));
  EXPECT_EQ(Clicks(), clicks + 1);
  // 1 s + 4.3 s = 5.3 s: the first bar is over, while one restarted by the second press would run
  // until 6 s.
  world->StepSeconds(4.3f, test::kFrame);
  EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "PlayGround");
}

TEST_F(MainMenu, ExitAsksFirstAndYesQuits) {
  eng::Device& device = eng::Device::Of(*world);
  ASSERT_TRUE(Click("/Canvas/MainPanel/Exit"));
  ASSERT_TRUE(Shown("/Canvas/ExitPanel"));
  ASSERT_TRUE(Click("/Canvas/ExitPanel/Box/No"));
  EXPECT_FALSE(Shown("/Canvas/ExitPanel"));
  EXPECT_FALSE(device.QuitRequested());
  ASSERT_TRUE(Click("/Canvas/MainPanel/Exit"));
  ASSERT_TRUE(Click("/Canvas/ExitPanel/Box/Yes"));
  EXPECT_TRUE(device.QuitRequested());
}

TEST_F(MainMenu, LinksOpenOnlyWhatTheDeviceAcceptsAndAnEmptyOneWarnsOnce) {
  std::vector<std::string> opened;
  // The fake opener accepts every address and records it, so a link missing from the list was
  // stopped before reaching it.
  eng::Device::Of(*world).SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Ads_Manager* manager = Ads_Manager::instance.Get();
  ASSERT_TRUE(manager);
  // The pointer lets each row write the manager's live field just before its press; a null warning
  // means none may be logged.
  struct Case {
    std::string* link;
    const char* button;
    std::string value;
    bool opens;
    const char* warning;
  };
  const Case cases[] = {
      {&manager->privacyLink, "/Canvas/MainPanel/Privacy", "", false, "privacyLink is empty"},
      {&manager->moreGamesLink, "/Canvas/MainPanel/MoreGames", "https://example.org/games", true, nullptr},
      {&manager->rateUsLink, "/Canvas/MainPanel/RateUs", "file:///etc/passwd", false, "refused"},
      {&manager->rateUsLink, "/Canvas/MainPanel/RateUs", "https://example.org/rate?a=1;b", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button + std::string(" ") + c.value);
    *c.link = c.value;
    opened.clear();
    // A fresh capture for each row keeps an earlier row's warning out of the count.
    eng::LogCapture logs;
    ASSERT_TRUE(Click(c.button));
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.value} : std::vector<std::string>{});
    EXPECT_EQ(logs.Count(eng::LogLevel::Warning), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, c.warning));
    }
  }
}

}  // namespace
