// The executable end to end: flags, exit statuses and messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// emplace leaves an existing key alone, so a caller that passes its own DISPLAY or WAYLAND_DISPLAY
// keeps it, and the others get empty values.
test::ProcessResult RunGame(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  args.insert(args.begin(), SKORVA_BINARY);
  env.emplace("DISPLAY", "");
  env.emplace("WAYLAND_DISPLAY", "");
  return test::RunProcess(args, env);
}

TEST(App, HeadlessRunStepsFramesAndSaysSo) {
  test::TempDir dir;
  // No --headless is passed: the empty display variables alone must lead to the fallback that the
  // message reports.
  auto r = RunGame({"--frames", "30", "--data-dir", dir.Path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("INFO no display: running headless"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("stopped after 30 frames"), std::string::npos) << r.err;
}

TEST(App, ArgumentErrors) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* fragment;
  };
  // The empty fragment of --help is found at position 0 of whatever text there is, so that row
  // checks only the exit status.
  const Case cases[] = {
      {{"--headless", "--frames", "5", "--scene", "Atlantis"}, 2, "no scene named \"Atlantis\""},
      {{"--frames", "many"}, 2, "--frames takes a whole number"},
      {{"--log-level", "loud"}, 2, "--log-level takes"},
      {{"--bogus"}, 2, "unknown argument \"--bogus\""},
      {{"--help"}, 0, ""},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh data directory, so nothing stored by one run can affect the next.
    test::TempDir dir;
    auto args = c.args;
    args.push_back("--data-dir");
    args.push_back(dir.Path().string());
    auto r = RunGame(args);
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
    // Both streams are searched, so a row does not depend on which one carries its message.
    EXPECT_NE((r.err + r.out).find(c.fragment), std::string::npos) << r.err;
  }
}

TEST(App, NamedSceneLoadsAfterTheFirst) {
  test::TempDir dir;
  auto r =
      RunGame({"--headless", "--frames", "3", "--scene", "PlayGround", "--data-dir", dir.Path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
}

TEST(App, BrokenSceneFileExitsWithAClearMessage) {
  test::TempDir assets;
  // The variable passed below points the run at this directory, so it needs the full set of
  // assets; only Loading.json is then overwritten.
  fs::copy(SKORVA_ASSETS_DIR, assets.Path(), fs::copy_options::recursive);
  assets.Write(
      "scenes/Loading.json",
      R"({"objects": [{"name": "Managers", "components": [{"type": "CoinManager", "initialCoins": "lots"}]}]})");
  test::TempDir data;
  // Without --scene the run begins at Loading, which is how it meets the broken file.
  auto r = RunGame({"--headless", "--frames", "3", "--data-dir", data.Path().string()},
                   {{"SKORVA_ASSETS_DIR", assets.Path().string()}});
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitCode, 1);
  // The message must lead from the file to the object path, the component and the field.
  EXPECT_NE(r.err.find("scenes/Loading.json: /Managers: CoinManager.initialCoins: expected an integer"),
            std::string::npos)
      << r.err;
}

}  // namespace
