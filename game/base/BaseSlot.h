// BaseSlot: one place of the player's base. Free, reserved for a bought worker on its way,
// or occupied by a placed worker; reserving and binding are separate steps. A slot whose
// worker object has been destroyed without ClearSlot counts as free again.
// Depends on: engine core; game/base/BaseSlotTrigger, economy/CoinGenerator (in the .cpp).
#pragma once

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

class BaseSlotTrigger;

class BaseSlot : public eng::Component {
 public:
  // The placed worker's object; empty unless the slot is occupied.
  eng::Ref<eng::Object> currentWorker;
  // The slot's trigger; the placed worker writes its coin label.
  eng::Ref<BaseSlotTrigger> trigger;
  // The group holding the trigger and its label: shown while a worker is bound.
  eng::Ref<eng::Object> triggerParnet;

  // Occupied: a worker is bound and its object still exists.
  bool HasWorker() const;
  bool IsReserved() const { return run->isReserved; }

  // A free slot becomes reserved; a reserved or occupied one is left unchanged.
  void ReserveSlot();
  // Binds a placed worker and starts its earning; refused (worker left unbound) when occupied.
  void AssignWorker(eng::Object* worker);
  // Binds without any test and without starting generation (a worker carried back).
  void workerAssign(eng::Object* worker);
  // Destroys the bound worker, if any, and frees the slot.
  void ClearSlot();
  // Frees the slot and keeps the worker object alive (a stealer took it).
  void ClearStealSlot();

  static void Register();

 private:
  void Release();

  struct Runtime {
    bool isReserved = false;
  };
  eng::RunState<Runtime> run;
};
