// CharacterUnlockManager: the shop's presses, its stored progress and its refresh.
#include "game/characters/CharacterUnlockManager.h"

#include <algorithm>

#include "ads/Ads_Manager.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/characters/CharacterSwitcher.h"
#include "game/economy/CoinManager.h"
#include "game/hud/UIManager.h"

namespace {

void SetShown(eng::Object* o, bool shown) {
  if (o) o->SetActive(shown);
}

// Hides the button's whole object rather than just making it unpressable.
void SetButtonShown(const eng::Ref<eng::Button>& button, bool shown) {
  if (eng::Button* b = button.Get()) b->object().SetActive(shown);
}

}  // namespace

// adsWatched and isUnlocked can be authored like the rest, but LoadUnlockData overwrites both at
// start.
void CharacterUnlockData::Describe(eng::RecordBuilder<CharacterUnlockData>& b) {
  b.Field("characterName", &CharacterUnlockData::characterName)
      .Field("coinPrice", &CharacterUnlockData::coinPrice)
      .Field("adsRequired", &CharacterUnlockData::adsRequired)
      .Field("adsWatched", &CharacterUnlockData::adsWatched)
      .Field("isUnlocked", &CharacterUnlockData::isUnlocked)
      .Field("selectButton", &CharacterUnlockData::selectButton)
      .Field("buyButton", &CharacterUnlockData::buyButton)
      .Field("adButton", &CharacterUnlockData::adButton)
      .Field("adCounter", &CharacterUnlockData::adCounter)
      .Field("highlight", &CharacterUnlockData::highlight);
}

// Progress is loaded and character 0 made current before the refresh, because RefreshUI reads both
// the entries and the switcher's current index.
void CharacterUnlockManager::OnStart() {
  LoadUnlockData();
  // Every play scene starts with character 0, whatever its stored state.
  if (CharacterSwitcher* s = switcher.Get()) s->SwitchCharacter(0);
  RefreshUI();
}

void CharacterUnlockManager::LoadUnlockData() {
  const eng::Prefs& prefs = eng::Prefs::Of(world());
  for (size_t i = 0; i < characters.size(); ++i) {
    const int index = static_cast<int>(i);
    CharacterUnlockData& entry = characters[i];
    // Only a stored 1 means unlocked. A character with no stored value takes the default for its
    // own index.
    entry.isUnlocked = prefs.GetInt(prefkeys::Indexed(prefkeys::kCharUnlockedPrefix, index),
                                    prefkeys::CharUnlockedDefault(index)) == 1;
    entry.adsWatched =
        prefs.GetInt(prefkeys::Indexed(prefkeys::kCharAdsPrefix, index), prefkeys::kCharAdsDefault, 0,
                     prefkeys::kAdsWatchedMax);
    // Bound here, once per load, so a press always names its own entry.
    if (eng::Button* b = entry.selectButton.Get()) {
      // Clearing first leaves one action per press; a second listener on the ad button, for
      // example, would ask for two videos. It also drops listeners added elsewhere, here and on
      // the other two buttons.
      b->RemoveAllListeners();
      // The index is captured by value, so each button keeps its own number after the loop has
      // moved on.
      b->AddListener(*this, [this, index] { OnSelectButton(index); });
    }
    if (eng::Button* b = entry.buyButton.Get()) {
      b->RemoveAllListeners();
      b->AddListener(*this, [this, index] { BuyWithCoins(index); });
    }
    if (eng::Button* b = entry.adButton.Get()) {
      b->RemoveAllListeners();
      b->AddListener(*this, [this, index] { WatchAdToUnlock(index); });
    }
  }
}

// Writes every entry, not just the changed one, then saves once and redraws. Callers must
// therefore update the entry before calling this.
void CharacterUnlockManager::SaveUnlockData() {
  eng::Prefs& prefs = eng::Prefs::Of(world());
  for (size_t i = 0; i < characters.size(); ++i) {
    const int index = static_cast<int>(i);
    prefs.SetInt(prefkeys::Indexed(prefkeys::kCharUnlockedPrefix, index), characters[i].isUnlocked ? 1 : 0);
    prefs.SetInt(prefkeys::Indexed(prefkeys::kCharAdsPrefix, index), characters[i].adsWatched);
  }
  prefs.Save();
  RefreshUI();
}

