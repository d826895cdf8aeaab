// AdRewardItem: a button with a counter label that pays for rewarded videos. After
// totalAdsRequired earned videos it gives coinsReward coins (and, with giveWeapon, equips a
// weapon), then cools down for cooldownTime seconds of the device's wall clock, during which
// the button cannot be pressed and the label counts the seconds down. Its count and the end of
// its cooldown are stored under its rewardID, so both survive closing its panel, changing
// scenes and restarting. The end is stored as invariant date-time text ("MM/dd/yyyy
// HH:mm:ss"); text that does not read back counts as no cooldown.
// Depends on: engine core (Routine), device (wall clock), ui (Button, Text), prefs, log,
// scene/Registry; ads/Ads_Manager, game/economy/CoinManager, weapons/WeaponManager,
// game/PrefKeys.h (in the .cpp).
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"
#include "engine/device/WallClock.h"

namespace eng {
class Button;
class Text;
}  // namespace eng
class WeaponManager;

class AdRewardItem : public eng::Component {
 public:
  std::string rewardID = "RewardItem1";  // prefix of the item's two keys; each item needs its own
  int totalAdsRequired = 1;
  int coinsReward = 100;
  bool giveWeapon = false;
  eng::Ref<eng::Button> watchAdButton;    // required
  eng::Ref<eng::Text> counterText;        // required
  float cooldownTime = 10;                // seconds of wall-clock time after a reward
  eng::Ref<WeaponManager> weaponManager;  // required when giveWeapon is set

  void OnEnable() override;

  static void Register();

 private:
  struct Runtime {
    int adsWatched = 0;
    eng::DateTime cooldownEndTime = eng::DateTime::MinValue();
    eng::RoutineHandle cooldownRoutine;
  };

  void LoadData();
  void SaveData();
  void UpdateCounterUI();
  void WatchAd();
  void OnAdCompleted();
  void GiveReward();
  eng::Routine CheckCooldown();
  // Stops the running check and starts another (only while the item is active: enabling it
  // again starts one).
  void RestartCooldownCheck();
  bool CooldownOver() const;
  void SetInteractable(bool value);

  eng::RunState<Runtime> run;
};
