// CoinGenerator: a placed worker's coin store. Earns coinsPerSecond every second of game time
// while bound to a slot, shows the store on its own and its slot's labels, pays it out on
// collect and, with the sale price, on a sale. Also carries the steal-back cycle: a taken
// worker is picked up onto the player's carry point, put down in a claimed slot, or dropped
// back where it was picked up.
// Depends on: engine core, physics, ui/Text, core/Registry; game/base/BaseSlot(Trigger),
// economy/CoinManager, audio/AudioManager, hud/UIManager (in the .cpp).
#pragma once

#include <iterator>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"

namespace eng {
class Text;
}
class BaseSlot;

// Normal: a worker of the player's base. Enemy: one taken by a stealer (or placed in an
// enemy base); touching it offers the steal-back and no stealer takes it again.
enum class WorkerType { Normal = 0, Enemy = 1 };

template <>
struct eng::EnumNames<WorkerType> {
  static constexpr const char* const kList[] = {"Normal", "Enemy"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};

class CoinGenerator : public eng::Component {
 public:
  int coinsPerSecond = 5;
  // Paid on a sale on top of the stored coins.
  int sellPrice = 100;
  WorkerType workerType = WorkerType::Normal;
  // A marked worker, recovered through the HUD's short filler; the HUD clears the flag.
  bool isRewardedWorker = false;
  // The icon shown on a marked worker; the HUD hides it on recovery.
  eng::Ref<eng::Object> adImg;

  int StoredCoins() const { return run->storedCoins; }
  // The slot last bound by Init; a stealer frees it when it takes the worker.
  BaseSlot* MySlot() const;
  bool IsStolen() const { return run->isStolen; }

  // Binds the worker to the slot and starts earning.
  void Init(BaseSlot* slot);
  void CollectCoins();
  // Pays the stored coins and the sale price (two balance changes), frees the slot, removes
  // the worker.
  void Sell();
  // The player picks a taken worker up onto `carryPoint`, claiming `slot`; without a slot it
  // warns, shows the no-free-slot panel for a second and stays. True when it was picked up.
  bool Steal(eng::Transform* carryPoint, BaseSlot* slot);
  // A carried worker moves onto another carry point (the player switched characters); false
  // for a worker not being carried.
  bool FollowCarryPoint(eng::Transform* carryPoint);
  // Puts a carried worker into its claimed slot; nothing for a worker not being carried.
  void PlaceInBase();
  // Drops a carried worker back where it was picked up; nothing when not carried.
  void ReturnToOriginalPosition();
  // Shows the HUD's no-free-slot panel for 1 s of game time.
  eng::Routine showSlotPanel();

  static void Register();

 private:
  void StartGenerating();
  eng::Routine GenerateRoutine();
  void StopGenerating();
  void UpdateUI();
  void SetOwnColliderEnabled(bool value);

  eng::Ref<eng::Text> storedCoinsText;

  struct Runtime {
    int storedCoins = 0;
    bool isGenerating = false;
    eng::RoutineHandle generateRoutine;
    eng::Ref<BaseSlot> mySlot;
    bool isStolen = false;
    eng::Ref<BaseSlot> targetSlot;
    eng::Ref<eng::Object> playerHead;  // the carry point's object
    eng::Vec3 originalPosition;
    eng::Quat originalRotation;
  };
  eng::RunState<Runtime> run;
};