// Works everything out from the entries and the switcher, keeping no state of its own, so it can
// be called again at any time.
void CharacterUnlockManager::RefreshUI() {
  CharacterSwitcher* s = switcher.Get();
  // Without a switcher the current index is -1, which matches no entry, so no highlight is shown.
  const int current = s ? s->CurrentIndex() : -1;
  for (size_t i = 0; i < characters.size(); ++i) {
    CharacterUnlockData& entry = characters[i];
    SetShown(entry.highlight.Get(), static_cast<int>(i) == current);
    // Stays pressable even while locked, because pressing it then is a purchase.
    if (eng::Button* b = entry.selectButton.Get()) b->interactable = true;
    SetButtonShown(entry.buyButton, !entry.isUnlocked);
    SetButtonShown(entry.adButton, !entry.isUnlocked);
    if (eng::Text* counter = entry.adCounter.Get()) {
      if (entry.isUnlocked) {
        counter->SetText("");
      } else {
        // Videos still needed over videos required.
        int left = std::max(0, entry.adsRequired - entry.adsWatched);
        // With 3 videos required and 1 watched this reads "2/3". The count left stops at 0 when
        // more were watched than required.
        counter->SetText(std::to_string(left) + "/" + std::to_string(entry.adsRequired));
      }
    }
  }
}

// A locked entry is refused here, so callers that unlock one must set isUnlocked first. The switch
// precedes the refresh so that the highlight lands on the new character.
void CharacterUnlockManager::SelectCharacter(int index) {
  if (!InRange(index) || !characters[static_cast<size_t>(index)].isUnlocked) return;
  if (CharacterSwitcher* s = switcher.Get()) s->SwitchCharacter(index);
  RefreshUI();
}

void CharacterUnlockManager::OnSelectButton(int index) {
  // A locked character's select button is a purchase, exactly like its buy button.
  BuyWithCoins(index);
}

void CharacterUnlockManager::BuyWithCoins(int index) {
  if (!InRange(index)) return;
  CharacterUnlockData& entry = characters[static_cast<size_t>(index)];
  if (!entry.isUnlocked) {
    // An equal balance is enough; a short one changes nothing but the panel.
    CoinManager* coins = CoinManager::Instance.Get();
    // A missing CoinManager is treated like a short balance: the panel appears and the entry stays
    // locked.
    if (!coins || !coins->TrySpendCoins(entry.coinPrice)) {
      StartRoutine(showPanel());
      return;
    }
    // Set only after the coins were taken, and before saving, since the save copies this flag to
    // the store.
    entry.isUnlocked = true;
    SaveUnlockData();
  }
  // An entry already unlocked is only selected.
  SelectCharacter(index);
}

// An unlocked entry is selected without a video. Without an ads manager a press on a locked one
// does nothing.
void CharacterUnlockManager::WatchAdToUnlock(int index) {
  if (!InRange(index)) return;
  if (characters[static_cast<size_t>(index)].isUnlocked) {
    SelectCharacter(index);
    return;
  }
  Ads_Manager* ads = Ads_Manager::instance.Get();
  if (!ads) return;
  // Nothing is granted at this point; progress moves only when the reward callback reaches
  // OnVideoRewarded with the captured index.
  ads->ShowRewardedVideo(Ads_Manager::RewardUserDelegate(this, [this, index] { OnVideoRewarded(index); }));
}

void CharacterUnlockManager::OnVideoRewarded(int index) {
  if (!InRange(index)) return;
  CharacterUnlockData& entry = characters[static_cast<size_t>(index)];
  // Counted even when the entry was unlocked meanwhile: the video was watched for it.
  ++entry.adsWatched;
  // With adsRequired at 3, the first and second videos are stored and the entry stays locked; the
  // third unlocks and selects it. With adsRequired at 0 one video is still needed, because the
  // count is tested only here.
  if (entry.adsWatched < entry.adsRequired) {
    SaveUnlockData();
    RefreshUI();
    return;
  }
  entry.isUnlocked = true;
  SaveUnlockData();
  SelectCharacter(index);
}

// The panel is held as a reference and looked up again after the wait, so one destroyed in the
// meantime is skipped. Without a HUD the routine just waits and ends.
eng::Routine CharacterUnlockManager::showPanel() {
  eng::Ref<eng::Object> panel;
  if (UIManager* hud = UIManager::Instance.Get()) panel = hud->NotEnoughCoins;
  SetShown(panel.Get(), true);
  co_await eng::WaitSeconds(1.0f);
  SetShown(panel.Get(), false);
}

void CharacterUnlockManager::Register() {
  eng::Registry::Global()
      .Add<CharacterUnlockManager>("CharacterUnlockManager")
      .Field("characters", &CharacterUnlockManager::characters)
      .Field("switcher", &CharacterUnlockManager::switcher)
      .Op("OnSelectButton", &CharacterUnlockManager::OnSelectButton)
      .Op("BuyWithCoins", &CharacterUnlockManager::BuyWithCoins)
      .Op("WatchAdToUnlock", &CharacterUnlockManager::WatchAdToUnlock);
}
