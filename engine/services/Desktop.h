// Desktop: installs the desktop set of services into a World: the stand-in ad networks and
// consent form, the event-log analytics and attribution, and the HTTP remote configuration,
// with the settings of <dataDir>/settings.json. --offline makes the device unreachable.
// Call it before the first scene loads, so components read the settings at creation.
// Depends on: services (Services, Settings, DesktopAds, DesktopRemoteConfig, EventLog), device.
#pragma once

#include <filesystem>

namespace eng {
class World;
}

namespace eng::services {

void InstallDesktopServices(World& world, const std::filesystem::path& dataDir, bool offline);

}  // namespace eng::services
