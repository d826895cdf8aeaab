// The executable driven by scripted input: verbs reaching the game, the state snapshot, script
// errors, and a screenshot through SDL's offscreen driver.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A play scene small enough to read: a player, a walker with a character controller, a HUD
// with a clicked button, a tapped button, a hidden one and a filled bar, and a sound that
// starts with the scene.
constexpr const char* kPlayScene = R"({"objects": [
  {"name": "Player", "tag": "Player"},
  {"name": "Walker", "position": [0, 1, 0], "components": [{"type": "CharacterController"}]},
  {"name": "Beeper", "components": [{"type": "AudioSource", "clip": "click", "playOnEnable": true}]},
  {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
    {"name": "Said", "components": [{"type": "UIRect"}, {"type": "Text", "text": "nothing"}]},
    {"name": "Heard", "components": [{"type": "UIRect"}, {"type": "Text", "text": "nothing"}]},
    {"name": "Press", "components": [{"type": "UIRect", "anchoredPosition": [-600, 300]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/Hud/Said", "component": "Text", "op": "SetText", "arg": "clicked"}]}]},
    {"name": "Tap Me", "components": [{"type": "UIRect", "sizeDelta": [200, 100]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/Hud/Heard", "component": "Text", "op": "SetText", "arg": "tapped"}]}]},
    {"name": "Hidden", "active": false, "components": [{"type": "UIRect"}, {"type": "Button",
      "onClick": [{"target": "/Hud/Said", "component": "Text", "op": "SetText", "arg": "wrong"}]}]},
    {"name": "Bar", "components": [{"type": "UIRect"}, {"type": "Image", "imageType": "Filled", "fillAmount": 0.25}]}
  ]}
]})";

// Gives each test two directories: `assets` stays empty unless a test brings its own scene, and
// `work` holds the script, the data directory and the files the run writes.
class ScriptedRun : public ::testing::Test {
 protected:
  // A copy of the shipped assets with `scene` as PlayGround.
  void UseScene(const std::string& sceneText) {
    // The copy has to come first and run once per test: without an overwrite option, fs::copy
    // throws on a file that already exists. The write then replaces the shipped PlayGround.json.
    fs::copy(SKORVA_ASSETS_DIR, assets.Path(), fs::copy_options::recursive);
    assets.Write("scenes/PlayGround.json", sceneText);
  }
  void UseSceneFile(const fs::path& file) {
    std::ifstream in(file);
    UseScene(std::string(std::istreambuf_iterator<char>(in), {}));
  }

  test::ProcessResult Run(const std::string& script, std::vector<std::string> args = {}) {
    work.Write("script.txt", script);
    // Settings already in place are kept, so a test may call Run several times on one data
    // directory.
    if (!fs::exists(work.Path() / "data" / "settings.json")) test::WriteExampleSettings(work.Path() / "data");
    std::vector<std::string> argv = {SKORVA_BINARY,
                                     "--scene",
                                     "PlayGround",
                                     "--input",
                                     (work.Path() / "script.txt").string(),
                                     "--data-dir",
                                     (work.Path() / "data").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    // The scenes directory exists only after UseScene. Without it the variable stays unset and the
    // executable finds its assets by itself.
    if (fs::exists(assets.Path() / "scenes")) env["SKORVA_ASSETS_DIR"] = assets.Path().string();
    return test::RunProcess(argv, env);
  }

  // Uses EXPECT because a gtest ASSERT cannot return from a function that yields a value. A
  // missing file gives a null json, while malformed text makes parse throw and fails the test.
  json ReadJson(const std::string& name) {
    std::ifstream in(work.Path() / name);
    EXPECT_TRUE(in) << name << " was not written";
    return in ? json::parse(in) : json();
  }

  // Returns a pointer into `list`, so the parsed snapshot must outlive it, or null when no entry
  // has the path. Every entry needs a "path" key, since the lookup is on a const json.
  static const json* Entry(const json& list, const std::string& path) {
    for (const json& e : list)
      if (e["path"] == path) return &e;
    return nullptr;
  }

  test::TempDir assets;
  test::TempDir work;
};

TEST_F(ScriptedRun, VerbsReachTheGameAndTheSnapshotShowsThem) {
  UseScene(kPlayScene);
  auto r = Run(R"(# warps, clicks and taps, then two snapshots
0 warp /Player 3 0.5 -2
0 warp /Walker 4 1 4   # through its character controller
0.1 click /Hud/Press
0.1 click "/Hud/Hidden"
0.2 tap 960 540
0.2 axis "Joystick Move Y" 1
0.5 snapshot first.json
1 quit
2 click /Hud/Hidden
)",
               {"--snapshot", (work.Path() / "last.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The hidden button's click only warns, and the run goes on to its snapshots.
  EXPECT_NE(r.err.find("WARNING input line 5: click: /Hud/Hidden is hidden"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("line 10"), std::string::npos) << "a line after quit ran:\n" << r.err;

  json first = ReadJson("first.json");
  // The run advances 60 frames per second of script time: 0.5 s is frame 30, and the quit at 1 s
  // falls on frame 60.
  EXPECT_EQ(first["frame"], 30);
  EXPECT_NEAR(first["time"].get<double>(), 0.5, 1e-3);
  EXPECT_EQ(first["scene"], "PlayGround");
  EXPECT_EQ(first["timeScale"], 1.0);

  const json* player = Entry(first["objects"], "/Player");
  ASSERT_TRUE(player);
  EXPECT_EQ((*player)["tag"], "Player");
  EXPECT_EQ((*player)["active"], true);
  // Nothing moves this plain object after the warp, so its position is compared exactly. The
  // walker's goes through a character controller and gets a tolerance, with its height left
  // unchecked.
  EXPECT_EQ((*player)["position"], json::array({3, 0.5, -2}));
  const json* walker = Entry(first["objects"], "/Walker");
  ASSERT_TRUE(walker);
  EXPECT_NEAR((*walker)["position"][0].get<double>(), 4, 0.05);
  EXPECT_NEAR((*walker)["position"][2].get<double>(), 4, 0.05);
  EXPECT_EQ((*walker)["components"], json::array({"CharacterController"}));
  const json* hidden = Entry(first["objects"], "/Hud/Hidden");
  ASSERT_TRUE(hidden);
  EXPECT_EQ((*hidden)["active"], false);
  EXPECT_EQ((*hidden)["components"], json::array({"UIRect", "Button"}));

  const json& ui = first["ui"];
  // The hidden button's click follows in the same instant and targets the same label, so had it
  // fired, the text would read "wrong".
  EXPECT_EQ((*Entry(ui["labels"], "/Hud/Said"))["text"], "clicked");
  EXPECT_EQ((*Entry(ui["labels"], "/Hud/Heard"))["text"], "tapped");
  const json* hiddenButton = Entry(ui["buttons"], "/Hud/Hidden");
  ASSERT_TRUE(hiddenButton);
  EXPECT_EQ((*hiddenButton)["visible"], false);
  // The two flags are independent: an inactive object makes its button invisible but leaves it
  // interactable.
  EXPECT_EQ((*hiddenButton)["interactable"], true);
  // Only the image of type Filled is listed; the plain images behind the two buttons are not. The
  // comparison below takes the whole entry, so an extra field would fail it too.
  ASSERT_EQ(ui["filledImages"].size(), 1u);
  EXPECT_EQ(ui["filledImages"][0], json({{"path", "/Hud/Bar"}, {"fill", 0.25}}));
  // A scene with a player shows the on-screen controls.
  const json* jump = Entry(ui["buttons"], "/TouchControls/Jump");
  ASSERT_TRUE(jump);
  EXPECT_EQ((*jump)["visible"], true);

  // Sounds count once, in the first snapshot after they start.
  const auto& started = first["audio"]["started"];
  EXPECT_NE(std::find(started.begin(), started.end(), "click"), started.end()) << started;
  EXPECT_EQ(first["audio"]["music"], "PlayGround");

  json last = ReadJson("last.json");
  // This snapshot comes from the --snapshot argument and shows the state at quit. The first
  // snapshot already reported the click sound, so the started list is empty, whereas the music is
  // current state and is repeated.
  EXPECT_EQ(last["frame"], 60);
  EXPECT_EQ(last["audio"]["started"], json::array());
  EXPECT_EQ(last["audio"]["music"], "PlayGround");
}

TEST_F(ScriptedRun, TheSnapshotHoldsOnTheFullerEconomyScene) {
  // The economy scene: a walker road, a base and the HUD. Keys, a visible control button and a
  // tap on one all run without a warning.
  UseSceneFile(fs::path(SKORVA_TEST_FIXTURES) / "Economy.json");
  // Lines that share a time run in file order. W is released before the warp at 0.25, so no held
  // key shifts the player from the exact position checked below, and the snapshot at 0.5 is
  // written before the quit.
  auto r = Run(R"(0 key W down
0 click /TouchControls/Jump
0 tap 1720 210
0.25 key W up
0.25 warp /Player 1 0 1
0.5 snapshot s.json
0.5 quit
)");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  json s = ReadJson("s.json");
  EXPECT_EQ((*Entry(s["objects"], "/Player"))["position"], json::array({1, 0, 1}));
  EXPECT_EQ((*Entry(s["ui"]["labels"], "/Canvas/Coins"))["visible"], true);
  EXPECT_EQ((*Entry(s["ui"]["buttons"], "/Canvas/BuyButton"))["visible"], false);
  for (const json& o : s["objects"]) {
    // The type test comes first because get<std::string>() throws on a value that is not a string.
    EXPECT_TRUE(o["path"].is_string() && o["path"].get<std::string>().front() == '/') << o;
    EXPECT_TRUE(o["active"].is_boolean() && o["tag"].is_string() && o["components"].is_array()) << o;
    EXPECT_EQ(o["position"].size(), 3u) << o;
  }
}

// The whole script is checked before play begins. In the first case the unknown verb stands after
// a quit at 0 s, where it would never have run, and it is still reported.
TEST_F(ScriptedRun, ABadLineStopsTheRunBeforeItsFirstFrame) {
  struct Case {
    const char* script;
    const char* fragment;
  };
  const Case cases[] = {
      {"0 quit\n# fine\n0.5 jmp\n", "line 3: unknown verb \"jmp\""},
      {"0 axis \"Joystick Move Y\n", "line 1: unterminated quoted name"},
      {"\n\nsoon key W down\n", "line 3: \"soon\" is not a time"},
      {"0 key Hyper down\n", "line 1: unknown key \"Hyper\""},
      {"0 button Jump sideways\n", "line 1: \"sideways\" is neither down nor up"},
      {"0 warp /Player 1 2\n", "line 1: warp takes 4 arguments, not 3"},
      {"0 tap 10 ten\n", "line 1: the position is not two numbers"},
      {"0 quit now\n", "line 1: quit takes 0 arguments, not 1"},
      {"-1 quit\n", "line 1: \"-1\" is not a time"},
      {"2\n", "line 1: a time without a verb"},
  };
  for (const Case& c : cases) {
    auto r = Run(c.script, {"--snapshot", (work.Path() / "never.json").string()});
    EXPECT_FALSE(r.signaled) << c.script;
    EXPECT_EQ(r.exitCode, 2) << c.script;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.script << "\n" << r.err;
    // Two signs that no frame ran: the log lacks its closing "stopped after" message, and the
    // snapshot asked for on the command line was never written.
    EXPECT_EQ(r.err.find("stopped after"), std::string::npos) << "frames ran for:\n" << c.script;
    EXPECT_FALSE(fs::exists(work.Path() / "never.json")) << c.script;
  }
}

// Editors on some systems save UTF-8 with a byte-order mark; the first line still counts.
TEST_F(ScriptedRun, AByteOrderMarkOpeningTheScriptIsSkipped) {
  UseScene(kPlayScene);
  // The literal is split after the mark because a hex escape takes every hex digit that follows,
  // and the 0 of "0.1" would be read as part of \xBF. If the mark were not skipped, the first word
  // would not parse as a time and the run would exit with 2.
  auto r = Run("\xEF\xBB\xBF" "0.1 click /Hud/Press\n0.2 snapshot bom.json\n0.3 quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json snapshot = ReadJson("bom.json");
  const json* said = Entry(snapshot["ui"]["labels"], "/Hud/Said");
  ASSERT_NE(said, nullptr);
  EXPECT_EQ((*said)["text"], "clicked");
}

TEST_F(ScriptedRun, ScreenshotRendersOffscreen) {
  UseSceneFile(fs::path(SKORVA_TEST_FIXTURES) / "Economy.json");
  const fs::path last = work.Path() / "last.png", mid = work.Path() / "mid.png";
  // The script has no quit, so --frames ends the run. At 60 frames per second the scripted picture
  // at 0.2 s is taken around frame 12, inside the 20 allowed. One picture comes from the script
  // verb, the other from the command line.
  auto r = Run("0.2 screenshot " + mid.string() + "\n",
               {"--headless", "--frames", "20", "--screenshot", last.string()});
  // Skips only when the run failed and said it fell back to headless; any other failure still
  // reaches the assertion below.
  if (r.exitCode != 0 && r.err.find("running headless") != std::string::npos)
    GTEST_SKIP() << "no OpenGL context on this machine:\n" << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("rendering offscreen"), std::string::npos) << r.err;
  for (const fs::path& png : {mid, last}) {
    int w = 0, h = 0, channels = 0;
    // The final 3 makes stb deliver three bytes per pixel whatever the file holds, which the i * 3
    // indexing below relies on; `channels` receives the file's own count.
    stbi_uc* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
    ASSERT_TRUE(pixels) << png << " is not a readable PNG";
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The HUD's coin label and the on-screen controls leave their colours on the frame.
    int lit = 0;
    // A pixel counts as lit when its three channels add up to more than 120 of 765. At 1280 x 720
    // the picture has 921600 pixels, so more than 9216 must be lit.
    for (int i = 0; i < w * h; ++i)
      if (pixels[i * 3] + pixels[i * 3 + 1] + pixels[i * 3 + 2] > 120) ++lit;
    stbi_image_free(pixels);
    EXPECT_GT(lit, w * h / 100) << png << " is blank";
  }
}

}  // namespace
