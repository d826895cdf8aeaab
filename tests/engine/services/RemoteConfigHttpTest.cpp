// Tests for the desktop remote configuration against a real HTTP server on 127.0.0.1: a good
// answer used and cached, every kind of failure (an answer over 1 MiB among them) falling back
// to the cache or the defaults with one line naming the reason and only the link's scheme, host
// and port, the cache on the next run, and
// completions that reach the game only on the main thread during a frame, never after the
// service or its World is gone.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/services/DesktopRemoteConfig.h"
#include "engine/services/Services.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::LogLevel;
using eng::services::ConfigResponse;
using eng::services::RemoteConfig;
using eng::services::Services;
using eng::services::ServiceSettings;
using Clock = std::chrono::steady_clock;

constexpr const char* kGoodBody =
    R"({"adInitialization": false, "ingameadtime": 30.5, "privacyLink": "https://p.example/privacy"})";
constexpr const char* kCachedBody = R"({"adInitialization": true, "privacyLink": "https://cached.example/"})";
constexpr size_t kCap = 1024 * 1024;

// A JSON object padded with spaces to `size` bytes.
std::string PaddedBody(size_t size) {
  std::string body = R"({"adInitialization": false})";
  body.insert(body.size() - 1, size - body.size(), ' ');
  return body;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Dump(const LogCapture& log) {
  std::string out;
  for (const auto& line : log.Lines()) out += "\n  " + line.text;
  return out;
}

// A port on 127.0.0.1 with nothing listening: bound once by us, then released.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

class TestServer {
 public:
  TestServer() {
    // Every route also answers under "/SECRET", a path that must never reach the log.
    auto route = [](const char* path) { return std::string("(?:/SECRET)?") + path; };
    server.Get(route("/good"), [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kGoodBody, "application/json");
    });
    server.Get(route("/text"), [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>maintenance</html>", "text/html");
    });
    server.Get(route("/array"), [](const httplib::Request&, httplib::Response& res) {
      res.set_content("[1, 2]", "application/json");
    });
    server.Get(route("/missing"), [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(kGoodBody, "application/json");
    });
    server.Get(route("/cap"), [](const httplib::Request&, httplib::Response& res) {
      res.set_content(PaddedBody(kCap), "application/json");
    });
    server.Get(route("/huge"), [](const httplib::Request&, httplib::Response& res) {
      res.set_content(PaddedBody(kCap + 1), "application/json");
    });
    // No length announced: only counting as it streams can stop this one.
    server.Get(route("/huge-chunked"), [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
        static const std::string body = PaddedBody(4 * kCap);
        const size_t n = std::min<size_t>(64 * 1024, body.size() - offset);
        if (!sink.write(body.data() + offset, n)) return false;
        if (offset + n == body.size()) sink.done();
        return true;
      });
    });
    // Answers only when the test ends: a client without a working read time-out would end up
    // with the good body.
    server.Get(route("/slow"), [this](const httplib::Request&, httplib::Response& res) {
      ++slowRequests;
      std::unique_lock<std::mutex> lock(mutex);
      released.wait_for(lock, std::chrono::seconds(10), [this] { return release; });
      res.set_content(kGoodBody, "application/json");
    });
    // A few hundred thousand levels under the 1 MiB cap: a recursive copy of it overflows the stack.
    server.Get(route("/deep"), [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"k\": " + std::string(300000, '[') + std::string(300000, ']') + "}", "application/json");
    });
    // 128 KiB of headers before a good body.
    server.Get(route("/many-headers"), [](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 2048; ++i) res.set_header("X-Pad-" + std::to_string(i), std::string(48, 'p'));
      res.set_content(kGoodBody, "application/json");
    });
    // One byte every 50 ms, for ever: each read comes well within the read time-out.
    server.Get(route("/trickle"), [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return sink.write(" ", 1);
      });
    });
    server.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests; });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~TestServer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    released.notify_all();
    server.stop();
    thread.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  std::atomic<int> requests{0};
  std::atomic<int> slowRequests{0};

 private:
  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
};

ServiceSettings SettingsFor(const std::string& url) {
  ServiceSettings s;
  s.remoteConfigUrl = url;
  s.remoteConfigConnectTimeout = 0.3f;
  s.remoteConfigReadTimeout = 0.3f;
  return s;
}

