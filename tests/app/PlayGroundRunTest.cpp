// The shipped game end to end: the real executable on the shipped scenes, headless and
// offscreen, driven by scripted input.
#include <gtest/gtest.h>
#include <stb_image.h>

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

test::ProcessResult RunGame(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  args.insert(args.begin(), SKORVA_BINARY);
  env.emplace("DISPLAY", "");
  env.emplace("WAYLAND_DISPLAY", "");
  return test::RunProcess(args, env, 120);
}

using test::LabelText;
using test::ReadJson;

// Buys the first walker on the road, waits for it to stand in the base and steps on its slot.
TEST(PlayGround, BuyAWorkerCollectItsCoinsAndKeepThemForTheNextRun) {
  test::TempDir work;
  work.Write("buy.txt", R"(# the first walker passes x = -26 at 0.8 s
0.8 warp /Player -25.9 0.05 12
1.0 click /Canvas/BuyButton
1.2 warp /Player 6 0.05 7
14.0 warp /Player -9 0.05 -2.4
14.5 snapshot after.json
15 quit
)");
  const std::string data = (work.Path() / "data").string();
  test::WriteExampleSettings(data);
  auto r =
      RunGame({"--scene", "PlayGround", "--input", (work.Path() / "buy.txt").string(), "--data-dir", data});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  json after = ReadJson(work.Path() / "after.json");
  ASSERT_TRUE(after.is_object()) << r.err;
  int stored = eng::Prefs(data).GetInt("PlayerCoins", -1);
  EXPECT_GT(stored, 990) << "the worker's coins were collected on top of 1000 - 10";
  EXPECT_EQ(LabelText(after, "/Canvas/CoinBar/Coins"), "$ " + std::to_string(stored));
  std::vector<std::string> sounds = after["audio"]["started"];
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "cash"), sounds.end());
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "coin"), sounds.end());

  // A second run with the same data directory starts from that balance.
  work.Write("look.txt", "0.1 snapshot start.json\n0.2 quit\n");
  r = RunGame({"--scene", "PlayGround", "--input", (work.Path() / "look.txt").string(), "--data-dir", data});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LabelText(ReadJson(work.Path() / "start.json"), "/Canvas/CoinBar/Coins"),
            "$ " + std::to_string(stored));
}

// Buying a worker spends coins, and every change of the balance is saved at once.
constexpr const char* kBuyAndQuit = R"(0.8 warp /Player -25.9 0.05 12
1.0 click /Canvas/BuyButton
3 quit
)";

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Saves that keep failing (here: the data directory's place is taken by a file) say so once,
// not once per coin change, and the run ends non-zero: its progress is lost.
TEST(PlayGround, SavesThatKeepFailingAreReportedOnceAndTheRunExitsNonZero) {
  test::TempDir work;
  work.Write("buy.txt", kBuyAndQuit);
  work.Write("taken", "a file where the data directory's parent should be");
  const std::string data = (work.Path() / "taken" / "data").string();
  auto r = RunGame({"--scene", "PlayGround", "--input", (work.Path() / "buy.txt").string(), "--data-dir", data});
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(Occurrences(r.err, "ERROR Prefs: save to"), 1u) << r.err;
  EXPECT_NE(r.err.find("preferences could not be saved on quit"), std::string::npos) << r.err;
}

// A second game on a data directory another game holds plays, says so, and saves nothing: the
// first game's saves are never raced.
TEST(PlayGround, ASecondGameOnTheSameDataDirectoryPlaysWithoutSaving) {
  test::TempDir work;
  work.Write("buy.txt", kBuyAndQuit);
  const fs::path data = work.Path() / "data";
  test::WriteExampleSettings(data);
  eng::Prefs first(data);  // the game already running
  first.SetInt("PlayerCoins", 1234);
  ASSERT_TRUE(first.Save());
  const std::string saved = [&] {
    std::ifstream in(data / "prefs.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  auto r = RunGame({"--scene", "PlayGround", "--input", (work.Path() / "buy.txt").string(), "--data-dir", data.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("WARNING another game is using the data directory " + data.string() +
                       "; this one runs without saving"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("progress of this run not saved"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  std::ifstream in(data / "prefs.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), saved);
  EXPECT_FALSE(fs::exists(data / "prefs.json.bak"));
}

TEST(PlayGround, ScreenshotShowsGroundFigureAndCoins) {
  test::TempDir work;
  const fs::path png = work.Path() / "shot.png";
  const fs::path data = work.Path() / "data";
  {
    // The intro of the first run has been seen: the follow camera shows the player.
    eng::Prefs prefs(data);
    prefs.SetInt("CutscenePlayed", 1);
    ASSERT_TRUE(prefs.Save());
  }
  auto r = RunGame({"--headless", "--scene", "PlayGround", "--frames", "60", "--data-dir", data.string(),
                    "--screenshot", png.string()});
  if (r.exitCode != 0 && r.err.find("OpenGL") != std::string::npos)
    GTEST_SKIP() << "no GL context: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
  ASSERT_TRUE(pixels);
  // Counts the pixels of a region (fractions of the image, top-left origin) that pass a test.
  auto count = [&](float x0, float y0, float x1, float y1, auto pass) {
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
        const stbi_uc* p = pixels + 3 * (y * w + x);
        n += pass(p[0], p[1], p[2]);
      }
    return n;
  };
  auto green = [](int r, int g, int b) { return g > r + 30 && g > b + 30; };
  auto blue = [](int r, int g, int b) { return b > r + 40 && b > g; };
  auto gold = [](int r, int g, int b) { return r > 200 && g > 160 && b < 120; };
  const int area = w * h;
  EXPECT_GT(count(0.0f, 0.8f, 1.0f, 1.0f, green), area / 50) << "the ground fills the bottom";
  EXPECT_GT(count(0.4f, 0.45f, 0.6f, 0.8f, blue), area / 400) << "the player's figure stands in the middle";
  EXPECT_GT(count(0.75f, 0.0f, 1.0f, 0.15f, gold), 50) << "the coin text sits at the top right";
  stbi_image_free(pixels);
}

TEST(PlayGround, EveryShippedSceneLoadsHeadlessAndOffscreenWithoutAWarning) {
  for (const char* scene : {"Loading", "MainMenu", "PlayGround", "GamePlay2"}) {
    for (bool offscreen : {false, true}) {
      SCOPED_TRACE(std::string(scene) + (offscreen ? " offscreen" : " headless"));
      test::TempDir work;
      test::WriteExampleSettings(work.Path() / "data");
      std::vector<std::string> args = {
          "--headless", "--scene", scene, "--frames", "5", "--data-dir", (work.Path() / "data").string()};
      if (offscreen) {
        args.push_back("--screenshot");
        args.push_back((work.Path() / "s.png").string());
      }
      auto r = RunGame(args);
      if (offscreen && r.exitCode != 0 && r.err.find("OpenGL") != std::string::npos) continue;
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
