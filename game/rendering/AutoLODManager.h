// AutoLODManager: one per play scene. Every updateInterval of game time it measures the
// distance from the player to each registered AutoOptimizer and switches those beyond
// farDistance to the far level and those inside mediumDistance to the near level, again at
// every check; between the two an object keeps whatever level it had. Both tests are strict,
// so an object exactly at either distance keeps its level. A paused game (time scale 0)
// gathers no time and checks nothing. The list of objects is shared by every manager, outlives
// scene loads (objects leave it when destroyed) and starts empty with each World.
// Depends on: engine core (Object, World time, Ref, WorldResets), game/rendering/AutoOptimizer.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

class AutoOptimizer;

class AutoLODManager : public eng::Component {
 public:
  static inline eng::Ref<AutoLODManager> instance;  // the manager created last

  eng::Ref<eng::Object> player;
  float mediumDistance = 20;
  float farDistance = 40;
  float updateInterval = 0.25f;  // seconds of game time between checks

  void OnCreate() override;
  void OnUpdate() override;

  static void Register(AutoOptimizer* obj);
  static void Unregister(AutoOptimizer* obj);
  // The registered objects, in registration order.
  static const std::vector<eng::Ref<AutoOptimizer>>& Objects() { return allObjects; }

  static void RegisterType();

 private:
  struct Runtime {
    float timer = 0;
  };

  static inline std::vector<eng::Ref<AutoOptimizer>> allObjects;

  eng::RunState<Runtime> run;
};
