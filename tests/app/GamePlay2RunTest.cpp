// The second mode's play scene end to end, played as PlayGround is: a walker bought on the road
// walks into the base and earns, the player collects; the valley's walls hold the player in.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/prefs/Prefs.h"
#include "tests/support/Process.h"
#include "tests/support/SnapshotJson.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

TEST(GamePlay2, BuyAWorkerCollectItsCoinsAndStayInsideTheValley) {
  test::TempDir work;
  // The first walker leaves the road's north end and passes z = 33 at about 2 s; the first
  // slot's pad lies at (-2.4, 9), by the base's road side.
  work.Write("play.txt", R"(1.7 warp /Player -12.9 0.05 33
2.1 click /Canvas/BuyButton
2.3 warp /Player -8 0.05 14
16.0 warp /Player -2.4 0.05 9
16.5 snapshot after.json
16.6 warp /Player -19 0.05 -10
16.7 axis "Joystick Move X" -1
19.0 snapshot wall.json
19.1 quit
)");
  const fs::path data = work.Path() / "data";
  test::WriteExampleSettings(data);
  auto r = test::RunProcess({SKORVA_BINARY, "--scene", "GamePlay2", "--input",
                             (work.Path() / "play.txt").string(), "--data-dir", data.string()},
                            {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 120);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  auto after = test::ReadJson(work.Path() / "after.json");
  ASSERT_TRUE(after.is_object()) << r.err;
  const int stored = eng::Prefs(data).GetInt("PlayerCoins", -1);
  EXPECT_GT(stored, 990) << "the worker's coins were collected on top of 1000 - 10";
  EXPECT_EQ(test::LabelText(after, "/Canvas/CoinBar/Coins"), "$ " + std::to_string(stored));
  const auto wall = test::ReadJson(work.Path() / "wall.json");
  for (const auto& o : wall["objects"]) {
    if (o["path"] == "/Player") {
      EXPECT_GT(o["position"][0].get<float>(), -21) << "the west cliff stops the player";
    }
  }
}

}  // namespace
