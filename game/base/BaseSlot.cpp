// BaseSlot: one place of the base and its free / reserved / occupied rules.
#include "game/base/BaseSlot.h"

#include "engine/core/World.h"
#include "engine/core/Registry.h"
#include "game/base/BaseSlotTrigger.h"  // complete type for the trigger field
#include "game/economy/CoinGenerator.h"

// Presence follows the handle: a worker destroyed behind the slot's back (its scene object
// removed without ClearSlot) leaves a free slot, not one occupied for good.
bool BaseSlot::HasWorker() const {
  return static_cast<bool>(currentWorker);
}

void BaseSlot::ReserveSlot() {
  if (HasWorker() || run->isReserved) return;
  run->isReserved = true;
}

void BaseSlot::AssignWorker(eng::Object* worker) {
  if (HasWorker() || !worker) return;
  currentWorker = worker;
  run->isReserved = false;
  if (auto* generator = worker->GetComponent<CoinGenerator>()) generator->Init(this);
}

void BaseSlot::workerAssign(eng::Object* worker) {
  currentWorker = worker;
  run->isReserved = false;
}

void BaseSlot::ClearSlot() {
  if (eng::Object* worker = currentWorker.Get()) world().Destroy(worker);
  Release();
}

void BaseSlot::ClearStealSlot() {
  Release();
}

void BaseSlot::Release() {
  currentWorker.Reset();
  run->isReserved = false;
  if (triggerParnet) triggerParnet->SetActive(false);
}

void BaseSlot::Register() {
  eng::Registry::Global()
      .Add<BaseSlot>("BaseSlot")
      .Field("currentWorker", &BaseSlot::currentWorker)
      .Field("trigger", &BaseSlot::trigger)
      .Field("triggerParnet", &BaseSlot::triggerParnet)
      .Op("ReserveSlot", &BaseSlot::ReserveSlot)
      .Op("AssignWorker", &BaseSlot::AssignWorker)
      .Op("workerAssign", &BaseSlot::workerAssign)
      .Op("ClearSlot", &BaseSlot::ClearSlot)
      .Op("ClearStealSlot", &BaseSlot::ClearStealSlot);
}
