// The executable with the desktop services: the example settings run the shipped game without
// a warning and never show a key; a stand-in rewarded video and the consent form hold the game
// under their overlay, and only a video watched to its end pays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/prefs/Prefs.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class DesktopServicesRun : public ::testing::Test {
 protected:
  // The example settings in the run's data directory, with `changes` merged over them.
  void WriteSettings(const json& changes = json::object()) {
    const fs::path root = fs::path(SKORVA_TEST_FIXTURES).parent_path().parent_path();
    std::ifstream in(root / "docs" / "settings.example.json");
    json settings = json::parse(in, nullptr, false);
    ASSERT_TRUE(settings.is_object()) << "docs/settings.example.json is not a JSON object";
    settings.update(changes);
    work.Write("data/settings.json", settings.dump(2));
  }

  test::ProcessResult Run(const std::string& script) {
    work.Write("script.txt", script);
    return test::RunProcess(
        {SKORVA_BINARY, "--scene", "PlayGround", "--input", (work.Path() / "script.txt").string(),
         "--data-dir", (work.Path() / "data").string()},
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 120);
  }

  json ReadJson(const std::string& name) {
    std::ifstream in(work.Path() / name);
    EXPECT_TRUE(in) << name << " was not written";
    return in ? json::parse(in, nullptr, false) : json();
  }

  static const json* Entry(const json& list, const std::string& path) {
    for (const json& e : list)
      if (e["path"] == path) return &e;
    return nullptr;
  }

  test::TempDir work;
};

TEST_F(DesktopServicesRun, TheExampleSettingsPlayWithoutWarningsAndKeepTheirKeysToThemselves) {
  WriteSettings();
  auto r = Run("6 snapshot end.json\n6 quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("desktop-test-key"), std::string::npos) << "a key reached the log:\n" << r.err;
  json end = ReadJson("end.json");
  const json* overlay = Entry(end["objects"], "/Overlay");
  ASSERT_TRUE(overlay);
  EXPECT_EQ((*overlay)["active"], false);
}

TEST_F(DesktopServicesRun, TheConsentFormHoldsTheGameUntilAccepted) {
  WriteSettings({{"consentShowForm", true}});
  auto r = Run(R"(0.5 snapshot during.json
1 click /Overlay/Accept
1.5 snapshot after.json
1.5 quit
)");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;

  json during = ReadJson("during.json");
  EXPECT_EQ((*Entry(during["objects"], "/Overlay"))["active"], true);
  EXPECT_EQ((*Entry(during["ui"]["labels"], "/Overlay/Title"))["text"], "Your privacy");
  const json* accept = Entry(during["ui"]["buttons"], "/Overlay/Accept");
  ASSERT_TRUE(accept);
  EXPECT_EQ((*accept)["visible"], true);
  EXPECT_EQ((*Entry(during["ui"]["buttons"], "/Overlay/Close"))["visible"], false);
  // The World waits under the form: a handful of frames brought it up, then none ran.
  const int frameDuring = during["frame"];
  EXPECT_LT(frameDuring, 10);

  json after = ReadJson("after.json");
  EXPECT_EQ((*Entry(after["objects"], "/Overlay"))["active"], false);
  EXPECT_NEAR(after["frame"].get<int>(), frameDuring + 30, 2) << "the game did not go on after the accept";
}

TEST_F(DesktopServicesRun, AWatchedVideoPaysAndAClosedOneDoesNot) {
  // The hammer pickup's watch button asks for a video; its reward equips the hammer (index 2).
  struct Case {
    const char* what;
    const char* close;  // a script line, or empty
    int equipped;
  };
  const Case cases[] = {{"watched", "", 2}, {"closed early", "4 click /Overlay/Close\n", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work.Path() / "data");
    WriteSettings();
    auto r =
        Run(std::string("2 warp /Player 15 0.05 3\n2.5 click /Canvas/WatchButton\n3 snapshot during.json\n") +
            c.close + "9 snapshot after.json\n9 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
    json during = ReadJson("during.json");
    EXPECT_EQ((*Entry(during["ui"]["labels"], "/Overlay/Title"))["text"], "Rewarded video");
    EXPECT_EQ((*Entry(during["ui"]["labels"], "/Overlay/Countdown"))["text"], "Reward in 5 s");
    EXPECT_EQ((*Entry(during["ui"]["buttons"], "/Overlay/Close"))["visible"], true);
    json after = ReadJson("after.json");
    EXPECT_EQ((*Entry(after["objects"], "/Overlay"))["active"], false);
    // The World stood still under the video: 9 s of run, of which the video took its share.
    EXPECT_LT(after["frame"].get<int>(), 9 * 60 - 50);
    EXPECT_EQ(eng::Prefs(work.Path() / "data").GetInt("EquippedWeaponIndex", -1), c.equipped) << r.err;
  }
}

}  // namespace
