// WeaponManager: the player's set of weapon models, one shown at a time. Equipping a weapon
// shows its model, hides the others and hands its trigger collider to the attack add-on.
// When the play scene starts it equips the weapon stored under "EquippedWeaponIndex" if that
// index names one of its weapons; otherwise scene data decides what the player holds.
// Depends on: engine core, physics (Collider), prefs, core/Registry; game/PrefKeys,
// player/AttackSimpleAddon (in the .cpp).
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {
class Collider;
}
class AttackSimpleAddon;

class WeaponManager : public eng::Component {
 public:
  std::vector<eng::Ref<eng::Object>> weapons;  // entry i is weapon i; empty entries are skipped
  // Entry i is weapon i's trigger collider; may be shorter than `weapons`.
  std::vector<eng::Ref<eng::Collider>> weaponColliders;

  // Shows weapon `index` only and hands its collider (or none) to the attack add-on; an index
  // outside the weapons changes nothing. The handed collider keeps its on or off state.
  void EquipWeapon(int index);
  // The weapon equipped last; -1 before the first EquipWeapon.
  int GetCurrentIndex() const { return run->currentWeaponIndex; }

  void OnCreate() override;

  static void Register();

 private:
  struct Runtime {
    int currentWeaponIndex = -1;
    eng::Ref<AttackSimpleAddon> attackAddon;  // the one on this object, looked up at creation
  };
  eng::RunState<Runtime> run;
};
