// Settings: reads the service settings (account keys, unit ids, stand-in latencies, the remote
// configuration link and its time-outs) from settings.json in the data directory.
// Depends on: services/Services (ServiceSettings), core (Log), nlohmann-json.
#pragma once

#include <filesystem>

#include "engine/services/Services.h"

namespace eng::services {

// The settings of <dataDir>/settings.json over the defaults. A missing file (or an empty
// dataDir) gives the defaults silently; an unreadable file, one that is not a JSON object, or a
// key of the wrong type is logged once, naming the file and key, and the defaults stay for what
// is bad. Values are never logged: some are account keys.
ServiceSettings LoadServiceSettings(const std::filesystem::path& dataDir);

}  // namespace eng::services
