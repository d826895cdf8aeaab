// Desktop: the desktop services' installation. See Desktop.h.
// Depends on: services (Services, Settings, DesktopAds, DesktopRemoteConfig, EventLog), device.
#include "engine/services/Desktop.h"

#include "engine/device/Device.h"
#include "engine/services/DesktopAds.h"
#include "engine/services/DesktopRemoteConfig.h"
#include "engine/services/EventLog.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"

namespace eng::services {

void InstallDesktopServices(World& world, const std::filesystem::path& dataDir, bool offline) {
  // Before the services: the ad networks and the remote configuration read reachability.
  if (offline) Device::Of(world).SetInternetReachability(Reachability::NotReachable);
  ServiceSettings settings = LoadServiceSettings(dataDir);
  Services& services = Services::Of(world);
  services.SetSettings(settings);
  services.Install(MakeDesktopMediation(world));
  services.Install(MakeDesktopOrbit(world));
  services.Install(MakeDesktopConsent(world, dataDir));
  services.Install(MakeEventLogAnalytics(dataDir));
  services.Install(MakeEventLogAttribution(dataDir));
  services.Install(MakeDesktopRemoteConfig(world, settings, dataDir, offline));
}

}  // namespace eng::services
