// RemoteConfigurationSetting: fetches the game's remote switches and links once per run and
// hands the ones that matter to the ad manager on the same object (the links, the
// second-network rewarded switch, and LoadAllAds). Reached through its static `instance`.
// Depends on: engine core, services, core/Registry; ads/Ads_Manager.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng::services {
struct ConfigResponse;
}

class Ads_Manager;

class RemoteConfigurationSetting : public eng::Component {
 public:
  static inline eng::Ref<RemoteConfigurationSetting> instance;

  bool adInitializattion = false;
  float ingameadtime = 0;
  bool bannerad = false;
  bool banner2 = false;
  bool adaptiveBanner = false;
  bool mediumad = false;
  bool appopenupdate = false;
  bool interstialupdate = false;
  bool orbitappopenadd = false;
  bool orbitinterstitial = false;
  bool orbiteinterCharacter = false;
  bool orbiteAppOpen2 = false;
  bool orbiteOnInterClose = false;
  bool orbitRewarded = false;
  std::string privacyLink;
  std::string moreGamesLink;
  std::string rateUsLink;

  void OnStart() override;

  static void Register();

 private:
  // The first frame: scene switch, services initialisation, then the one fetch.
  eng::Routine FirstFrame();
  // Starts the services initialisation; the flag turns true once it has completed, failed or not.
  std::shared_ptr<const bool> InitializeServices();
  void OnRemoteConfigFetched(const eng::services::ConfigResponse& response);
  // The ad manager on this object, or null with an error line naming the object. Looked up
  // where it is used, so a missing one skips only what it would have done.
  Ads_Manager* FindAdManager() const;
};
