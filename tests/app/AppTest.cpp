// The executable end to end: flags, exit statuses and messages.
#include <gtest/gtest.h>

#include <sys/stat.h>  // mkfifo

#include <filesystem>
#include <functional>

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
  const Case cases[] = {
      {{"--headless", "--frames", "5", "--scene", "Atlantis"}, 2, "no scene named \"Atlantis\""},
      {{"--frames", "many"}, 2, "--frames takes a whole number"},
      {{"--log-level", "loud"}, 2, "--log-level takes"},
      {{"--bogus"}, 2, "unknown argument \"--bogus\""},
      // A bounded headless run goes at full speed: it must end.
      {{"--headless", "--seconds", "inf"}, 2, "--seconds takes a finite number of seconds, not \"inf\""},
      {{"--headless", "--seconds", "nan"}, 2, "--seconds takes a finite number"},
      {{"--help"}, 0, ""},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    auto args = c.args;
    args.push_back("--data-dir");
    args.push_back(dir.Path().string());
    auto r = RunGame(args);
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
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
  fs::copy(SKORVA_ASSETS_DIR, assets.Path(), fs::copy_options::recursive);
  assets.Write(
      "scenes/Loading.json",
      R"({"objects": [{"name": "Managers", "components": [{"type": "CoinManager", "initialCoins": "lots"}]}]})");
  test::TempDir data;
  auto r = RunGame({"--headless", "--frames", "3", "--data-dir", data.Path().string()},
                   {{"SKORVA_ASSETS_DIR", assets.Path().string()}});
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.exitCode, 1);
  const std::string error = "scenes/Loading.json: /Managers: CoinManager.initialCoins: expected an integer";
  const size_t first = r.err.find(error);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(error, first + 1), std::string::npos) << "said once:\n" << r.err;
}

// A script that is not a regular file (a directory would play as an empty script, a FIFO would
// block the start for ever) is refused before the first frame.
TEST(App, AnInputScriptThatIsNotARegularFileIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* problem;
  };
  const Case cases[] = {
      {.name = "a directory", .make = [](const fs::path& p) { fs::create_directory(p); },
       .problem = "a directory, not a file"},
      {.name = "a FIFO", .make = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       .problem = "not a regular file"},
      {.name = "/dev/zero", .make = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       .problem = "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path script = dir.Path() / "script";
    c.make(script);
    auto r = RunGame({"--headless", "--frames", "5", "--input", script.string(), "--data-dir", (dir.Path() / "data").string()});
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("cannot read the input script " + script.string() + " (" + c.problem), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("stopped after"), std::string::npos) << r.err;
  }
}

}  // namespace