// A World with the desktop service installed, recording each completion and whether it came
// on the main thread inside a frame.
struct Session {
  Session(const fs::path& dataDir, const ServiceSettings& settings, bool offline = false)
      : world(test::MakeWorld(dataDir)) {
    Services::Of(*world).Install(eng::services::MakeDesktopRemoteConfig(*world, settings, dataDir, offline));
    service().FetchCompleted.Add([this](const ConfigResponse& r) {
      responses.push_back(r);
      if (!inStep || std::this_thread::get_id() != mainThread) ++outsideFrame;
    });
  }
  RemoteConfig& service() { return Services::Of(*world).remoteConfig(); }
  void Step() {
    inStep = true;
    world->Step(test::kFrame);
    inStep = false;
  }
  // Fetches and steps frames until the completion arrives (real time: the worker does HTTP).
  void FetchAndWait() {
    service().FetchConfigs({}, {});
    WaitForCompletion();
  }
  void WaitForCompletion(size_t count = 1) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (responses.size() < count && Clock::now() < deadline) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(responses.size(), count) << "no completion within 5 s";
  }

  std::unique_ptr<eng::World> world;
  std::vector<ConfigResponse> responses;
  bool inStep = false;
  int outsideFrame = 0;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST(RemoteConfigHttpTest, GoodAnswerIsAppliedOnTheMainThreadAndCached) {
  TestServer server;
  test::TempDir dir;
  const fs::path cache = dir.Path() / "remote-config-cache.json";
  LogCapture log;
  Session session(dir.Path(), SettingsFor(server.Url("/good?key=SECRET")));
  session.service().FetchConfigs({}, {});

  // Until a frame runs, the game sees nothing; and the answer becomes the cache only once the
  // game has taken it, so an answer that brought the game down would never be read again.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (server.requests == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(session.responses.empty());
  EXPECT_FALSE(session.service().appConfig().HasKey("privacyLink"));
  EXPECT_FALSE(fs::exists(cache));

  session.WaitForCompletion();
  EXPECT_EQ(session.outsideFrame, 0);
  const ConfigResponse& r = session.responses[0];
  EXPECT_EQ(r.origin, 2);
  EXPECT_EQ(r.requestStatus, 0);
  EXPECT_EQ(r.body, kGoodBody);
  const auto& config = session.service().appConfig();
  EXPECT_FALSE(config.GetBool("adInitialization", true));
  EXPECT_FLOAT_EQ(config.GetFloat("ingameadtime", 45.0f), 30.5f);
  EXPECT_EQ(config.GetString("privacyLink", ""), "https://p.example/privacy");
  EXPECT_TRUE(config.GetBool("orbitRewarded", true));  // absent: the caller's default
  EXPECT_EQ(ReadText(cache), kGoodBody);
  for (const auto& file : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(file.path().filename(), "remote-config-cache.json") << "no file of the save is left behind";
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
  EXPECT_EQ(session.outsideFrame, 0);
}

TEST(RemoteConfigHttpTest, AnswerOfExactlyOneMiBIsUsed) {
  TestServer server;
  test::TempDir dir;
  LogCapture log;
  Session session(dir.Path(), SettingsFor(server.Url("/cap")));
  session.FetchAndWait();
  EXPECT_EQ(session.responses[0].origin, 2);
  EXPECT_EQ(session.responses[0].body.size(), kCap);
  EXPECT_FALSE(session.service().appConfig().GetBool("adInitialization", true));
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << Dump(log);
}

struct FailureCase {
  const char* name;
  std::string url;
  std::string reason;  // fragment of the logged reason
  std::string origin;  // the part of the link the line shows; empty: the setting is named instead
};

TEST(RemoteConfigHttpTest, FailuresFallBackToTheCacheElseDefaults) {
  TestServer server;
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
  const std::string origin = server.Url("");
  const std::vector<FailureCase> cases = {
      {.name = "past the read time-out",
       .url = server.Url("/SECRET/slow?key=SECRET"),
       .reason = "read time-out",
       .origin = origin},
      {.name = "not JSON",
       .url = server.Url("/SECRET/text?key=SECRET"),
       .reason = "not valid JSON",
       .origin = origin},
      {.name = "not an object",
       .url = server.Url("/SECRET/array?key=SECRET"),
       .reason = "not a JSON object",
       .origin = origin},
      {.name = "not 200",
       .url = server.Url("/SECRET/missing?key=SECRET"),
       .reason = "HTTP status 404",
       .origin = origin},
      {.name = "over 1 MiB",
       .url = server.Url("/SECRET/huge?key=SECRET"),
       .reason = "the answer is larger than 1 MiB",
       .origin = origin},
      {.name = "over 1 MiB, chunked",
       .url = server.Url("/SECRET/huge-chunked"),
       .reason = "the answer is larger than 1 MiB",
       .origin = origin},
      {.name = "refused",
       .url = closed + "/SECRET?key=SECRET",
       .reason = "the connection was refused",
       .origin = closed},
      {.name = "nested too deep",
       .url = server.Url("/SECRET/deep?key=SECRET"),
       .reason = "the answer is nested deeper than 64 levels",
       .origin = origin},
      {.name = "headers past 64 KiB",
       .url = server.Url("/SECRET/many-headers"),
       .reason = "the answer's headers are larger than 64 KiB",
       .origin = origin},
      {.name = "a trickle past the whole fetch's time",
       .url = server.Url("/SECRET/trickle"),
       .reason = "no complete answer within the 0.6 s the whole fetch may take",
       .origin = origin},
      {.name = "a host of 15000 characters",
       .url = "http://" + std::string(15000, 'h') + "/SECRET",
       .reason = "the link is longer than 2048 characters",
       .origin = "http://" + std::string(261, 'h')},
      {.name = "not http",
       .url = "ftp://127.0.0.1/SECRET?key=SECRET",
       .reason = "not an absolute http or https link",
       .origin = "ftp://127.0.0.1"},
      {.name = "no scheme",
       .url = "127.0.0.1/SECRET?key=SECRET",
       .reason = "not an absolute http or https link",
       .origin = ""},
      {.name = "no host", .url = "http:///SECRET?key=SECRET", .reason = "no host", .origin = "http://"},
      {.name = "user information",
       .url = "http://user:SECRET@127.0.0.1/SECRET",
       .reason = "user information",
       .origin = "http://127.0.0.1"},
      {.name = "control character",
       .url = "http://127.0.0.1/SECRET\t",
       .reason = "control characters",
       .origin = "http://127.0.0.1"},
  };
  for (const FailureCase& c : cases) {
    for (bool withCache : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withCache ? ", with a cache" : ", no cache"));
      test::TempDir dir;
      if (withCache) dir.Write("remote-config-cache.json", kCachedBody);
      LogCapture log;
      Session session(dir.Path(), SettingsFor(c.url));
      session.FetchAndWait();
      EXPECT_EQ(session.outsideFrame, 0);
      const ConfigResponse& r = session.responses[0];
      const auto& config = session.service().appConfig();
      if (withCache) {
        EXPECT_EQ(r.origin, 1);
        EXPECT_EQ(r.body, kCachedBody);
        EXPECT_EQ(config.GetString("privacyLink", ""), "https://cached.example/");
        EXPECT_EQ(ReadText(dir.Path() / "remote-config-cache.json"), kCachedBody);  // a failure keeps it
      } else {
        EXPECT_EQ(r.origin, 0);
        EXPECT_FALSE(config.HasKey("privacyLink"));
        EXPECT_FALSE(fs::exists(dir.Path() / "remote-config-cache.json"));
      }
      EXPECT_EQ(r.requestStatus, 1);
      ASSERT_EQ(log.Count(LogLevel::Warning), 1u) << Dump(log);
      EXPECT_TRUE(log.Contains(LogLevel::Warning, c.origin.empty() ? "fetch from remoteConfigUrl failed: "
                                                                   : "fetch of " + c.origin + " failed: "))
          << Dump(log);
      EXPECT_TRUE(log.Contains(LogLevel::Warning, c.reason)) << Dump(log);
      EXPECT_TRUE(log.Contains(LogLevel::Warning, withCache ? "using cached values" : "using defaults"));
      for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
    }
  }
  EXPECT_EQ(server.slowRequests, 2);
}

