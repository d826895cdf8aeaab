// CharacterUnlockManager: the character shop of the HUD. Each character has an entry
// (CharacterUnlockData) with its coin price, the rewarded videos that unlock it, the progress
// kept in the preference store ("CharUnlocked" + i, "CharAds" + i) and its buttons, counter
// label and highlight. A press selects an unlocked character, buys a locked one for coins, or
// asks for one video toward it; every change of progress is stored with one explicit save and
// refreshes the shop. Entry i is character i of the player's CharacterSwitcher.
// Depends on: engine core (Routine), ui (Button, Text), prefs, scene/Registry; ads/Ads_Manager,
// game/economy/CoinManager, hud/UIManager, characters/CharacterSwitcher (in the .cpp).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Registry.h"

namespace eng {
class Button;
class Text;
}  // namespace eng
class CharacterSwitcher;

struct CharacterUnlockData {
  std::string characterName;  // display name of the authored data; nothing reads it
  int coinPrice = 0;
  int adsRequired = 0;
  int adsWatched = 0;                  // loaded from and saved to the store
  bool isUnlocked = false;             // loaded from and saved to the store
  eng::Ref<eng::Button> selectButton;  // optional; buys a locked character
  eng::Ref<eng::Button> buyButton;     // optional; shown while locked
  eng::Ref<eng::Button> adButton;      // optional; shown while locked
  eng::Ref<eng::Text> adCounter;       // optional; "{0}/{1}" while locked, empty when unlocked
  eng::Ref<eng::Object> highlight;     // optional; shown on the current character's entry

  static void Describe(eng::RecordBuilder<CharacterUnlockData>& b);
};

class CharacterUnlockManager : public eng::Component {
 public:
  std::vector<CharacterUnlockData> characters;
  eng::Ref<CharacterSwitcher> switcher;  // required

  // Button targets; an index outside `characters` does nothing.
  void OnSelectButton(int index);
  void BuyWithCoins(int index);
  void WatchAdToUnlock(int index);
  // Shows the HUD's not-enough-coins panel for 1 s of game time.
  eng::Routine showPanel();

  void OnStart() override;

  static void Register();

 private:
  bool InRange(int index) const { return index >= 0 && index < static_cast<int>(characters.size()); }
  void SelectCharacter(int index);
  void RefreshUI();
  void SaveUnlockData();
  void LoadUnlockData();
  // The grant of one earned video toward entry `index`.
  void OnVideoRewarded(int index);
};
