// BaseTrigger: the volume around the base area. The player walking in ends the carrying pose,
// and every carried worker under the entering collider is put down in its claimed slot.
// Depends on: engine core, physics, anim; game/economy/CoinGenerator.
#pragma once

#include "engine/core/Object.h"

class BaseTrigger : public eng::Component {
 public:
  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();
};
