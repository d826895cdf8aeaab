// Settings: reads the service settings (account keys, unit ids, stand-in latencies, the remote
// configuration link and its time-outs) from settings.json in the data directory.
// Depends on: services/Services (ServiceSettings), core (Log), nlohmann-json.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/services/Services.h"

namespace eng::services {

// The settings of <dataDir>/settings.json over the defaults. A missing file (or an empty
// dataDir) gives the defaults silently; an unreadable file, one that is not a JSON object, or a
// key of the wrong type is logged once, naming the file and key, and the defaults stay for what
// is bad. Values are never logged: some are account keys.
// Numbers must be finite and lie in their key's range (docs/ARCHITECTURE.md lists them: latencies
// up to 60 s, fills 0..1, time-outs above 0 up to 60 s, ...); a file larger than 1 MiB or nested
// deeper than 64 levels is not read.
ServiceSettings LoadServiceSettings(const std::filesystem::path& dataDir);
// The same from the file's text; `fileName` opens every line logged.
ServiceSettings ParseServiceSettings(std::string_view text, const std::string& fileName);

inline constexpr size_t kMaxSettingsBytes = 1024 * 1024;

}  // namespace eng::services
