// WorkerSelectable: the shop counter on every walking worker. While the player stands in the
// worker's trigger the HUD offers a buy button for it; BuyWorker checks for a free base slot,
// takes the price from the coin balance, reserves the slot and sends the worker to the base.
// Outside a scene's initial release a purchase also puts a pooled worker back on the road 9 s
// of real time later. Failures show a short HUD panel.
// Depends on: engine core, physics (trigger contact), scene (templates); CoinManager,
// AudioManager, BaseSlotManager, BaseSlot, UIManager, AIManager, StraightLooper.
#pragma once

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"

namespace eng {
class Template;
}

class BaseSlot;
class StraightLooper;

class WorkerSelectable : public eng::Component {
 public:
  std::shared_ptr<eng::Template> idlePrefab;  // the placed worker created in the slot on arrival
  int price = 10;

  // Run-time state; a copy (Instantiate) has bought nothing: the slot and the looper belong to
  // the original.
  struct Runtime {
    // Set by the last successful purchase; read and cleared by AIManager on arrival at the base.
    eng::Ref<BaseSlot> reservedSlot;
    eng::Ref<StraightLooper> looper;
    bool isPlayerInside = false;
  };
  eng::RunState<Runtime> run;

  // Delay of the pooled worker's return to the road after a purchase, in real time.
  static constexpr float kReleaseDelay = 9.0f;
  static constexpr float kPanelSeconds = 1.0f;

  void BuyWorker();
  // Show the HUD's NotEnoughCoins / NotFreeSlot panel for one second of game time.
  eng::Routine showPanel();
  eng::Routine showSlotPanel();

  void OnCreate() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Register();

 private:
  static eng::Routine ShowFor(eng::Ref<eng::Object> panel, float seconds);
};