TEST(RemoteConfigHttpTest, NextRunUsesTheCacheOfTheLastGoodAnswer) {
  test::TempDir dir;
  {
    TestServer server;
    Session first(dir.Path(), SettingsFor(server.Url("/good")));
    first.FetchAndWait();
    ASSERT_EQ(first.responses[0].origin, 2);
  }
  // The server is gone; the same link now meets a closed port.
  LogCapture log;
  Session second(dir.Path(), SettingsFor("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/good"));
  second.FetchAndWait();
  EXPECT_EQ(second.responses[0].origin, 1);
  EXPECT_EQ(second.service().appConfig().GetString("privacyLink", ""), "https://p.example/privacy");
  EXPECT_FALSE(second.service().appConfig().GetBool("adInitialization", true));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "using cached values"));
}

TEST(RemoteConfigHttpTest, OfflineNoLinkAndDamagedCache) {
  TestServer server;
  {
    SCOPED_TRACE("offline: no request, the cache answers");
    test::TempDir dir;
    dir.Write("remote-config-cache.json", kCachedBody);
    LogCapture log;
    Session session(dir.Path(), SettingsFor(server.Url("/good")), /*offline=*/true);
    session.FetchAndWait();
    EXPECT_EQ(session.responses[0].origin, 1);
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "offline; using cached values"));
  }
  {
    SCOPED_TRACE("no link, no cache: defaults");
    test::TempDir dir;
    LogCapture log;
    Session session(dir.Path(), SettingsFor(""));
    session.FetchAndWait();
    EXPECT_EQ(session.responses[0].origin, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "no remoteConfigUrl"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
  }
  {
    SCOPED_TRACE("damaged cache: named, then defaults");
    test::TempDir dir;
    const fs::path cache = dir.Write("remote-config-cache.json", "{\"adInitialization\": tr");
    LogCapture log;
    Session session(dir.Path(), SettingsFor(""));
    session.FetchAndWait();
    EXPECT_EQ(session.responses[0].origin, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, cache.string() + ": not valid JSON"));
  }
  {
    SCOPED_TRACE("memory-only World: remote values, no cache file anywhere");
    Session session({}, SettingsFor(server.Url("/good")));
    session.FetchAndWait();
    EXPECT_EQ(session.responses[0].origin, 2);
  }
}

