// RewardableObject: the pickup's trigger contacts and its consumption.
#include "game/weapons/RewardableObject.h"

#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"
#include "game/hud/UIManager.h"
#include "game/weapons/WeaponManager.h"

void RewardableObject::Consume() {
  object().SetActive(false);
}

void RewardableObject::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  // The manager must sit on the collider's own object, not on a parent.
  auto* weaponManager = other.object().GetComponent<WeaponManager>();
  if (!weaponManager || !UIManager::Instance) return;
  UIManager::Instance->ShowWatchButton(weaponManager, weaponIndex, this);
}

void RewardableObject::OnTriggerExit(eng::Collider& other) {
  if (!other.object().CompareTag("Player") || !UIManager::Instance) return;
  UIManager::Instance->HideWatchButton();
}

void RewardableObject::Register() {
  eng::Registry::Global()
      .Add<RewardableObject>("RewardableObject")
      .Field("weaponIndex", &RewardableObject::weaponIndex)
      .Op("Consume", &RewardableObject::Consume);
}
