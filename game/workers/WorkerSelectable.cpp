#include "game/workers/WorkerSelectable.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "game/audio/AudioManager.h"
#include "game/base/BaseSlot.h"
#include "game/base/BaseSlotManager.h"
#include "game/economy/CoinManager.h"
#include "game/hud/UIManager.h"
#include "game/workers/AIManager.h"
#include "game/workers/StraightLooper.h"

void WorkerSelectable::OnCreate() {
  run->looper = GetComponent<StraightLooper>();
}

void WorkerSelectable::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  run->isPlayerInside = true;
  if (UIManager::Instance) UIManager::Instance->ShowBuyButton(this);
}

void WorkerSelectable::OnTriggerExit(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  run->isPlayerInside = false;
  // Forgets whichever worker the HUD holds, even one entered after this one.
  if (UIManager::Instance) UIManager::Instance->HideBuyButton();
}

void WorkerSelectable::BuyWorker() {
  if (!run->isPlayerInside) return;

  // The looper is needed only after the coins are spent and the slot reserved; a worker without
  // one must not get that far, or the player would pay for a worker that never leaves the road.
  if (!run->looper) run->looper = GetComponent<StraightLooper>();
  if (!run->looper) {
    eng::Log::Warning("WorkerSelectable on " + object().name +
                      ": no StraightLooper; the worker cannot be bought");
    return;
  }

  BaseSlot* slot = BaseSlotManager::Instance ? BaseSlotManager::Instance->GetFreeSlot() : nullptr;
  AIManager* manager = world().FindObjectOfType<AIManager>();

  // The slot test comes first: with neither a slot nor the coins the player sees only this.
  if (!slot) {
    StartRoutine(showSlotPanel());
    if (UIManager::Instance) UIManager::Instance->HideBuyButton();
    return;
  }

  // The button stays, with this worker still current, so the player may press again.
  if (!CoinManager::Instance || !CoinManager::Instance->TrySpendCoins(price)) {
    StartRoutine(showPanel());
    return;
  }

  if (AudioManager::Instance) AudioManager::Instance->Play("cash", 1);

  run->reservedSlot = slot;
  slot->ReserveSlot();

  run->looper->TakeToBase();
  // Neither the player's touch nor the mid-point volume may see a bought worker; the road
  // enables the collider again when the worker is released next time.
  if (auto* collider = GetComponent<eng::Collider>()) collider->SetEnabled(false);

  if (UIManager::Instance) UIManager::Instance->HideBuyButton();

  // During the initial release the road fills itself; the purchase takes nothing from the pool.
  if (AIManager::isFirstTimeSpawn || !manager) return;
  eng::Ref<eng::Object> newWorker = manager->GetInactiveWorkerFromPool();
  if (!newWorker) return;
  eng::Ref<AIManager> owner = manager;
  // Real time, so the road refills while the game is paused. The call may outlive the worker
  // or the manager (a scene change, a removed component): test both when it fires.
  world().DelayedCall(
      kReleaseDelay,
      [newWorker, owner] {
        if (!newWorker || !owner) return;
        newWorker->SetActive(true);
        auto* released = newWorker->GetComponent<StraightLooper>();
        if (!released) released = newWorker->AddComponent<StraightLooper>();
        released->Init(owner->startPoint, owner->endPoint, owner->basePoint, owner->midPoint, owner);
        released->RestartAtStart();
      },
      /*realTime=*/true, &manager->object());
}

eng::Routine WorkerSelectable::showPanel() {
  return ShowFor(UIManager::Instance ? UIManager::Instance->NotEnoughCoins : nullptr, kPanelSeconds);
}

eng::Routine WorkerSelectable::showSlotPanel() {
  return ShowFor(UIManager::Instance ? UIManager::Instance->NotFreeSlot : nullptr, kPanelSeconds);
}

// Each failed press runs its own copy; an earlier one hides the panel under a later one.
eng::Routine WorkerSelectable::ShowFor(eng::Ref<eng::Object> panel, float seconds) {
  if (panel) panel->SetActive(true);
  co_await eng::WaitSeconds(seconds);
  if (panel) panel->SetActive(false);
}

void WorkerSelectable::Register() {
  eng::Registry::Global()
      .Add<WorkerSelectable>("WorkerSelectable")
      .Field("idlePrefab", &WorkerSelectable::idlePrefab)
      .Field("price", &WorkerSelectable::price)
      .Op("BuyWorker", &WorkerSelectable::BuyWorker);
}
