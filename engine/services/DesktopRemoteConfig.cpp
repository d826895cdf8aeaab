// DesktopRemoteConfig: the HTTP fetch, the cache and the main-thread completion.
//
// The worker thread touches nothing the main thread uses: it gets copies of the settings and
// hands back one FetchOutcome (values, response and the log lines, since the log is not
// thread-safe) through World::Post. The posted completion checks a lifetime token, so a
// service destroyed or replaced before the next frame is never called. The destructor cuts a
// running request short and joins the worker; the World's queue outlives its systems, so
// the worker may still post while the World is being destroyed (that completion never runs).
// A new answer becomes the cache only once the game has taken it: the worker leaves it beside
// the cache, and the completion moves it into place after the values were handed on. An answer
// that brings the game down is therefore never read again at the next start.
// Depends on: services/DesktopRemoteConfig, services/HttpFetch, core (World, Log, OutsideData),
// nlohmann-json.
#include "engine/services/DesktopRemoteConfig.h"

#include <stdlib.h>  // mkstemp
#include <unistd.h>  // write, close, unlink

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>  // std::rename
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/OutsideData.h"
#include "engine/core/World.h"
#include "engine/services/HttpFetch.h"

namespace eng::services {
namespace {

constexpr const char* kCacheFile = "remote-config-cache.json";
constexpr float kDefaultTimeout = 5.0f;
constexpr float kMaxTimeout = 60.0f;

constexpr size_t kMaxAnswerBytes = 1024 * 1024;

// Written whole under a name of its own, then renamed: two games on one data directory, or a
// crash mid-write, never leave a mixed file under `path`.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& reason) {
  std::string temp = path.string() + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    reason = std::string("cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  std::string_view rest = text;
  bool ok = true;
  while (ok && !rest.empty()) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) rest.remove_prefix(static_cast<size_t>(put));
  }
  const int writeErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    reason = std::string("cannot be written (") + std::strerror(writeErrno) + ")";
    ::unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    reason = std::string("cannot be replaced (") + std::strerror(errno) + ")";
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

float TimeoutOrDefault(float seconds, const char* key) {
  if (std::isfinite(seconds) && seconds > 0 && seconds <= kMaxTimeout) return seconds;
  Log::Warning(std::string("Remote configuration: \"") + key + "\" must be a number of seconds above 0 and up to " +
               std::to_string(static_cast<int>(kMaxTimeout)) + "; using " +
               std::to_string(static_cast<int>(kDefaultTimeout)));
  return kDefaultTimeout;
}

struct FetchOutcome {
  ConfigResponse response;
  AppConfig config;
  std::vector<std::pair<LogLevel, std::string>> lines;
  bool newCache = false;  // the answer waits beside the cache for the game to take it
};

class DesktopRemoteConfig : public RemoteConfig {
 public:
  DesktopRemoteConfig(World& world, const ServiceSettings& settings, const std::filesystem::path& dataDir,
                      bool offline)
      : world(world),
        url(settings.remoteConfigUrl),
        connectTimeout(TimeoutOrDefault(settings.remoteConfigConnectTimeout, "remoteConfigConnectTimeout")),
        readTimeout(TimeoutOrDefault(settings.remoteConfigReadTimeout, "remoteConfigReadTimeout")),
        cachePath(dataDir.empty() ? std::filesystem::path() : dataDir / kCacheFile),
        offline(offline) {}

  ~DesktopRemoteConfig() override {
    cancel.Cancel();
    if (worker.joinable()) worker.join();
  }

  // Nothing to set up on desktop: it always succeeds, at the next frame like an SDK would.
  void InitializeServices(std::function<void(const std::string* error)> completion) override {
    world.Post([alive = std::weak_ptr<char>(token), completion = std::move(completion)] {
      if (!alive.expired() && completion) completion(nullptr);
    });
  }

  void FetchConfigs(const UserAttributes&, const AppAttributes&) override {
    if (running) {
      // The answer on its way serves this request too.
      Log::Debug("Remote configuration: a fetch is already running");
      return;
    }
    if (worker.joinable()) worker.join();
    running = true;
    worker = std::thread([this] { Run(); });
  }

  const AppConfig& appConfig() const override { return config; }

