// EventLog: analytics and attribution on desktop. Each call appends one JSON line to
// events.jsonl in the data directory, so a session's reports can be read back.
// Depends on: services/Services, core (Log), nlohmann-json.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/services/Services.h"

namespace eng::services {

// An empty dataDir (a memory-only World) writes nothing.
std::unique_ptr<Analytics> MakeEventLogAnalytics(const std::filesystem::path& dataDir);
std::unique_ptr<Attribution> MakeEventLogAttribution(const std::filesystem::path& dataDir);

}  // namespace eng::services
