// AdRewardItem: the cycle of videos, the reward and the wall-clock cooldown.
#include "game/progression/AdRewardItem.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ads/Ads_Manager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/economy/CoinManager.h"
#include "game/weapons/WeaponManager.h"

namespace {

// Turns finished rewarded videos into a payout followed by a timed lockout. Enabling loads the
// stored count and cooldown end, sets the button from them and binds its press, which asks
// Ads_Manager for a video. The completion callback counts that video, and the one that reaches the
// target pays out, zeroes the count and starts the cooldown. A routine then polls the clock until
// the end has passed and opens the button again. These steps share the run state, so it is loaded
// before anything tests the cooldown.
constexpr float kCheckSeconds = 1;

// The weapon a weapon reward equips: weapon 1 for a two-video item, else weapon 3.
int RewardWeaponIndex(int totalAdsRequired) {
  return totalAdsRequired == 2 ? 1 : 3;
}

}  // namespace

void AdRewardItem::OnEnable() {
  LoadData();
  if (CooldownOver()) {
    SetInteractable(true);
  } else {
    SetInteractable(false);
    RestartCooldownCheck();
  }
  UpdateCounterUI();
  if (eng::Button* button = watchAdButton.Get()) {
    // Enabling can happen many times on the same button; without this clearing, listeners would
    // pile up and one press would ask for several videos.
    button->RemoveAllListeners();
    button->AddListener(*this, [this] { WatchAd(); });
  }
}

bool AdRewardItem::CooldownOver() const {
  // An end of MinValue, which LoadData sets when no valid time is stored, is never later than the
  // clock, so it reads as no cooldown.
  return eng::Device::Of(world()).Now() >= run->cooldownEndTime;
}

void AdRewardItem::SetInteractable(bool value) {
  if (eng::Button* button = watchAdButton.Get()) button->interactable = value;
}

void AdRewardItem::LoadData() {
  const eng::Prefs& prefs = eng::Prefs::Of(world());
  run->adsWatched =
      prefs.GetInt(prefkeys::WithSuffix(rewardID, prefkeys::kAdsWatchedSuffix), prefkeys::kAdsWatchedDefault, 0,
                   prefkeys::kAdsWatchedMax);
  const std::string endKey = prefkeys::WithSuffix(rewardID, prefkeys::kCooldownEndSuffix);
  std::string text = prefs.GetString(endKey, prefkeys::kCooldownEndDefault);
  // Empty or unreadable text is no cooldown.
  std::optional<eng::DateTime> end = eng::DateTime::ParseInvariant(text);
  if (!end && !text.empty()) prefs.Refuse(endKey, "does not read as MM/dd/yyyy HH:mm:ss");
  run->cooldownEndTime = end.value_or(eng::DateTime::MinValue());
}

void AdRewardItem::SaveData() {
  eng::Prefs& prefs = eng::Prefs::Of(world());
  prefs.SetInt(prefkeys::WithSuffix(rewardID, prefkeys::kAdsWatchedSuffix), run->adsWatched);
  prefs.SetString(prefkeys::WithSuffix(rewardID, prefkeys::kCooldownEndSuffix),
                  run->cooldownEndTime.ToInvariantString());
  prefs.Save();
}

void AdRewardItem::UpdateCounterUI() {
  eng::Text* text = counterText.Get();
  if (!text) return;
  eng::DateTime now = eng::Device::Of(world()).Now();
  // With 9.4 seconds left the label shows 9s, and during the last second it shows 0s.
  if (now < run->cooldownEndTime) {
    // Whole seconds left, the fraction dropped.
    auto left = static_cast<long long>(std::floor(now.SecondsUntil(run->cooldownEndTime)));
    text->SetText("Cooldown: " + std::to_string(left) + "s");
  } else {
    // The label counts videos still to watch: with 3 required and 1 watched it reads 2/3. The
    // clamp keeps a stored count above the requirement from showing as negative.
    int needed = std::max(0, totalAdsRequired - run->adsWatched);
    text->SetText(std::to_string(needed) + "/" + std::to_string(totalAdsRequired));
  }
}

void AdRewardItem::WatchAd() {
  // Nothing is tested here: the button's interactable flag keeps it from a press while cooling.
  if (Ads_Manager* ads = Ads_Manager::instance.Get())
    ads->ShowRewardedVideo(Ads_Manager::RewardUserDelegate(this, &AdRewardItem::OnAdCompleted));
}

void AdRewardItem::OnAdCompleted() {
  ++run->adsWatched;
  UpdateCounterUI();
  SaveData();
  // With two videos required, the first makes the count 1 and returns here, already saved; the
  // second makes it 2 and goes on to the payout.
  if (run->adsWatched < totalAdsRequired) {
    SetInteractable(true);
    return;
  }
  GiveReward();
  run->adsWatched = 0;
  SetInteractable(false);
  // The end is set before the check restarts, because the routine tests it first and an end
  // already past would open the button at once.
  run->cooldownEndTime = eng::Device::Of(world()).Now().AddSeconds(cooldownTime);
  SaveData();
  RestartCooldownCheck();
}

void AdRewardItem::GiveReward() {
  // Coins are paid before the weapon is looked at, so a missing weaponManager costs only the
  // weapon.
  if (CoinManager* coins = CoinManager::Instance.Get()) coins->AddCoins(coinsReward);
  if (!giveWeapon) return;
  WeaponManager* weapons = weaponManager.Get();
  if (!weapons) {
    // Storing an index nothing equipped would only spoil the stored choice.
    eng::Log::Warning("AdRewardItem on " + object().Path() +
                      ": giveWeapon is set but there is no weaponManager");
    return;
  }
  int index = RewardWeaponIndex(totalAdsRequired);
  weapons->EquipWeapon(index);
  eng::Prefs& prefs = eng::Prefs::Of(world());
  prefs.SetInt(prefkeys::kEquippedWeaponIndex, index);
  prefs.Save();
}

void AdRewardItem::RestartCooldownCheck() {
  StopRoutine(run->cooldownRoutine);
  // If the video completes while the item is inactive, no routine starts; the saved end carries
  // the cooldown until OnEnable.
  if (IsActiveAndEnabled()) run->cooldownRoutine = StartRoutine(CheckCooldown());
}

eng::Routine AdRewardItem::CheckCooldown() {
  // The clock decides when this ends, not the number of waits, so the button may open up to about
  // one check interval late.
  while (!CooldownOver()) {
    UpdateCounterUI();
    co_await eng::WaitSeconds(kCheckSeconds);
  }
  SetInteractable(true);
  run->adsWatched = 0;
  // Runs after the count is zeroed, so the label returns to the full number, such as 2/2.
  UpdateCounterUI();
  SaveData();
}

void AdRewardItem::Register() {
  eng::Registry::Global()
      .Add<AdRewardItem>("AdRewardItem")
      .Field("rewardID", &AdRewardItem::rewardID)
      .Field("totalAdsRequired", &AdRewardItem::totalAdsRequired)
      .Field("coinsReward", &AdRewardItem::coinsReward)
      .Field("giveWeapon", &AdRewardItem::giveWeapon)
      .Field("watchAdButton", &AdRewardItem::watchAdButton)
      .Field("counterText", &AdRewardItem::counterText)
      .Field("cooldownTime", &AdRewardItem::cooldownTime)
      .Field("weaponManager", &AdRewardItem::weaponManager);
}
