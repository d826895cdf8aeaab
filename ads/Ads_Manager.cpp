// Ads_Manager: the singleton and the rewarded-video entry point.
#include "ads/Ads_Manager.h"

#include "engine/core/World.h"
#include "engine/scene/Registry.h"

void Ads_Manager::OnCreate() {
  if (instance && instance.Get() != this) {
    world().Destroy(&object());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(&object());
}

void Ads_Manager::ShowRewardedVideo(RewardUserDelegate onReward) {
  // No ad network yet: the request waits for a reward that never comes, which is what the
  // caller sees whenever no ad is available.
  NotifyReward = std::move(onReward);
}

void Ads_Manager::Register() {
  eng::Registry::Global().Add<Ads_Manager>("Ads_Manager");
}

// Placeholders until the networks are wired in.
void Ads_Manager::OnStart() {}
void Ads_Manager::OnFocus(bool) {}
void Ads_Manager::OnDestroy() {}
void Ads_Manager::InitializeVelaMax() {}
void Ads_Manager::LoadAllAds() {}
void Ads_Manager::RefreshInternet() {}
void Ads_Manager::LoadRewardedVideo() {}
void Ads_Manager::LoadOrbitRewarded() {}
void Ads_Manager::ShowOrbitRewarded(RewardUserDelegate) {}
void Ads_Manager::LoadRewardedAd(const std::string&) {}
bool Ads_Manager::IsRewardedAdReady() const { return false; }
void Ads_Manager::DestroyRewardedlAd() {}
void Ads_Manager::InitializeOrbit() {}
void Ads_Manager::MediationAdapterConsent(const std::string&) {}
void Ads_Manager::InitializeRewardedAds() {}
