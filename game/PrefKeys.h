// Every preference key the game reads or writes, with the default its readers pass.
// Keys are case-sensitive and never deleted. Indexed keys append the index as plain decimal
// digits; id keys append a suffix to a scene-set id. Whether a write is followed by an
// explicit save is the writer's business and is noted beside each key.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace prefkeys {

// Coin balance (int). Default: CoinManager.initialCoins. Saved after every change.
inline constexpr const char* kPlayerCoins = "PlayerCoins";
inline constexpr int kPlayerCoinsDefault = 1000;

// Walking speed in units per second (float). Default: the speed controller's currentSpeed.
// Saved after every change; the reset writes kPlayerSpeedReset. A stored speed below 0, above
// what the controller can reach (its maxSpeed, or the reset speed) or not finite is refused.
inline constexpr const char* kPlayerSpeed = "PlayerSpeed";
inline constexpr float kPlayerSpeedDefault = 2.0f;
inline constexpr float kPlayerSpeedReset = 6.0f;

// Consent accepted (int flag; any non-zero counts as accepted). Written without a save.
inline constexpr const char* kConsentAd = "ConsentAd";
inline constexpr int kConsentAdDefault = 0;

// Volumes 0..1 (float); a stored value outside that range is refused. Nothing in the game
// writes them.
inline constexpr const char* kMusicVolume = "MusicVolume";
inline constexpr float kMusicVolumeDefault = 0.7f;  // AudioManager.bgMusicVolume
inline constexpr const char* kSoundVolume = "SoundVolume";
inline constexpr float kSoundVolumeDefault = 1.0f;
inline constexpr float kVolumeMin = 0.0f;
inline constexpr float kVolumeMax = 1.0f;

// Music and sound switches (int flag; 1 is on, anything else off). Saved when the settings close.
inline constexpr const char* kMusicState = "MusicState";
inline constexpr int kMusicStateDefault = 1;
inline constexpr const char* kSoundState = "SoundState";
inline constexpr int kSoundStateDefault = 1;

// Character i unlocked (int flag; 1 is unlocked). Default 1 for character 0, else 0.
inline constexpr const char* kCharUnlockedPrefix = "CharUnlocked";
inline int CharUnlockedDefault(int index) {
  return index == 0 ? 1 : 0;
}
// Rewarded videos watched toward character i (int count). Default 0. Saved with the unlocks.
inline constexpr const char* kCharAdsPrefix = "CharAds";
inline constexpr int kCharAdsDefault = 0;
// A stored video count outside 0..kAdsWatchedMax (this one and the ad-reward items') is refused:
// no player watches a million videos, and a count near the int limit would overflow at the next.
inline constexpr int kAdsWatchedMax = 1000000;

// Accessory i bought (int flag; 1 is bought). Default 0. Written without a save.
inline constexpr const char* kAccessoryBoughtPrefix = "AccessoryBought_";
inline constexpr int kAccessoryBoughtDefault = 0;
// Selected accessory index (int; negative for none). Default -1. Written without a save.
inline constexpr const char* kSelectedAccessory = "SelectedAccessory";
inline constexpr int kSelectedAccessoryDefault = -1;

// Selected skin index (int). Default 0. Written without a save.
inline constexpr const char* kSelectedCat = "selectedcat";
inline constexpr int kSelectedCatDefault = 0;
// Skin i owned (int flag; any non-zero is owned). Default 0. Written without a save.
inline constexpr const char* kCatPrefix = "cat";
inline constexpr int kCatDefault = 0;
// Every skin owned (int flag). Written once, without a save; nothing reads it.
inline constexpr const char* kAllCat = "allcat";

// Equipped weapon index (int). Read only when present. Saved after every write.
inline constexpr const char* kEquippedWeaponIndex = "EquippedWeaponIndex";

// Ad-reward item progress, keyed by the item's rewardID: videos watched (int, default 0)
// and the cooldown's end as local date-time text (default "": no cooldown; text that does not
// read as a date-time is refused). Saved together.
inline constexpr const char* kAdsWatchedSuffix = "_AdsWatched";
inline constexpr int kAdsWatchedDefault = 0;
inline constexpr const char* kCooldownEndSuffix = "_CooldownEnd";
inline constexpr const char* kCooldownEndDefault = "";

// A VIP base's open flag is stored under its vipID itself (int; 1 is open). Default 0. Saved.
inline constexpr int kVipOpenDefault = 0;

// The intro has been played (int flag; 1 skips it). Default 0. Saved.
inline constexpr const char* kCutscenePlayed = "CutscenePlayed";
inline constexpr int kCutscenePlayedDefault = 0;

// prefix + index as plain decimal digits: "cat0", "AccessoryBought_12".
inline std::string Indexed(const char* prefix, int index) {
  return prefix + std::to_string(index);
}
// id + suffix: "RewardItem1_AdsWatched".
inline std::string WithSuffix(const std::string& id, const char* suffix) {
  return id + suffix;
}

// Whether `key` is one of the keys above (a fixed name, a prefix followed by decimal digits, or
// an id followed by a suffix): a scene-set id that is one of them would overwrite that value.
inline bool IsGameKey(std::string_view key) {
  for (const char* fixed :
       {kPlayerCoins, kPlayerSpeed, kConsentAd, kMusicVolume, kSoundVolume, kMusicState, kSoundState,
        kSelectedAccessory, kSelectedCat, kAllCat, kEquippedWeaponIndex, kCutscenePlayed})
    if (key == fixed) return true;
  for (std::string_view prefix : {kCharUnlockedPrefix, kCharAdsPrefix, kAccessoryBoughtPrefix, kCatPrefix}) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) continue;
    std::string_view index = key.substr(prefix.size());
    if (index.find_first_not_of("0123456789") == std::string_view::npos) return true;
  }
  for (std::string_view suffix : {kAdsWatchedSuffix, kCooldownEndSuffix})
    if (key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix) return true;
  return false;
}

}  // namespace prefkeys
