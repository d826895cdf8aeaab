// Tests for the device layer: which links OpenURL hands to the opener (and that a refused one
// never reaches it), reachability as tests and --offline set it, and the memory reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Device;
using eng::LogCapture;
using eng::LogLevel;
using eng::Reachability;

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

TEST(DeviceTest, OpenUrlReportsAnOpenerThatFails) {
  auto world = test::MakeWorld({});
  Device& device = Device::Of(*world);
  device.SetUrlOpener([](const std::string&) { return false; });
  LogCapture log;
  EXPECT_FALSE(device.OpenURL("https://example.com"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no browser could be started"));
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
