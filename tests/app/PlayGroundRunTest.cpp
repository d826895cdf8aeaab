// The shipped game end to end: the real executable on the shipped scenes, headless and
// offscreen, driven by scripted input.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Process.h"
#include "tests/support/SnapshotJson.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The binary goes in front of the caller's arguments, so tests list only flags. Empty display
// variables keep a run from opening a window on the machine's desktop.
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
  // Both runs use this directory; it is the only thing that carries the balance from the first to
  // the second.
  const std::string data = (work.Path() / "data").string();
  test::WriteExampleSettings(data);
  auto r =
      RunGame({"--scene", "PlayGround", "--input", (work.Path() / "buy.txt").string(), "--data-dir", data});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  json after = ReadJson(work.Path() / "after.json");
  ASSERT_TRUE(after.is_object()) << r.err;
  // Buying alone leaves 1000 - 10 = 990, which fails the check, so at least one coin must have
  // been collected. A balance that was never stored reads as -1 and fails too.
  int stored = eng::Prefs(data).GetInt("PlayerCoins", -1);
  EXPECT_GT(stored, 990) << "the worker's coins were collected on top of 1000 - 10";
  // The label dates from 14.5 s and the stored value from the end of the run at 15 s, so they
  // agree only if the balance stays put in between.
  EXPECT_EQ(LabelText(after, "/Canvas/CoinBar/Coins"), "$ " + std::to_string(stored));
  // This is the run's only snapshot, so its list reaches back over both the purchase at 1.0 s and
  // the collection after 14.0 s.
  std::vector<std::string> sounds = after["audio"]["started"];
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "cash"), sounds.end());
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "coin"), sounds.end());

  // A second run with the same data directory starts from that balance.
  work.Write("look.txt", "0.1 snapshot start.json\n0.2 quit\n");
  // The snapshot comes at 0.1 s, before the script does anything, so the label shows the loaded
  // balance.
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

// An offscreen PNG and the regions of it a test looks at.
class Picture {
 public:
  explicit Picture(const fs::path& png) {
    pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
  }
  ~Picture() { stbi_image_free(pixels); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool Loaded() const { return pixels != nullptr; }
  int Area() const { return w * h; }
  // The pixels of a region (fractions of the image, top-left origin) that pass a test.
  template <typename Pass>
  int Count(float x0, float y0, float x1, float y1, Pass pass) const {
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
        const stbi_uc* p = pixels + 3 * (y * w + x);
        n += pass(p[0], p[1], p[2]);
      }
    return n;
  }

 private:
  stbi_uc* pixels = nullptr;
  int w = 0, h = 0, channels = 0;
};

fs::path SourceRoot() {
  return fs::path(SKORVA_TEST_FIXTURES).parent_path().parent_path();
}

const json* Find(const json& list, const std::string& path) {
  for (const json& e : list)
    if (e["path"] == path) return &e;
  return nullptr;
}

