// VIPBaseTrigger: the base's stored state, its visuals and the video asked for at its entrance.
#include "game/progression/VIPBaseTrigger.h"

#include "ads/Ads_Manager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "game/PrefKeys.h"

// Runs a one-way switch from locked to open. Start reads the stored state, or refuses an unusable
// id, and shows the matching object. A player entering is then either logged or sets off a video
// request, whose completion callback opens the base, saves that and swaps the objects. The flags
// in the run state steer these later steps, so LoadVIPState has to settle them first.
void VIPBaseTrigger::OnStart() {
  LoadVIPState();
}

void VIPBaseTrigger::LoadVIPState() {
  if (vipID.empty() || prefkeys::IsGameKey(vipID)) {
    run->refused = true;
    run->isUnlocked = false;
    eng::Log::Error("VIPBaseTrigger on " + object().Path() + ": " +
                    (vipID.empty() ? std::string("vipID is empty")
                                   : "vipID \"" + vipID + "\" is another preference key of the game") +
                    "; the base stays locked");
  } else {
    // Only a stored 1 counts as open; another number leaves the base locked.
    run->isUnlocked = eng::Prefs::Of(world()).GetInt(vipID, prefkeys::kVipOpenDefault) == 1;
  }
  UpdateVisuals();
}

void VIPBaseTrigger::UpdateVisuals() {
  // The two objects get opposite values, so a change of state hides one as it shows the other.
  if (eng::Object* o = vipLockedObj.Get()) o->SetActive(!run->isUnlocked);
  if (eng::Object* o = vipUnlockedObj.Get()) o->SetActive(run->isUnlocked);
}

void VIPBaseTrigger::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Player") || run->refused) return;
  if (run->isUnlocked)
    EnterVIP();
  else
    ShowRewardedAd();
}

void VIPBaseTrigger::EnterVIP() {
  eng::Log::Info("Player entered VIP Base: " + vipID);
}

void VIPBaseTrigger::ShowRewardedAd() {
  // Every entry into a locked base asks again.
  if (Ads_Manager* ads = Ads_Manager::instance.Get())
    ads->ShowRewardedVideo(Ads_Manager::RewardUserDelegate(this, &VIPBaseTrigger::OnRewardComplete));
  eng::Log::Info("Showing Rewarded Ad for VIP: " + vipID);
}

void VIPBaseTrigger::OnRewardComplete() {
  UnlockVIP();
}

void VIPBaseTrigger::UnlockVIP() {
  if (run->refused) return;
  // The flag is set before UpdateVisuals, which reads it and not the stored value.
  run->isUnlocked = true;
  eng::Prefs& prefs = eng::Prefs::Of(world());
  prefs.SetInt(vipID, 1);
  prefs.Save();
  UpdateVisuals();
  eng::Log::Info("VIP Unlocked: " + vipID);
}

void VIPBaseTrigger::Register() {
  eng::Registry::Global()
      .Add<VIPBaseTrigger>("VIPBaseTrigger")
      .Field("vipID", &VIPBaseTrigger::vipID)
      .Field("vipLockedObj", &VIPBaseTrigger::vipLockedObj)
      .Field("vipUnlockedObj", &VIPBaseTrigger::vipUnlockedObj);
}
