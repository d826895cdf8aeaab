// DesktopRemoteConfig: the HTTP fetch, the cache and the main-thread completion.
//
// The worker thread touches nothing the main thread uses: it gets copies of the settings and
// hands back one FetchOutcome (values, response and the log lines, since the log is not
// thread-safe) through World::Post. The posted completion checks a lifetime token, so a
// service destroyed or replaced before the next frame is never called. The destructor cuts a
// running request short and joins the worker; the World's queue outlives its systems, so
// the worker may still post while the World is being destroyed (that completion never runs).
// Depends on: services/DesktopRemoteConfig, core (World, Log), cpp-httplib, nlohmann-json.
#include "engine/services/DesktopRemoteConfig.h"

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng::services {
namespace {

constexpr const char* kCacheFile = "remote-config-cache.json";
constexpr float kDefaultTimeout = 5.0f;

constexpr size_t kMaxAnswerBytes = 1024 * 1024;

// Only scheme, host and port of the link: user information, the path, the query and the
// fragment may all carry a key. Empty when the link has no "scheme://" to go by.
std::string OriginForLog(const std::string& url) {
  size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return {};
  size_t hostStart = schemeEnd + 3;
  size_t authorityEnd = url.find_first_of("/?#", hostStart);
  std::string authority = url.substr(hostStart, authorityEnd - hostStart);  // to the end when npos
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  std::string out;
  for (unsigned char c : url.substr(0, hostStart) + authority)
    if (c > 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
  return out;
}

struct Target {
  std::string origin;  // scheme://host[:port], lower-case scheme
  std::string path;    // path and query, "/" at least
};

bool ParseUrl(const std::string& url, Target& target, std::string& reason) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) {
      reason = "the link contains spaces or control characters";
      return false;
    }
  size_t schemeEnd = url.find("://");
  std::string scheme = schemeEnd == std::string::npos ? std::string() : url.substr(0, schemeEnd);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") {
    reason = "the link is not an absolute http or https link";
    return false;
  }
  size_t hostStart = schemeEnd + 3;
  size_t authorityEnd = url.find_first_of("/?#", hostStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string authority = url.substr(hostStart, authorityEnd - hostStart);
  if (authority.empty() || authority[0] == ':') {
    reason = "the link has no host";
    return false;
  }
  if (authority.find('@') != std::string::npos) {
    reason = "user information in the link is not supported";
    return false;
  }
  std::string rest = url.substr(authorityEnd, url.find('#', authorityEnd) - authorityEnd);
  target.origin = scheme + "://" + authority;
  target.path = rest.empty() || rest[0] != '/' ? "/" + rest : rest;
  return true;
}

std::string DescribeError(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "could not connect";
    case httplib::Error::ConnectionTimeout:
      return "the connection timed out";
    case httplib::Error::Read:
      return "no complete answer within the read time-out";
    case httplib::Error::Write:
      return "the request could not be sent";
    case httplib::Error::Canceled:
      return "cancelled";
    case httplib::Error::SSLConnection:
      return "the TLS connection failed";
    case httplib::Error::SSLLoadingCerts:
      return "the trusted certificates could not be loaded";
    case httplib::Error::SSLServerVerification:
      return "the server's certificate is not trusted";
    default:
      return "the request failed (" + httplib::to_string(error) + ")";
  }
}

bool ReadFile(const std::filesystem::path& path, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (!in) return false;
  text = buffer.str();
  return true;
}

// Writes next to the target and renames over it, so a crash mid-write leaves the old cache.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& reason) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      reason = "cannot be written";
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    reason = "cannot be replaced (" + ec.message() + ")";
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

float TimeoutOrDefault(float seconds, const char* key) {
  if (std::isfinite(seconds) && seconds > 0) return seconds;
  Log::Warning(std::string("Remote configuration: \"") + key +
               "\" must be a positive number of seconds; using " +
               std::to_string(static_cast<int>(kDefaultTimeout)));
  return kDefaultTimeout;
}