 private:
  // Worker thread.
  void Run() {
    auto out = std::make_shared<FetchOutcome>();
    HttpResult answer;
    std::string reason;
    LogLevel level = LogLevel::Warning;
    if (offline) {
      reason = "offline";
      level = LogLevel::Info;
    } else if (url.empty()) {
      reason = "no remoteConfigUrl in the settings";
      level = LogLevel::Info;
    } else if (Fetch(answer, reason)) {
      std::string error;
      if (out->config.SetFromJson(answer.body, &error)) {
        out->response = {static_cast<int>(ConfigOrigin::Remote), 0, answer.body, std::move(answer.headers)};
        if (!cachePath.empty()) {
          if (WriteFileAtomically(NewCachePath(), answer.body, error))
            out->newCache = true;
          else
            out->lines.emplace_back(LogLevel::Warning, NewCachePath().string() + ": " + error);
        }
        Post(std::move(out));
        return;
      }
      reason = "the answer is " + error;
    }

    std::string prefix = "Remote configuration: " + reason;
    if (!offline && !url.empty()) {
      const std::string origin = OriginForLog(url);
      prefix = "Remote configuration: fetch " + (origin.empty() ? "from remoteConfigUrl" : "of " + origin) +
               " failed: " + reason;
    }
    std::string cached, error;
    if (!cachePath.empty()) {
      switch (ReadRegularFile(cachePath, kMaxAnswerBytes, cached, error)) {
        case ReadStatus::Missing:
          break;
        case ReadStatus::Failed:
          out->lines.emplace_back(LogLevel::Warning, cachePath.string() + ": " + error + "; ignored");
          break;
        case ReadStatus::Ok:
          if (out->config.SetFromJson(cached, &error)) {
            out->response = {static_cast<int>(ConfigOrigin::Cached), 1, cached, {}};
            out->lines.emplace_back(level, prefix + "; using cached values");
            Post(std::move(out));
            return;
          }
          out->lines.emplace_back(LogLevel::Warning, cachePath.string() + ": " + error + "; ignored");
          break;
      }
    }
    out->config.Clear();
    out->response = {static_cast<int>(ConfigOrigin::Default), 1, std::string(), {}};
    out->lines.emplace_back(level, prefix + "; using defaults");
    Post(std::move(out));
  }

  // A 200 answer's body, or false with the reason.
  bool Fetch(HttpResult& answer, std::string& reason) {
    HttpUrl target;
    if (!ParseHttpUrl(url, target, reason)) return false;
    HttpLimits limits;
    limits.connectSeconds = connectTimeout;
    limits.readSeconds = readTimeout;
    limits.totalSeconds = static_cast<double>(connectTimeout) + readTimeout;
    limits.maxBodyBytes = kMaxAnswerBytes;
    answer = HttpGet(target, limits, &cancel);
    if (!answer.ok) {
      reason = answer.error;
      return false;
    }
    if (answer.status != 200) {
      reason = "HTTP status " + std::to_string(answer.status);
      return false;
    }
    return true;
  }

  std::filesystem::path NewCachePath() const {
    std::filesystem::path path = cachePath;
    path += ".new";
    return path;
  }

  void Post(std::shared_ptr<FetchOutcome> out) {
    world.Post([this, alive = std::weak_ptr<char>(token), out = std::move(out)] {
      if (!alive.expired()) Complete(*out);
    });
    running = false;
  }

  // Main thread.
  void Complete(FetchOutcome& out) {
    for (const auto& [level, text] : out.lines) Log::Write(level, text);
    config = std::move(out.config);
    FetchCompleted.Invoke(out.response);
    // Taken without trouble: from now on it is the answer a failed fetch falls back to.
    if (out.newCache && std::rename(NewCachePath().c_str(), cachePath.c_str()) != 0)
      Log::Warning(cachePath.string() + ": cannot be replaced (" + std::strerror(errno) + ")");
  }

  World& world;
  const std::string url;
  const float connectTimeout;
  const float readTimeout;
  const std::filesystem::path cachePath;
  const bool offline;

  AppConfig config;
  std::shared_ptr<char> token = std::make_shared<char>();  // expires with the service
  std::thread worker;
  std::atomic<bool> running{false};
  HttpCancel cancel;  // cuts the request in flight short when the service goes
};

}  // namespace

std::unique_ptr<RemoteConfig> MakeDesktopRemoteConfig(World& world, const ServiceSettings& settings,
                                                      const std::filesystem::path& dataDir, bool offline) {
  return std::make_unique<DesktopRemoteConfig>(world, settings, dataDir, offline);
}

}  // namespace eng::services