TEST(RemoteConfigHttpTest, InitializeServicesCompletesOnTheNextFrame) {
  test::TempDir dir;
  Session session(dir.Path(), SettingsFor(""));
  int calls = 0;
  bool hadError = true;
  session.service().InitializeServices([&](const std::string* error) {
    ++calls;
    hadError = error != nullptr;
  });
  EXPECT_EQ(calls, 0);
  session.Step();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(hadError);
}

TEST(RemoteConfigHttpTest, NoCompletionAfterTheServiceOrItsWorldIsGone) {
  TestServer server;
  test::TempDir dir;
  {
    // Replaced while its completion waits in the queue: the queued call is dropped.
    Session session(dir.Path(), SettingsFor(server.Url("/good")));
    bool initialized = false;
    session.service().InitializeServices([&](const std::string*) { initialized = true; });
    session.service().FetchConfigs({}, {});
    // The worker leaves the answer beside the cache just before it posts.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!fs::exists(dir.Path() / "remote-config-cache.json.new") && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Services::Of(*session.world).Install(std::unique_ptr<RemoteConfig>());  // the old one is destroyed
    session.world->StepFrames(3);
    EXPECT_TRUE(session.responses.empty());
    EXPECT_FALSE(initialized);
    EXPECT_FALSE(fs::exists(dir.Path() / "remote-config-cache.json")) << "an answer nobody took is not the cache";
  }
  {
    // The World goes while the request waits on a slow server.
    Session session(dir.Path(), SettingsFor(server.Url("/slow")));
    session.service().FetchConfigs({}, {});
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (server.slowRequests == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.slowRequests, 1);
    session.world.reset();
    EXPECT_TRUE(session.responses.empty());
  }
}

}  // namespace
