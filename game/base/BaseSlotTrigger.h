// BaseSlotTrigger: the volume under a slot. The player stepping on it plays the HUD's coin
// effect and collects the slot's placed worker's stored coins.
// Depends on: engine core, physics, ui/Text; game/base/BaseSlot, CoinGenerator, hud/UIManager.
#pragma once

#include "engine/core/Object.h"

namespace eng {
class Text;
}
class BaseSlot;

class BaseSlotTrigger : public eng::Component {
 public:
  // The slot's world-space coin label, written by the slot's placed worker.
  eng::Ref<eng::Text> coinText;
  eng::Ref<BaseSlot> baseSlot;

  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();
};
