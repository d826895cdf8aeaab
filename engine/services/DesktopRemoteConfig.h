// DesktopRemoteConfig: the remote configuration service on desktop. A fetch is an HTTP(S) GET
// of a JSON object from the remoteConfigUrl setting on a worker thread; the last good answer is
// cached in the data directory and used when a fetch fails (an answer over 1 MiB is a failure);
// the completion is posted to the World's main-thread queue.
// Depends on: services/Services, core (World, Log), cpp-httplib, nlohmann-json.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/services/Services.h"

namespace eng {
class World;
}

namespace eng::services {

// The service for `world`; it must not outlive the World (install it in Services::Of(world)).
// `offline` (--offline) skips the request: the cache or the defaults answer at once.
std::unique_ptr<RemoteConfig> MakeDesktopRemoteConfig(World& world, const ServiceSettings& settings,
                                                      const std::filesystem::path& dataDir, bool offline);

}  // namespace eng::services
