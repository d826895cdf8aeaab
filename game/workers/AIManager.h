// AIManager: the worker road of a play scene. Owns a fixed pool of walking-worker objects made
// from templates on its first frame, releases them onto the road one after another, takes them
// back when they reach the road's end, and turns a bought worker that reaches the base point
// into a placed worker in the slot reserved for it. Other components find it by type.
// Depends on: engine core, scene (templates); StraightLooper, WorkerSelectable, BaseSlot.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"

namespace eng {
class Template;
}

class AIManager : public eng::Component {
 public:
  std::vector<std::shared_ptr<eng::Template>> workerPrefabs;  // entry i makes pooled worker i
  eng::Ref<eng::Object> startPoint;
  eng::Ref<eng::Object> endPoint;
  eng::Ref<eng::Object> basePoint;
  eng::Ref<eng::Object> midPoint;
  int initialWorkerCount = 5;
  float spawnDelay = 1.5f;    // gap between the initial releases; delay of a replacement
  float respawnDelay = 2.0f;  // time a worker stays hidden at the road's end

  // True while a scene's initial staggered release runs; lasts for the whole run, not per
  // scene. Replacement releases happen only while it is false.
  static inline bool isFirstTimeSpawn = true;

  // Releases the pool's head onto the road; nothing when the pool is empty.
  void SpawnNewWorker();
  void OnWorkerReachedEnd(eng::Object* worker);
  void OnWorkerTakenToBase(eng::Object* worker);
  // Dequeues the pool's head, or nullptr when the pool is empty.
  eng::Object* GetInactiveWorkerFromPool();

  void OnStart() override;

  static void Register();

 private:
  void FillPool();
  eng::Routine InitialRelease();
  eng::Routine RespawnAfterEnd(eng::Ref<eng::Object> worker);
  eng::Routine ReplaceAfterDelay();

  // A copy (Instantiate) never takes another road's pool.
  struct Runtime {
    std::deque<eng::Ref<eng::Object>> workerPool;  // inactive workers waiting, first in first out
  };
  eng::RunState<Runtime> run;
};
