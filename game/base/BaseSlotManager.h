// BaseSlotManager: the per-scene owner of the base's slots. Collects every active slot once
// at creation (that order decides which free slot goes first) and hands out a free slot, or,
// for the recovery of a marked stolen worker, a slot emptied at random when none is free.
// Depends on: engine core (World, Random); game/base/BaseSlot.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

class BaseSlot;

class BaseSlotManager : public eng::Component {
 public:
  // The live manager of the current scene.
  static inline eng::Ref<BaseSlotManager> Instance;

  // The first collected slot neither occupied nor reserved; nullptr when there is none.
  BaseSlot* GetFreeSlot();
  // A free slot, else a random occupied or reserved slot cleared for the caller (its worker
  // and stored coins are lost); nullptr only when the scene has no slots.
  BaseSlot* ForceAssignSlot();
  void ClearAllSlots();

  void OnCreate() override;

  static void Register();

 private:
  struct Runtime {
    std::vector<eng::Ref<BaseSlot>> allSlots;  // collected at creation
  };
  eng::RunState<Runtime> run;
};
