// ShopTrigger: the speed shop's trigger zone; the player walking in opens the shop panel.
// Nothing here closes it: that is the panel's own close control.
// Depends on: engine core, physics (Collider), core/Registry.
#pragma once

#include "engine/core/Object.h"

namespace eng {
class Collider;
}

class ShopTrigger : public eng::Component {
 public:
  eng::Ref<eng::Object> speedUpgrade;  // the shop panel's object

  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();
};