// The three moments scripts/screenshot puts in docs/: the start, the worker panel over a
// placed worker, and a fight, each checked by what lies where on the picture.
TEST(PlayGround, ThreeMomentsShowWhatANewPlayerMeets) {
  test::TempDir work;
  fs::copy_file(SourceRoot() / "scripts" / "playground-moments.txt", work.Path() / "moments.txt");
  const std::string data = (work.Path() / "data").string();
  test::WriteExampleSettings(data);
  auto r = RunGame({"--scene", "PlayGround", "--input", (work.Path() / "moments.txt").string(), "--data-dir", data});
  if (r.exitCode != 0 && r.err.find("OpenGL") != std::string::npos) GTEST_SKIP() << "no GL context: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING input"), std::string::npos) << "every scripted click landed: " << r.err;

  auto green = [](int r, int g, int b) { return g > r + 30 && g > b + 30; };
  auto playerBlue = [](int r, int g, int b) { return b > r + 60 && b > g + 30; };
  auto gold = [](int r, int g, int b) { return r > 200 && g > 160 && b < 120; };
  auto roadGrey = [](int r, int g, int b) { return r > 140 && std::abs(r - g) < 14 && std::abs(g - b) < 16; };
  auto panelBlue = [](int r, int g, int b) { return r < 90 && g < 140 && b > r + 20; };  // dark blue, see-through
  {
    SCOPED_TRACE("start");
    Picture start(work.Path() / "playground-start.png");
    ASSERT_TRUE(start.Loaded());
    EXPECT_GT(start.Count(0.0f, 0.85f, 1.0f, 1.0f, green), start.Area() / 40) << "the ground fills the bottom";
    EXPECT_GT(start.Count(0.4f, 0.55f, 0.56f, 0.75f, playerBlue), start.Area() / 800)
        << "the player stands below the middle";
    EXPECT_LT(start.Count(0.45f, 0.4f, 0.55f, 0.52f, playerBlue), start.Area() / 4000) << "not in the middle";
    EXPECT_GT(start.Count(0.3f, 0.5f, 0.7f, 0.66f, roadGrey), start.Area() / 30) << "the road runs across in front";
    EXPECT_GT(start.Count(0.25f, 0.16f, 0.75f, 0.28f, panelBlue), start.Area() / 40) << "the start message";
    EXPECT_GT(start.Count(0.75f, 0.0f, 1.0f, 0.15f, gold), 50) << "the coin text sits at the top right";
  }
  {
    SCOPED_TRACE("worker panel");
    Picture panel(work.Path() / "playground-worker-panel.png");
    ASSERT_TRUE(panel.Loaded());
    auto collect = [](int r, int g, int b) { return r > 200 && g > 140 && g < 200 && b < 110; };
    auto sell = [](int r, int g, int b) { return r > 180 && g < 110 && b < 110; };
    EXPECT_GT(panel.Count(0.3f, 0.73f, 0.5f, 0.88f, collect), panel.Area() / 80) << "COLLECT at the bottom left";
    EXPECT_GT(panel.Count(0.5f, 0.73f, 0.7f, 0.88f, sell), panel.Area() / 80) << "SELL at the bottom right";
    json snapshot = ReadJson(work.Path() / "worker-panel.json");
    const json* worker = Find(snapshot["objects"], "/PlacedWorker");
    ASSERT_TRUE(worker) << "the bought worker stands in the base";
    EXPECT_TRUE((*Find(snapshot["objects"], "/Canvas/WorkerPanel"))["active"].get<bool>());
  }
  {
    SCOPED_TRACE("fight");
    Picture fight(work.Path() / "playground-fight.png");
    ASSERT_TRUE(fight.Loaded());
    auto guardRed = [](int r, int g, int b) { return r > 120 && g < 70 && b < 70; };
    EXPECT_GT(fight.Count(0.25f, 0.5f, 0.6f, 0.85f, guardRed), fight.Area() / 1000) << "the guard beside the player";
    EXPECT_GT(fight.Count(0.4f, 0.55f, 0.56f, 0.75f, playerBlue), fight.Area() / 800);
    json snapshot = ReadJson(work.Path() / "fight.json");
    std::vector<std::string> sounds = snapshot["audio"]["started"];
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "hit"), sounds.end()) << "a blow landed";
    // A knocked-out enemy lies on the ground: its head is down near the grass.
    bool lying = false;
    for (const char* enemy : {"/StealerA", "/StealerB", "/Guard"})
      if (const json* head = Find(snapshot["objects"], std::string(enemy) + "/Head"))
        lying = lying || (*head)["position"][1].get<float>() < 0.7f;
    EXPECT_TRUE(lying) << "an enemy the bat hit lies down";
  }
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
      // Without a GL context only the offscreen half is passed over; the headless run of the same
      // scene has already been checked.
      if (offscreen && r.exitCode != 0 && r.err.find("OpenGL") != std::string::npos) continue;
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    }
  }
}

// ---- scripted play of the shipped scene ------------------------------------------------------

// The fence's walls stand at +-42; the controller keeps its radius off their inner faces.
constexpr float kInsideFence = 41.8f;

