// RemoteConfigurationSetting: the first-frame routine (scene switch, services initialisation,
// fetch) and the fetch-completed handler that reads the keys and hands them to the ad manager.
// Depends on: engine core (World, Log, Routine), services (RemoteConfig), core/Registry;
// ads/Ads_Manager.
#include "ads/RemoteConfigurationSetting.h"

#include <utility>

#include "ads/Ads_Manager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/Registry.h"
#include "engine/services/Services.h"

void RemoteConfigurationSetting::OnStart() {
  StartRoutine(FirstFrame());
}

Ads_Manager* RemoteConfigurationSetting::FindAdManager() const {
  Ads_Manager* ads = GetComponent<Ads_Manager>();
  if (!ads) eng::Log::Error("RemoteConfigurationSetting: no Ads_Manager on object " + object().Path());
  return ads;
}

eng::Routine RemoteConfigurationSetting::FirstFrame() {
  instance = this;
  // The manager is needed only to start the ads; the fetch goes ahead without it.
  if (adInitializattion) {
    if (Ads_Manager* ads = FindAdManager()) ads->LoadAllAds();
  }

  std::shared_ptr<const bool> initialised = InitializeServices();
  // A named awaitable: g++ 12 mishandles a capturing lambda temporary inside co_await.
  eng::WaitUntil untilInitialised([initialised] { return *initialised; });
  co_await untilInitialised;

  eng::services::RemoteConfig& service = eng::services::Services::Of(world()).remoteConfig();
  service.FetchCompleted.Add(this, &RemoteConfigurationSetting::OnRemoteConfigFetched);
  service.FetchConfigs(eng::services::UserAttributes{}, eng::services::AppAttributes{});
}

std::shared_ptr<const bool> RemoteConfigurationSetting::InitializeServices() {
  auto done = std::make_shared<bool>(false);
  // A failure is logged here and otherwise treated as done: the fetch goes ahead regardless,
  // and the service answers with cached or default values.
  eng::services::Services::Of(world()).remoteConfig().InitializeServices([done](const std::string* error) {
    if (error)
      eng::Log::Error("Remote configuration services initialisation failed: " + *error);
    else
      eng::Log::Info("Remote configuration services initialised.");
    *done = true;
  });
  return done;
}

void RemoteConfigurationSetting::OnRemoteConfigFetched(const eng::services::ConfigResponse& response) {
  switch (response.origin) {
    case static_cast<int>(eng::services::ConfigOrigin::Remote):
      eng::Log::Info("Using remote configuration values.");
      break;
    case static_cast<int>(eng::services::ConfigOrigin::Cached):
      eng::Log::Info("Using cached configuration values.");
      break;
    case static_cast<int>(eng::services::ConfigOrigin::Default):
      eng::Log::Info("Using default configuration values.");
      break;
    default:
      break;
  }

  const eng::services::AppConfig& config = eng::services::Services::Of(world()).remoteConfig().appConfig();
  adInitializattion = config.GetBool("adInitialization", true);
  bannerad = config.GetBool("bannerad", true);
  banner2 = config.GetBool("banner2", true);
  adaptiveBanner = config.GetBool("adaptiveBanner", false);
  mediumad = config.GetBool("mediumad", true);
  ingameadtime = config.GetFloat("ingameadtime", 45.0f);
  appopenupdate = config.GetBool("appopenupdate", true);
  interstialupdate = config.GetBool("interstialupdate", true);
  orbitappopenadd = config.GetBool("isorbitappopenadd", true);
  orbitinterstitial = config.GetBool("isorbiteinter", true);
  orbiteinterCharacter = config.GetBool("orbiteinterCharacter", true);
  orbiteAppOpen2 = config.GetBool("orbiteAppOpen2", true);
  orbiteOnInterClose = config.GetBool("orbiteOnInterClose", true);
  orbitRewarded = config.GetBool("orbitRewarded", true);
  privacyLink = config.GetString("privacyLink", "");
  moreGamesLink = config.GetString("moreGamesLink", "");
  rateUsLink = config.GetString("rateUsLink", "");

  if (Ads_Manager* ads = FindAdManager()) {
    // Copied even when empty: the answer, not the scene, owns the links from now on.
    ads->privacyLink = privacyLink;
    ads->moreGamesLink = moreGamesLink;
    ads->rateUsLink = rateUsLink;
    // Only ever switched on: a later answer never moves rewarded videos back.
    if (orbitRewarded) ads->isorbitRewarded = true;
    if (adInitializattion) ads->LoadAllAds();
  }

  // Remote text: the log shows its control characters escaped.
  eng::Log::Info("Fetched value for 'someKey': " + config.GetString("someKey", "defaultValue"));
}

void RemoteConfigurationSetting::Register() {
  eng::Registry::Global()
      .Add<RemoteConfigurationSetting>("RemoteConfigurationSetting")
      .Field("adInitializattion", &RemoteConfigurationSetting::adInitializattion)
      .Field("ingameadtime", &RemoteConfigurationSetting::ingameadtime)
      .Field("bannerad", &RemoteConfigurationSetting::bannerad)
      .Field("banner2", &RemoteConfigurationSetting::banner2)
      .Field("adaptiveBanner", &RemoteConfigurationSetting::adaptiveBanner)
      .Field("mediumad", &RemoteConfigurationSetting::mediumad)
      .Field("appopenupdate", &RemoteConfigurationSetting::appopenupdate)
      .Field("interstialupdate", &RemoteConfigurationSetting::interstialupdate)
      .Field("orbitappopenadd", &RemoteConfigurationSetting::orbitappopenadd)
      .Field("orbitinterstitial", &RemoteConfigurationSetting::orbitinterstitial)
      .Field("orbiteinterCharacter", &RemoteConfigurationSetting::orbiteinterCharacter)
      .Field("orbiteAppOpen2", &RemoteConfigurationSetting::orbiteAppOpen2)
      .Field("orbiteOnInterClose", &RemoteConfigurationSetting::orbiteOnInterClose)
      .Field("orbitRewarded", &RemoteConfigurationSetting::orbitRewarded)
      .Field("privacyLink", &RemoteConfigurationSetting::privacyLink)
      .Field("moreGamesLink", &RemoteConfigurationSetting::moreGamesLink)
      .Field("rateUsLink", &RemoteConfigurationSetting::rateUsLink);
}
