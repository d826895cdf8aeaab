// BaseSlotTrigger: collecting a slot's coins when the player steps on it.
#include "game/base/BaseSlotTrigger.h"

#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"
#include "game/base/BaseSlot.h"
#include "game/economy/CoinGenerator.h"
#include "game/hud/UIManager.h"

void BaseSlotTrigger::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  // The effect plays even when there is nothing to collect.
  if (UIManager::Instance) StartRoutine(UIManager::Instance->startCoins());
  BaseSlot* slot = baseSlot.Get();
  if (!slot) return;
  eng::Object* worker = slot->currentWorker.Get();
  if (!worker) return;
  if (auto* generator = worker->GetComponent<CoinGenerator>()) generator->CollectCoins();
}

void BaseSlotTrigger::Register() {
  eng::Registry::Global()
      .Add<BaseSlotTrigger>("BaseSlotTrigger")
      .Field("coinText", &BaseSlotTrigger::coinText)
      .Field("baseSlot", &BaseSlotTrigger::baseSlot);
}
