// WorkerTriggerUI: the placed worker's touch response. The player touching a base worker opens
// the HUD's worker panel and collects its coins at once; touching a worker a stealer took
// offers the HUD's take-back (the steal-back button, or the filler for a marked worker);
// leaving closes the worker's panels and cancels a take-back not yet made.
// Depends on: engine core, physics; game/economy/CoinGenerator, hud/UIManager,
// player/AttackSimpleAddon (in the .cpp).
#pragma once

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

class CoinGenerator;

class WorkerTriggerUI : public eng::Component {
 public:
  void OnCreate() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Register();

 private:
  struct Runtime {
    eng::Ref<CoinGenerator> coinGenerator;  // the one on this object, looked up at creation
  };
  eng::RunState<Runtime> run;
};