struct Track {
  std::vector<json> snapshots;
  const json* Object(size_t i, const std::string& path) const { return Find(snapshots[i]["objects"], path); }
  eng::Vec3 Position(size_t i, const std::string& path) const {
    const json* o = Object(i, path);
    if (!o) return {1e9f, 1e9f, 1e9f};
    const json& p = (*o)["position"];
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
  }
  bool Visible(size_t i, const std::string& buttonPath) const {
    const json* b = Find(snapshots[i]["ui"]["buttons"], buttonPath);
    return b && (*b)["visible"].get<bool>();
  }
};

// Runs `script` (its own lines) on PlayGround with a snapshot every `every` seconds from
// `from` to `to`, then quits; `speed`, when set, is the stored walking speed.
Track Play(const std::string& script, float from, float to, float every, float speed = 0,
           test::ProcessResult* result = nullptr) {
  test::TempDir work;
  const fs::path data = work.Path() / "data";
  test::WriteExampleSettings(data);
  {
    // The intro of the first run has been seen: play starts behind the player.
    eng::Prefs prefs(data);
    prefs.SetInt("CutscenePlayed", 1);
    if (speed > 0) prefs.SetFloat("PlayerSpeed", speed);
    EXPECT_TRUE(prefs.Save());
  }
  // Lines run in file order, so the snapshots go between the script's lines by time.
  std::vector<std::pair<float, std::string>> lines;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back({std::stof(line), line});
  int count = 0;
  for (float t = from; t <= to + 1e-4f; t = from + every * ++count)
    lines.push_back({t, std::to_string(t) + " snapshot s" + std::to_string(count) + ".json"});
  lines.push_back({to + 0.05f, std::to_string(to + 0.05f) + " quit"});
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [at, line] : lines) text += line + "\n";
  work.Write("play.txt", text);
  auto r = RunGame({"--headless", "--scene", "PlayGround", "--input", (work.Path() / "play.txt").string(),
                    "--data-dir", data.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING input"), std::string::npos) << r.err;
  if (result) *result = r;
  Track track;
  for (int i = 0; i < count; ++i) track.snapshots.push_back(ReadJson(work.Path() / ("s" + std::to_string(i) + ".json")));
  return track;
}

TEST(PlayGroundPlay, WalkingOneWayForAMinuteAtTopSpeedStaysOnTheGroundInsideTheFence) {
  for (const char* axis : {"Joystick Move Y", "Joystick Move X"}) {
    SCOPED_TRACE(axis);
    Track t = Play(std::string("0.5 axis \"") + axis + "\" 1\n", 1, 61, 1, 12);
    ASSERT_EQ(t.snapshots.size(), 61u);
    float travelled = 0;
    for (size_t i = 0; i < t.snapshots.size(); ++i) {
      eng::Vec3 p = t.Position(i, "/Player");
      ASSERT_GT(p.y, -0.05f) << "below the ground after " << i + 1 << " s";
      ASSERT_LE(std::max(std::fabs(p.x), std::fabs(p.z)), kInsideFence) << "past the fence after " << i + 1 << " s";
      if (i) travelled += (t.Position(i, "/Player") - t.Position(i - 1, "/Player")).Length();
    }
    EXPECT_GT(travelled, 20) << "the player did walk";
  }
}

TEST(PlayGroundPlay, TheShopClosesWithItsControlAndLeavesNoPanel) {
  Track t = Play(R"(0.5 warp /Player -15 0.05 3
1.2 click /Canvas/SpeedShop/Close
1.4 axis "Joystick Move Y" -1
3.4 axis "Joystick Move Y" 0
)",
                 1.0, 4.0, 0.3);
  ASSERT_FALSE(t.snapshots.empty());
  EXPECT_TRUE((*t.Object(0, "/Canvas/SpeedShop"))["active"].get<bool>()) << "the pad opened the shop";
  EXPECT_TRUE(t.Visible(0, "/Canvas/SpeedShop/Close"));
  const json& last = t.snapshots.back();
  EXPECT_FALSE((*t.Object(t.snapshots.size() - 1, "/Canvas/SpeedShop"))["active"].get<bool>());
  // Past the start message, only the HUD's standing labels are on the screen: the balance, the
  // speed, the pause, settings and home buttons and the character button.
  const std::vector<std::string> standing = {
      "/Canvas/CoinBar/Coins",        "/Canvas/SpeedBar/SpeedText", "/Canvas/PauseButton/Label",
      "/Canvas/SettingsButton/Label", "/Canvas/HomeButton/Label",   "/Canvas/CharacterButton/Caption"};
  for (const json& label : last["ui"]["labels"]) {
    const std::string path = label["path"];
    if (!label["visible"].get<bool>() || path.rfind("/Canvas", 0) != 0) continue;
    EXPECT_NE(std::find(standing.begin(), standing.end(), path), standing.end()) << path << " still shows";
  }
  EXPECT_GT(eng::Vec3::Distance(t.Position(t.snapshots.size() - 1, "/Player"), {-15, 0, 3}), 2) << "walked off the pad";
}

