// EventLog: one JSON line per analytics event or attribution report, appended to
// <dataDir>/events.jsonl. The file is opened per call (calls are rare) so every line is on
// disk at once, even if the game is killed.
// Depends on: services/EventLog, core (Log), nlohmann-json.
#include "engine/services/EventLog.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/Log.h"

namespace eng::services {
namespace {

using Json = nlohmann::ordered_json;  // keys in the order written, for a reader of the file

class EventFile {
 public:
  explicit EventFile(const std::filesystem::path& dataDir)
      : path(dataDir.empty() ? std::filesystem::path() : dataDir / "events.jsonl") {}

  void Append(const Json& line) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // Names and values come from game code and SDK texts: replace bad UTF-8 rather than throw.
    if (out) out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    out.flush();
    if (!out && !warned) {
      warned = true;  // once: a full disk would otherwise log on every event
      Log::Warning(path.string() + ": cannot be written; events are not recorded");
    }
  }

 private:
  std::filesystem::path path;
  bool warned = false;
};

class EventLogAnalytics : public Analytics {
 public:
  explicit EventLogAnalytics(const std::filesystem::path& dataDir) : file(dataDir) {}

  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
    Json list = Json::array();
    for (const AnalyticsParameter& p : parameters) {
      Json value = std::visit([](const auto& v) { return Json(v); }, p.value);
      list.push_back(Json::array({p.name, std::move(value)}));
    }
    file.Append(Json{{"service", "analytics"}, {"event", name}, {"parameters", std::move(list)}});
  }

 private:
  EventFile file;
};

class EventLogAttribution : public Attribution {
 public:
  explicit EventLogAttribution(const std::filesystem::path& dataDir) : file(dataDir) {}

  void TrackAdRevenue(const AdRevenueReport& report) override {
    Json extras = Json::array();
    for (const auto& [key, value] : report.extras) extras.push_back(Json::array({key, value}));
    file.Append(Json{{"service", "attribution"},
                     {"event", "adRevenue"},
                     {"networkName", report.networkName},
                     {"mediationNetworkType", report.mediationNetworkType},
                     {"revenue", report.revenue},
                     {"currency", report.currency},
                     {"extras", std::move(extras)}});
  }

 private:
  EventFile file;
};

}  // namespace

std::unique_ptr<Analytics> MakeEventLogAnalytics(const std::filesystem::path& dataDir) {
  return std::make_unique<EventLogAnalytics>(dataDir);
}
std::unique_ptr<Attribution> MakeEventLogAttribution(const std::filesystem::path& dataDir) {
  return std::make_unique<EventLogAttribution>(dataDir);
}

}  // namespace eng::services
