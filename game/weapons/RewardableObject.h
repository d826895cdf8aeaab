// RewardableObject: a weapon pickup standing in the play scene on a trigger collider. While
// the player stands in it the HUD offers its watch-ad button for the pickup's weapon; after a
// watched video the HUD equips the weapon, stores its index and consumes the pickup.
// Depends on: engine core, physics (Collider), core/Registry; game/hud/UIManager,
// weapons/WeaponManager (in the .cpp).
#pragma once

#include "engine/core/Object.h"

namespace eng {
class Collider;
}

class RewardableObject : public eng::Component {
 public:
  int weaponIndex = 1;  // the weapon this pickup grants

  // Removes the pickup for the rest of the scene (it is back when the scene loads again).
  void Consume();

  // A "Player" collider whose own object carries the WeaponManager shows the HUD's button;
  // a "Player" collider leaving hides it.
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Register();
};
