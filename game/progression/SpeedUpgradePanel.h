// SpeedUpgradePanel: the speed shop, a row of upgrade slots. Slot 0 sells a small step of
// walking speed, slot j (j >= 1) j times a larger one, each capped at the controller's
// maximum; every purchase raises every slot's price. Prices live only in the panel: each
// scene load starts them from the scene's values.
// Depends on: engine core, ui (Button, Text), log, core/Registry; game/economy/CoinManager,
// progression/PlayerSpeedController (in the .cpp).
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

class SpeedUpgradePanel : public eng::Component {
 public:
  struct UpgradeSlot {
    // Scene data binds its click to BuyUpgrade with the slot's index; nothing reads it.
    eng::Ref<eng::Button> button;
    eng::Ref<eng::Text> speedText;  // "<speed now> - <speed after buying>"
    eng::Ref<eng::Text> priceText;  // "$ <price>"
    float speedIncrease = 0;        // what buying adds; recomputed by every RefreshUI
    int price = 0;                  // coins; starts at its scene value
    int defaultPrice = 0;           // taken from price every time the panel is enabled

    // Defined where the UI types are complete.
    static void Describe(eng::RecordBuilder<UpgradeSlot>& b);
  };

  std::vector<UpgradeSlot> slots;  // index 0 first
  float firstSlotStep = 1;
  float otherSlotBaseStep = 50;  // slot j sells otherSlotBaseStep * j
  int firstSlotPriceStep = 50;   // rise of slot 0's price after any purchase
  int otherSlotPriceStep = 100;  // rise of every other slot's price after any purchase

  // Buys slot `index` if the speed is below the cap and the coins suffice; an index outside
  // the slots is a scene data mistake and is ignored.
  void BuyUpgrade(int index);
  // Prices back to what they were when the panel was last enabled.
  void ResetUpgrades();
  // Recomputes every slot's increase and both its texts from the current speed.
  void RefreshUI();

  void OnEnable() override;

  static void Register();

 private:
  void ShiftPrices(int boughtIndex);
};
