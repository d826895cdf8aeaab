// BaseSlotManager: the scene's slots, collected once, and the two ways of handing one out.
#include "game/base/BaseSlotManager.h"

#include "engine/core/World.h"
#include "engine/core/Registry.h"
#include "game/base/BaseSlot.h"

void BaseSlotManager::OnCreate() {
  if (Instance) {
    world().Destroy(&object());
    return;
  }
  Instance = this;
  // Collected once: slots activated later are not handed out.
  for (BaseSlot* slot : world().FindObjectsOfType<BaseSlot>()) run->allSlots.emplace_back(slot);
}

BaseSlot* BaseSlotManager::GetFreeSlot() {
  for (const auto& ref : run->allSlots) {
    BaseSlot* slot = ref.Get();
    if (slot && !slot->HasWorker() && !slot->IsReserved()) return slot;
  }
  return nullptr;
}

BaseSlot* BaseSlotManager::ForceAssignSlot() {
  if (BaseSlot* free = GetFreeSlot()) return free;
  std::vector<BaseSlot*> taken;
  for (const auto& ref : run->allSlots) {
    BaseSlot* slot = ref.Get();
    if (slot && (slot->HasWorker() || slot->IsReserved())) taken.push_back(slot);
  }
  if (taken.empty()) return nullptr;
  // The emptied slot's worker and its stored coins are lost on purpose: this is the price of
  // recovering a marked worker into a full base.
  BaseSlot* chosen = taken[world().random().Range(0, static_cast<int>(taken.size()))];
  chosen->ClearSlot();
  return chosen;
}

void BaseSlotManager::ClearAllSlots() {
  for (const auto& ref : run->allSlots)
    if (BaseSlot* slot = ref.Get()) slot->ClearSlot();
}

void BaseSlotManager::Register() {
  eng::Registry::Global()
      .Add<BaseSlotManager>("BaseSlotManager")
      .Op("ClearAllSlots", &BaseSlotManager::ClearAllSlots);
}
