// AccessorySelectionUI: the customisation panel's accessory screen. Previews accessories on
// the preview model, sells those with a price (a bought one is kept under
// "AccessoryBought_" + i) and stores the chosen one under "SelectedAccessory" (-1 for none);
// a free or bought accessory is chosen by its click alone. Without enough coins the
// not-enough-coins panel shows for 1.5 s of real time. An index outside the list does nothing.
// Depends on: engine core, ui (Button, Text), prefs, scenes, log; game/PrefKeys,
// audio/AudioManager, economy/CoinManager, skins/PlayerAccessoryManager.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "engine/core/Registry.h"

namespace eng {
class Button;
class Text;
}  // namespace eng
class PlayerAccessoryManager;

class AccessorySelectionUI : public eng::Component {
 public:
  static constexpr float kNotEnoughCoinsSeconds = 1.5f;

  struct AccessoryInfo {
    std::string name;  // for the scene's reader; nothing reads it
    int price = 0;     // coins; 0 is free
    static void Describe(eng::RecordBuilder<AccessoryInfo>& b) {
      b.Field("name", &AccessoryInfo::name).Field("price", &AccessoryInfo::price);
    }
  };

  std::vector<AccessoryInfo> accessories;
  eng::Ref<PlayerAccessoryManager> playerManager;
  eng::Ref<eng::Text> priceText;  // its parent object is the price tag
  eng::Ref<eng::Button> buyButton;
  eng::Ref<eng::Button> nextButton;
  eng::Ref<eng::Object> notEnoughCoins;

  struct Runtime {
    int selectedIndex = -1;  // -1 before the first selection
  };
  eng::RunState<Runtime> run;

  void OnAccessoryButtonClick(int index);
  void OnBuyButtonClick();
  void OnNextButtonClick(const std::string& nextSceneName);

  void OnStart() override;

  static void Register();

 private:
  bool InList(int index) const { return index >= 0 && index < static_cast<int>(accessories.size()); }
  // The price tag with `price` (>= 0), or hidden with an empty text (< 0).
  void ShowPrice(int price);
  // Buy shown for an accessory that can be bought, next for one that can be chosen.
  void ShowBuy(bool buy);
};
