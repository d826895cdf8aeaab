// Files from outside in the places of prefs.json, settings.json and scene files: only regular
// files within the size limit are read. A FIFO (which would block the open for ever), a device
// such as /dev/zero (which never ends), a directory or an oversized file is refused at once with
// a line naming the file, and the game goes on with its defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>  // mkfifo
#include <unistd.h>    // truncate

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/OutsideData.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Settings.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using eng::LogCapture;

struct Special {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* problem;  // what the line says of it
};

const Special kSpecials[] = {
    {.name = "a FIFO", .make = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     .problem = "not a regular file"},
    {.name = "/dev/zero", .make = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
     .problem = "not a regular file"},
    {.name = "a directory", .make = [](const fs::path& p) { fs::create_directory(p); },
     .problem = "a directory, not a file"},
    {.name = "32 MiB", .make =
                           [](const fs::path& p) {
                             std::ofstream{p};
                             ASSERT_EQ(::truncate(p.c_str(), 32 << 20), 0);
                           },
     .problem = "larger than"},
};

TEST(OutsideData, OnlyRegularFilesWithinTheLimitAreRead) {
  for (const Special& special : kSpecials) {
    SCOPED_TRACE(special.name);
    {
      SCOPED_TRACE("prefs.json");
      test::TempDir dir;
      special.make(dir.Path() / "prefs.json");
      LogCapture log;
      eng::Prefs prefs(dir.Path());
      EXPECT_EQ(prefs.LoadedFrom(), eng::PrefsSource::Defaults);
      EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, (dir.Path() / "prefs.json").string() + " is unreadable (" +
                                                           special.problem));
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "prefs.json"))) << "kept aside, not overwritten";
      prefs.SetInt("Coins", 5);
      EXPECT_TRUE(prefs.Save());
    }
    {
      SCOPED_TRACE("settings.json");
      test::TempDir dir;
      special.make(dir.Path() / "settings.json");
      LogCapture log;
      const eng::services::ServiceSettings s = eng::services::LoadServiceSettings(dir.Path());
      EXPECT_EQ(s.remoteConfigUrl, "");
      EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, (dir.Path() / "settings.json").string() + ": cannot be read (" +
                                                           special.problem));
    }
    {
      SCOPED_TRACE("a scene file");
      test::TempDir data;
      test::TempDir dir;
      special.make(dir.Path() / "Special.json");
      auto world = test::MakeWorld(data.Path());
      LogCapture log;
      EXPECT_FALSE(eng::SceneManager::Of(*world).LoadSceneFile(dir.Path() / "Special.json", "Special"));
      EXPECT_NE(eng::SceneManager::Of(*world).LastError().find("cannot be read (" + std::string(special.problem)), std::string::npos)
          << eng::SceneManager::Of(*world).LastError();
    }
  }
}

TEST(OutsideData, TheLimitIsTheLargestSizeRead) {
  test::TempDir dir;
  const fs::path file = dir.Write("f", std::string(1000, 'x'));
  std::string text, error;
  EXPECT_EQ(eng::ReadRegularFile(file, 1000, text, error), eng::ReadStatus::Ok);
  EXPECT_EQ(text.size(), 1000u);
  EXPECT_EQ(eng::ReadRegularFile(file, 999, text, error), eng::ReadStatus::Failed);
  EXPECT_EQ(error, "larger than 999 bytes");
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(eng::ReadRegularFile(dir.Path() / "none", 10, text, error), eng::ReadStatus::Missing);
  EXPECT_EQ(eng::DescribeBytes(16 << 20), "16 MiB");
}

}  // namespace