std::chrono::microseconds ToDuration(float seconds) {
  return std::chrono::microseconds(static_cast<long long>(std::llround(static_cast<double>(seconds) * 1e6)));
}

struct FetchOutcome {
  ConfigResponse response;
  AppConfig config;
  std::vector<std::pair<LogLevel, std::string>> lines;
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
    {
      std::lock_guard<std::mutex> lock(clientMutex);
      stopping = true;
      if (activeClient) activeClient->stop();
    }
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
    std::string body, reason;
    httplib::Headers headers;
    LogLevel level = LogLevel::Warning;
    if (offline) {
      reason = "offline";
      level = LogLevel::Info;
    } else if (url.empty()) {
      reason = "no remoteConfigUrl in the settings";
      level = LogLevel::Info;
    } else if (Fetch(body, headers, reason)) {
      std::string error;
      if (out->config.SetFromJson(body, &error)) {
        out->response = {static_cast<int>(ConfigOrigin::Remote), 0, body, {headers.begin(), headers.end()}};
        if (!cachePath.empty() && !WriteFileAtomically(cachePath, body, error))
          out->lines.emplace_back(LogLevel::Warning, cachePath.string() + ": " + error);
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
    if (!cachePath.empty() && ReadFile(cachePath, cached)) {
      if (out->config.SetFromJson(cached, &error)) {
        out->response = {static_cast<int>(ConfigOrigin::Cached), 1, cached, {}};
        out->lines.emplace_back(level, prefix + "; using cached values");
        Post(std::move(out));
        return;
      }
      out->lines.emplace_back(LogLevel::Warning, cachePath.string() + ": " + error + "; ignored");
    }
    out->config.Clear();
    out->response = {static_cast<int>(ConfigOrigin::Default), 1, std::string(), {}};
    out->lines.emplace_back(level, prefix + "; using defaults");
    Post(std::move(out));
  }

  bool Fetch(std::string& body, httplib::Headers& headers, std::string& reason) {
    Target target;
    if (!ParseUrl(url, target, reason)) return false;
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
    if (target.origin.rfind("https:", 0) == 0) {
      reason = "this build has no HTTPS support";
      return false;
    }
#endif
    httplib::Client client(target.origin);
    if (!client.is_valid()) {
      reason = "the client could not be set up";
      return false;
    }
    client.set_connection_timeout(ToDuration(connectTimeout));
    client.set_read_timeout(ToDuration(readTimeout));
    client.set_write_timeout(ToDuration(readTimeout));
    {
      std::lock_guard<std::mutex> lock(clientMutex);
      if (stopping) {
        reason = "cancelled";
        return false;
      }
      activeClient = &client;
    }
    // Read as it streams, so an answer past the cap is cut off instead of held in memory.
    bool tooLarge = false;
    httplib::Result result = client.Get(target.path, [&](const char* data, size_t length) {
      if (length > kMaxAnswerBytes - body.size()) {
        tooLarge = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    {
      std::lock_guard<std::mutex> lock(clientMutex);
      activeClient = nullptr;
    }
    if (tooLarge) {
      reason = "the answer is larger than " + std::to_string(kMaxAnswerBytes / (1024 * 1024)) + " MiB";
      return false;
    }
    if (!result) {
      reason = DescribeError(result.error());
      return false;
    }
    if (result->status != 200) {
      reason = "HTTP status " + std::to_string(result->status);
      return false;
    }
    headers = std::move(result->headers);
    return true;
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
  std::mutex clientMutex;
  httplib::Client* activeClient = nullptr;  // the request in flight, for the destructor to cut short
  bool stopping = false;
};

}  // namespace

std::unique_ptr<RemoteConfig> MakeDesktopRemoteConfig(World& world, const ServiceSettings& settings,
                                                      const std::filesystem::path& dataDir, bool offline) {
  return std::make_unique<DesktopRemoteConfig>(world, settings, dataDir, offline);
}

}  // namespace eng::services
