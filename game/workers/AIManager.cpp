/*
 * Keeps a queue of inactive workers and cycles them along the road. The start step fills the
 * queue, then a routine releases workers at intervals; a released worker leaves the queue and
 * walks under its StraightLooper, which calls back here on arrival. Both arrival handlers switch
 * the worker off and put it at the back of the queue, from where a later release can take it
 * again. The static isFirstTimeSpawn holds back replacements for workers taken to base while the
 * initial release is still running.
 */
#include "game/workers/AIManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/Registry.h"
#include "engine/core/WorldResets.h"
#include "engine/scene/SceneLoader.h"
#include "game/base/BaseSlot.h"
#include "game/workers/StraightLooper.h"
#include "game/workers/WorkerSelectable.h"

void AIManager::OnStart() {
  // The pool must be filled first, since the release routine draws from it.
  FillPool();
  StartRoutine(InitialRelease());
}

void AIManager::FillPool() {
  eng::Vec3 start = startPoint ? startPoint->transform().Position() : transform().Position();
  for (int i = 0; i < initialWorkerCount; ++i) {
    if (i >= static_cast<int>(workerPrefabs.size()) || !workerPrefabs[i]) {
      eng::Log::Warning("AIManager on " + object().name + ": no worker template for pool entry " +
                        std::to_string(i) + "; the pool stays smaller");
      // Stops at the first gap, even if later entries have templates. With 3 templates and a count
      // of 5, the pool holds 3 workers and one warning is logged.
      break;
    }
    eng::Object* worker = workerPrefabs[i]->Instantiate(start, eng::Quat::Identity());
    if (!worker) continue;
    worker->SetActive(false);
    run->workerPool.emplace_back(worker);
  }
}

// With the default 5 workers and 1.5 seconds, releases fall at about 0, 1.5, 3, 4.5 and 6 seconds,
// and the flag drops at about 7.5, after the last wait.
eng::Routine AIManager::InitialRelease() {
  for (int i = 0; i < initialWorkerCount; ++i) {
    isFirstTimeSpawn = true;
    SpawnNewWorker();
    co_await eng::WaitSeconds(spawnDelay);
  }
  isFirstTimeSpawn = false;
}

void AIManager::SpawnNewWorker() {
  if (run->workerPool.empty()) return;
  eng::Ref<eng::Object> head = run->workerPool.front();
  run->workerPool.pop_front();
  if (!head) return;  // gone with its scene
  head->SetActive(true);
  auto* looper = head->GetComponent<StraightLooper>();
  if (!looper) looper = head->AddComponent<StraightLooper>();
  // Init runs on each release, so a reused worker gets this manager's current road points and a
  // fresh list of its parts.
  looper->Init(startPoint, endPoint, basePoint, midPoint, this);
  looper->RestartAtStart();
}

void AIManager::OnWorkerReachedEnd(eng::Object* worker) {
  StartRoutine(RespawnAfterEnd(worker));
}

// The worker is held as a reference because it may be destroyed during the wait; it is therefore
// tested again afterwards. If it has gone, the next worker is still released.
eng::Routine AIManager::RespawnAfterEnd(eng::Ref<eng::Object> worker) {
  if (!worker) co_return;
  if (auto* looper = worker->GetComponent<StraightLooper>()) looper->Despawn();
  co_await eng::WaitSeconds(respawnDelay);
  if (worker) {
    worker->SetActive(false);
    // With B and C waiting, a returning A makes the queue B, C, A, and B walks next.
    run->workerPool.push_back(worker);
  }
  // The queue's head walks next, not necessarily the worker that just came back.
  SpawnNewWorker();
}

void AIManager::OnWorkerTakenToBase(eng::Object* worker) {
  eng::Ref<eng::Object> walker(worker);
  auto* selectable = walker ? walker->GetComponent<WorkerSelectable>() : nullptr;
  if (selectable && selectable->run->reservedSlot) {
    BaseSlot* slot = selectable->run->reservedSlot.Get();
    if (selectable->idlePrefab) {
      // The slot's local rotation, not its world one, and not parented to the slot.
      eng::Object* placed =
          selectable->idlePrefab->Instantiate(slot->transform().Position(), slot->transform().localRotation);
      if (placed) slot->AssignWorker(placed);
    } else {
      eng::Log::Warning("WorkerSelectable on " + walker->name + ": no idlePrefab; nothing is placed");
    }
    // Cleared because the walker is pooled and reused; on its next trip it must not still point at
    // this slot.
    selectable->run->reservedSlot.Reset();
  }
  if (walker) {
    walker->SetActive(false);
    run->workerPool.push_back(walker);
  }
  // During the initial release the routine is still sending workers out, so no extra one is
  // scheduled.
  if (!isFirstTimeSpawn) StartRoutine(ReplaceAfterDelay());
}

eng::Routine AIManager::ReplaceAfterDelay() {
  co_await eng::WaitSeconds(spawnDelay);
  SpawnNewWorker();
}

// The worker leaves the queue, so SpawnNewWorker cannot release it until something queues it
// again. The result is also null when the head's object no longer exists.
eng::Object* AIManager::GetInactiveWorkerFromPool() {
  if (run->workerPool.empty()) return nullptr;
  eng::Ref<eng::Object> head = run->workerPool.front();
  run->workerPool.pop_front();
  return head.Get();
}

void AIManager::Register() {
  eng::Registry::Global()
      .Add<AIManager>("AIManager")
      .Field("workerPrefabs", &AIManager::workerPrefabs)
      .Field("startPoint", &AIManager::startPoint)
      .Field("endPoint", &AIManager::endPoint)
      .Field("basePoint", &AIManager::basePoint)
      .Field("midPoint", &AIManager::midPoint)
      .Field("initialWorkerCount", &AIManager::initialWorkerCount)
      .Field("spawnDelay", &AIManager::spawnDelay)
      .Field("respawnDelay", &AIManager::respawnDelay)
      .Op("SpawnNewWorker", &AIManager::SpawnNewWorker)
      .Op("OnWorkerReachedEnd", &AIManager::OnWorkerReachedEnd)
      .Op("OnWorkerTakenToBase", &AIManager::OnWorkerTakenToBase);
  // The initial release starts over with each run.
  eng::ResetWithEachWorld([] { isFirstTimeSpawn = true; });
}