TEST(PlayGroundPlay, BuyingEverySpeedSlotOnceKeepsThePlayerOnTheMap) {
  test::ProcessResult r;
  Track t = Play(R"(0.5 warp /Player -15 0.05 3
1.0 click /Canvas/SpeedShop/Slot0/Buy
1.2 click /Canvas/SpeedShop/Slot1/Buy
1.4 click /Canvas/SpeedShop/Slot2/Buy
1.6 click /Canvas/SpeedShop/Close
1.8 axis "Joystick Move X" 1
)",
                 2, 22, 1, 0, &r);
  ASSERT_FALSE(t.snapshots.empty());
  // 2 + 1 + 1.5 + 3, shown to the nearest whole number.
  EXPECT_EQ(LabelText(t.snapshots[0], "/Canvas/SpeedBar/SpeedText"), "Speed : 8");
  EXPECT_EQ(LabelText(t.snapshots[0], "/Canvas/CoinBar/Coins"), "$ " + std::to_string(1000 - 50 - 250 - 600));
  for (size_t i = 0; i < t.snapshots.size(); ++i) {
    eng::Vec3 p = t.Position(i, "/Player");
    ASSERT_GT(p.y, -0.05f) << i;
    ASSERT_LE(std::max(std::fabs(p.x), std::fabs(p.z)), kInsideFence) << i;
  }
  EXPECT_NEAR(std::fabs(t.Position(t.snapshots.size() - 1, "/Player").x), kInsideFence - 0.1f, 0.5f)
      << "walked up to the fence and stopped there";
}

// Standing on the road in a walker's way: the buy button stays up for over a second, and a
// press inside that time buys the walker.
TEST(PlayGroundPlay, APlayerOnTheRoadHasOverASecondToBuyAPassingWalker) {
  const std::string stand = "0.5 warp /Player -14 0.05 12\n";
  const float step = 0.05f;
  Track watch = Play(stand, 1, 7, step);
  float shownFrom = -1, shownTo = -1;
  for (size_t i = 0; i < watch.snapshots.size(); ++i) {
    bool shown = watch.Visible(i, "/Canvas/BuyButton");
    float at = 1 + step * i;
    if (shown && shownFrom < 0) shownFrom = at;
    if (shown) shownTo = at;
    if (!shown && shownFrom >= 0) break;
  }
  ASSERT_GE(shownFrom, 0) << "the first walker never offered itself";
  EXPECT_GE(shownTo - shownFrom, 1.0f) << "shown from " << shownFrom << " to " << shownTo;

  const float pressAt = (shownFrom + shownTo) / 2;
  Track buy = Play(stand + std::to_string(pressAt) + " click /Canvas/BuyButton\n", pressAt + 0.1f, pressAt + 0.1f, 1);
  ASSERT_EQ(buy.snapshots.size(), 1u);
  EXPECT_EQ(LabelText(buy.snapshots[0], "/Canvas/CoinBar/Coins"), "$ 990");
  std::vector<std::string> sounds = buy.snapshots[0]["audio"]["started"];
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "cash"), sounds.end());
}

}  // namespace
