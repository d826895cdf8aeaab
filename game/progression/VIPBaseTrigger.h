// VIPBaseTrigger: a VIP base's trigger volume. The base stays locked until the player earns one
// rewarded video, and then it is open for good, stored under its vipID (1 = open). Walking into
// a locked base asks for the video at once, with no button in between; walking into an open
// one is only logged. The locked and open objects show which state the base is in.
// A vipID that is empty or is another of the game's preference keys is refused with an error:
// such a base stays locked and asks for nothing, so it can never overwrite progress.
// Depends on: engine core, physics (Collider), prefs, log, scene/Registry; ads/Ads_Manager,
// game/PrefKeys.h (in the .cpp).
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {
class Collider;
}

class VIPBaseTrigger : public eng::Component {
 public:
  std::string vipID;                     // the base's preference key; each base needs its own
  eng::Ref<eng::Object> vipLockedObj;    // optional; shown while locked
  eng::Ref<eng::Object> vipUnlockedObj;  // optional; shown while open

  void OnStart() override;
  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();

 private:
  struct Runtime {
    bool isUnlocked = false;
    bool refused = false;  // the id could overwrite another key: the base does nothing
  };

  void LoadVIPState();
  void UpdateVisuals();
  void EnterVIP();
  void ShowRewardedAd();
  void OnRewardComplete();
  void UnlockVIP();

  eng::RunState<Runtime> run;
};
