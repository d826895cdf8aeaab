// The screens around play end to end: the real executable from the first scene, driven by
// scripted input through consent, the menu, a skin, an accessory, a mode, PlayGround, the
// pause (Escape) and home again; then a second run on the same data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/prefs/Prefs.h"
#include "tests/support/Process.h"
#include "tests/support/SnapshotJson.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// No --scene is passed, so the run opens on the executable's own first scene. The caller picks the
// data directory, which lets a second call start from what the first one saved.
test::ProcessResult RunGame(const fs::path& script, const fs::path& data) {
  return test::RunProcess({SKORVA_BINARY, "--input", script.string(), "--data-dir", data.string()},
                          {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 180);
}

using test::ReadJson;
// Both helpers give text: Active answers "active" or "inactive", so the checks compare words and
// not booleans.
constexpr auto Active = test::ActiveState;
constexpr auto Label = test::LabelText;

// The script's gaps of over five seconds (6.4 to 11.6, 11.8 to 17.0, 17.1 to 23.0) leave time for
// the loading bar between screens. A click must not come before its screen is up. All snapshots
// are read after the process has ended.
TEST(Screens, FromConsentThroughTheMenuIntoPlayAndHomeAgain) {
  test::TempDir work;
  const fs::path data = work.Path() / "data";
  test::WriteExampleSettings(data);
  work.Write("first.txt", R"(# consent, then the bar to the menu
0.5 snapshot consent.json
0.6 click /Canvas/ConsentPanel/Box/OK
6.0 snapshot menu.json
# PLAY by touch (canvas units); a skin (the second), through the bar to the accessories;
# the top hat bought
6.1 tap 400 660
6.3 click /Canvas/CharacterSelection/Next
6.4 click /Canvas/CharacterSelection/Select
11.6 click /Canvas/Customisation/Accessory2
11.7 click /Canvas/Customisation/Buy
11.8 click /Canvas/Customisation/Next
17.0 snapshot mode.json
17.1 click /Canvas/ModeSelection/PlayGround
23.0 snapshot play.json
23.1 key Escape down
23.2 key Escape up
23.4 snapshot paused.json
23.5 click /Canvas/PausePanel/Box/MainMenu
24.0 snapshot home.json
24.1 quit
)");
  auto r = RunGame(work.Path() / "first.txt", data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A click on a hidden button only warns and leaves the exit code at 0, so this check is what
  // catches a click that came too early.
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;

  json consent = ReadJson(work.Path() / "consent.json");
  ASSERT_TRUE(consent.is_object()) << r.err;
  EXPECT_EQ(consent["scene"], "Loading");
  EXPECT_EQ(Active(consent, "/Canvas/ConsentPanel"), "active");
  EXPECT_EQ(Active(consent, "/Canvas/LoadingScreen"), "inactive");

  json menu = ReadJson(work.Path() / "menu.json");
  EXPECT_EQ(menu["scene"], "MainMenu");
  EXPECT_EQ(Label(menu, "/Canvas/CoinBar/Coins"), "1000");

  json mode = ReadJson(work.Path() / "mode.json");
  EXPECT_EQ(Active(mode, "/Canvas/ModeSelection"), "active");
  // The menu showed 1000, so the skin and the top hat together took 250. The same 750 has to turn
  // up in PlayGround's label and in the stored preferences.
  EXPECT_EQ(Label(mode, "/Canvas/CoinBar/Coins"), "750");

  json play = ReadJson(work.Path() / "play.json");
  EXPECT_EQ(play["scene"], "PlayGround");
  EXPECT_EQ(Active(play, "/Player/Brawler/Head/TopHat"), "active");
  EXPECT_EQ(Active(play, "/Player/Brawler/Head/Cap"), "inactive");
  EXPECT_EQ(Label(play, "/Canvas/CoinBar/Coins"), "$ 750");

  json paused = ReadJson(work.Path() / "paused.json");
  // The script's clock runs on while the game's time stands still: the click at 23.5 still reaches
  // the pause panel.
  EXPECT_EQ(paused["timeScale"], 0);
  EXPECT_EQ(Active(paused, "/Canvas/PausePanel"), "active");
  EXPECT_EQ(Active(paused, "/TouchControls"), "inactive") << "the controls step aside for the pause menu";

  json home = ReadJson(work.Path() / "home.json");
  EXPECT_EQ(home["scene"], "MainMenu");
  // Leaving through the pause panel has to restore the time scale, or the menu would stay frozen
  // at 0.
  EXPECT_EQ(home["timeScale"], 1);

  // Saved on the way out.
  eng::Prefs saved(data);
  // Each default differs from the expected value, so a key that was never saved fails. The skin
  // index counts from zero: the second skin is 1.
  EXPECT_EQ(saved.GetInt("ConsentAd", 0), 1);
  EXPECT_EQ(saved.GetInt("selectedcat", -1), 1);
  EXPECT_EQ(saved.GetInt("SelectedAccessory", -1), 2);
  EXPECT_EQ(saved.GetInt("AccessoryBought_2", 0), 1);
  EXPECT_EQ(saved.GetInt("PlayerCoins", 0), 750);

  // The next run skips the consent panel and reaches the menu after the bar alone.
  work.Write("second.txt", "0.5 snapshot again.json\n5.8 snapshot menu2.json\n5.9 quit\n");
  r = RunGame(work.Path() / "second.txt", data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json again = ReadJson(work.Path() / "again.json");
  // Taken at 0.5 s, as consent.json was in the first run, so the two panels must show exactly the
  // opposite states.
  EXPECT_EQ(Active(again, "/Canvas/ConsentPanel"), "inactive");
  EXPECT_EQ(Active(again, "/Canvas/LoadingScreen"), "active");
  EXPECT_EQ(ReadJson(work.Path() / "menu2.json")["scene"], "MainMenu");
}

}  // namespace
