// ShopTrigger: opens the speed shop for the player.
#include "game/progression/ShopTrigger.h"

#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"

void ShopTrigger::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  // Each activation runs the panel's enable step, which refreshes its texts.
  if (eng::Object* panel = speedUpgrade.Get()) panel->SetActive(true);
}

void ShopTrigger::Register() {
  eng::Registry::Global().Add<ShopTrigger>("ShopTrigger").Field("speedUpgrade", &ShopTrigger::speedUpgrade);
}
