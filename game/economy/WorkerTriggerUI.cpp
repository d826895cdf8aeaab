// WorkerTriggerUI: the placed worker's response to the player's touch.
#include "game/economy/WorkerTriggerUI.h"

#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"
#include "game/economy/CoinGenerator.h"
#include "game/hud/UIManager.h"
#include "game/player/AttackSimpleAddon.h"

void WorkerTriggerUI::OnCreate() {
  run->coinGenerator = GetComponent<CoinGenerator>();
}

void WorkerTriggerUI::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  CoinGenerator* generator = run->coinGenerator.Get();
  if (!generator) return;
  UIManager* hud = UIManager::Instance.Get();
  if (generator->workerType != WorkerType::Normal) {
    // A taken worker: only the player's own body (the object with the attack add-on, which
    // holds the carry point) is offered the take-back.
    auto* player = other.object().GetComponent<AttackSimpleAddon>();
    if (player && hud) hud->ShowStealUI(generator, player);
    return;
  }
  if (hud) hud->ShowWorkerUI(generator);
  generator->CollectCoins();  // the touch itself pays
  if (hud) StartRoutine(hud->startCoins());
}

void WorkerTriggerUI::OnTriggerExit(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  UIManager* hud = UIManager::Instance.Get();
  if (!hud) return;
  hud->HideWorkerUI();
  hud->hideStealUI();
  hud->StopAdFiller();
}

void WorkerTriggerUI::Register() {
  eng::Registry::Global().Add<WorkerTriggerUI>("WorkerTriggerUI");
}
