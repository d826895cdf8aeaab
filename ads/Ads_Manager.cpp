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
