// Tests for the device layer: which links OpenURL hands to the opener (and that a refused one
// never reaches it), that the started openers are reaped without touching the process's other
// children, reachability as tests and --offline set it, and the memory reading.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "tests/support/TestWorld.h"

extern char** environ;

namespace {

using eng::Device;
using eng::LogCapture;
using eng::LogLevel;
using eng::Reachability;

// This process's children and their states ('Z': finished, not yet reaped), from /proc.
std::map<pid_t, char> Children() {
  std::map<pid_t, char> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (comm) state ppid ...": the name may hold spaces, so read after its last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    pid_t ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
      children[std::stoi(name)] = state;
  }
  return children;
}

struct LinkCase {
  const char* name;
  std::string url;
  bool opens;
};

TEST(DeviceTest, OpenUrlHandsOnlyAbsoluteHttpLinksToTheOpener) {
  const std::vector<LinkCase> cases = {
      {"empty", "", false},
      {"relative path", "privacy.html", false},
      {"rooted path", "/privacy", false},
      {"scheme-relative", "//example.com/privacy", false},
      {"file scheme", "file:///etc/passwd", false},
      {"javascript scheme", "javascript:alert(1)", false},
      {"mailto scheme", "mailto:someone@example.com", false},
      {"scheme without slashes", "http:example.com", false},
      {"no host", "http://", false},
      {"no host, only a path", "https:///path", false},
      {"no host, only a query", "http://?q=1", false},
      {"space", "https://example.com/a b", false},
      {"leading space", " https://example.com", false},
      {"newline", "https://example.com/\nrm -rf", false},
      {"tab", "https://example.com/\tx", false},
      {"NUL", std::string("https://example.com/") + '\0' + "x", false},
      {"DEL", "https://example.com/\x7f", false},
      {"http", "http://example.com", true},
      {"https with path and query", "https://example.com/privacy?lang=en#top", true},
      {"upper-case scheme", "HTTPS://example.com/", true},
      {"shell characters stay data", "https://example.com/?a=1&b=$(id);`x`", true},
  };
  auto world = test::MakeWorld({});
  Device& device = Device::Of(*world);
  std::vector<std::string> opened;
  device.SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });

  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    LogCapture log;
    EXPECT_EQ(Device::IsOpenableUrl(c.url), c.opens);
    EXPECT_EQ(device.OpenURL(c.url), c.opens);
    if (c.opens) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], c.url);  // passed on exactly, as one argument
      EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    } else {
      EXPECT_TRUE(opened.empty());
      EXPECT_TRUE(log.Contains(LogLevel::Warning, "OpenURL: refused"));
      // The warning never carries a raw control character into the log.
      for (const auto& line : log.Lines())
        for (char ch : line.text) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f);
    }
  }
}

TEST(DeviceTest, OpenersAreReapedAndOtherChildrenKeepTheirExitStatus) {
  const std::map<pid_t, char> before = Children();
  // A child of the test's own that has finished but is not reaped yet.
  pid_t own = 0;
  char program[] = "false";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(posix_spawnp(&own, program, nullptr, nullptr, argv, environ), 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, own, &info, WEXITED | WNOWAIT), 0);

  auto world = test::MakeWorld({});
  Device& device = Device::Of(*world);
  device.SetOpenerProgram("true");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(device.OpenURL("https://example.com/" + std::to_string(i)));

  int status = 0;
  ASSERT_EQ(waitpid(own, &status, 0), own);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);

  // Once the openers have finished, the next call reaps them, and the device's end the last.
  auto openers = [&before] {
    std::map<pid_t, char> now = Children();
    for (const auto& [pid, state] : before) now.erase(pid);
    return now;
  };
  auto waitUntilAllFinished = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto finished = [&] {
      for (const auto& [pid, state] : openers())
        if (state != 'Z') return false;
      return true;
    };
    while (!finished() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  waitUntilAllFinished();
  EXPECT_TRUE(device.OpenURL("https://example.com/last"));
  EXPECT_EQ(openers().size(), 1u);
  waitUntilAllFinished();
  world.reset();
  EXPECT_TRUE(openers().empty());
}

TEST(DeviceTest, OpenUrlReportsAnOpenerThatFails) {
  auto world = test::MakeWorld({});
  Device& device = Device::Of(*world);
  for (bool callback : {true, false}) {
    SCOPED_TRACE(callback ? "opener callback fails" : "opener program cannot start");
    if (callback) {
      device.SetUrlOpener([](const std::string&) { return false; });
    } else {
      device.SetUrlOpener(nullptr);
      device.SetOpenerProgram("/nonexistent/opener");
    }
    LogCapture log;
    EXPECT_FALSE(device.OpenURL("https://example.com"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no browser could be started"));
  }
}

TEST(DeviceTest, ReachabilityAndMemory) {
  auto world = test::MakeWorld({});
  Device& device = Device::Of(*world);
  EXPECT_EQ(&device, &Device::Of(*world));  // one per World
  for (Reachability r : {Reachability::NotReachable, Reachability::CarrierData, Reachability::LocalNetwork}) {
    device.SetInternetReachability(r);
    EXPECT_EQ(device.InternetReachability(), r);
  }
  EXPECT_GT(device.SystemMemoryMB(), 0);
  device.SetSystemMemoryMB(512);
  EXPECT_EQ(device.SystemMemoryMB(), 512);

  // Another World has its own device.
  auto other = test::MakeWorld({});
  EXPECT_NE(&Device::Of(*other), &device);
}

}  // namespace
