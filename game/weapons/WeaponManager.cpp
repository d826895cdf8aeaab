// WeaponManager: equipping a weapon by index, and the stored weapon at scene start.
#include "game/weapons/WeaponManager.h"

#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "game/PrefKeys.h"
#include "game/player/AttackSimpleAddon.h"

void WeaponManager::OnCreate() {
  run->attackAddon = GetComponent<AttackSimpleAddon>();
  // A weapon won in an earlier run stays won. The key is only ever written by the reward
  // grants; an absent or out-of-range value leaves the scene's own choice.
  eng::Prefs& prefs = eng::Prefs::Of(world());
  if (!prefs.HasKey(prefkeys::kEquippedWeaponIndex)) return;
  int stored = prefs.GetInt(prefkeys::kEquippedWeaponIndex, -1);
  if (stored >= 0 && stored < static_cast<int>(weapons.size())) EquipWeapon(stored);
}

void WeaponManager::EquipWeapon(int index) {
  if (index < 0 || index >= static_cast<int>(weapons.size())) return;
  for (size_t i = 0; i < weapons.size(); ++i)
    if (eng::Object* w = weapons[i].Get()) w->SetActive(static_cast<int>(i) == index);
  run->currentWeaponIndex = index;
  if (AttackSimpleAddon* addon = run->attackAddon.Get()) {
    bool hasCollider = index < static_cast<int>(weaponColliders.size());
    addon->playerbatCollidrTrigger = hasCollider ? weaponColliders[index] : nullptr;
  }
}

void WeaponManager::Register() {
  eng::Registry::Global()
      .Add<WeaponManager>("WeaponManager")
      .Field("weapons", &WeaponManager::weapons)
      .Field("weaponColliders", &WeaponManager::weaponColliders)
      .Op("EquipWeapon", &WeaponManager::EquipWeapon);
}
