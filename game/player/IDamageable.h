// IDamageable: the contract for anything the player's attack may damage. The attack's sphere
// query looks for it on a hit collider's object or its parents and calls TakeDamage. No game
// component implements it yet: the weapon's trigger collider is the hit enemies react to.
// Depends on: engine/core/Math.h.
#pragma once

#include "engine/core/Math.h"

class IDamageable {
 public:
  virtual ~IDamageable() = default;
  // `hitDirection` is normalised (zero when the attacker stands on the target); `hitPoint` is
  // the point of the hit collider closest to the attacker.
  virtual void TakeDamage(int amount, eng::Vec3 hitDirection, eng::Vec3 hitPoint) = 0;
};
