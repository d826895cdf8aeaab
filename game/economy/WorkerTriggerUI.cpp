// WorkerTriggerUI: the placed worker's response to the player's touch.
#include "game/economy/WorkerTriggerUI.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "game/economy/CoinGenerator.h"
#include "game/hud/UIManager.h"

void WorkerTriggerUI::OnCreate() {
  coinGenerator = GetComponent<CoinGenerator>();
}

void WorkerTriggerUI::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  CoinGenerator* generator = coinGenerator.Get();
  if (!generator) return;
  if (generator->workerType != WorkerType::Normal) {
    // A taken worker: the steal-back offer belongs to the HUD's steal-back, which is not
    // part of the game yet; touching it does nothing for now.
    return;
  }
  UIManager* hud = UIManager::Instance.Get();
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
