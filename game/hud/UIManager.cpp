// UIManager: the play scene's HUD (coin counter, buy button, worker panel, timed panels).
#include "game/hud/UIManager.h"

#include <string>

#include "engine/scene/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/CoinManager.h"
#include "game/workers/WorkerSelectable.h"

namespace {

void SetShown(const eng::Ref<eng::Object>& object, bool shown) {
  if (eng::Object* o = object.Get()) o->SetActive(shown);
}

}  // namespace

void UIManager::OnCreate() {
  Instance = this;
  SetShown(buyButtonGO, false);
  SetShown(workerPanel, false);
  // Added beside whatever the scene binds to these buttons.
  if (eng::Button* b = collectButton.Get()) b->AddListener(*this, [this] { OnCollectPressed(); });
  if (eng::Button* b = sellButton.Get()) b->AddListener(*this, [this] { OnSellPressed(); });
}

void UIManager::OnEnable() {
  CoinManager::OnCoinsChanged.Add(this, &UIManager::UpdateCoinsUI);
}

void UIManager::OnDisable() {
  CoinManager::OnCoinsChanged.Remove(this, &UIManager::UpdateCoinsUI);
}

void UIManager::OnStart() {
  if (CoinManager::Instance) UpdateCoinsUI(CoinManager::Instance->Coins());
}

void UIManager::UpdateCoinsUI(int newAmount) {
  if (eng::Text* text = coinText.Get()) text->SetText("$ " + std::to_string(newAmount));
}

// Runs on whichever component the caller picks, so it reads everything it needs from the HUD
// before the wait and never touches the HUD afterwards: the HUD may be gone by then.
eng::Routine UIManager::startCoins() {
  eng::Ref<eng::Object> effect = UiParticle;
  SetShown(effect, true);
  co_await eng::WaitSeconds(1.5f);
  SetShown(effect, false);
}

void UIManager::ShowBuyButton(WorkerSelectable* worker) {
  currentWorker = worker;
  SetShown(buyButtonGO, true);
}

void UIManager::HideBuyButton() {
  currentWorker.Reset();
  SetShown(buyButtonGO, false);
}

void UIManager::OnBuyButtonPressed() {
  // BuyWorker decides about the button itself.
  if (WorkerSelectable* worker = currentWorker.Get()) worker->BuyWorker();
}

void UIManager::ShowWorkerUI(CoinGenerator* worker) {
  activeWorker = worker;
  SetShown(workerPanel, true);
}

void UIManager::HideWorkerUI() {
  activeWorker.Reset();
  SetShown(workerPanel, false);
}

void UIManager::OnCollectPressed() {
  StartRoutine(startCoins());
  if (CoinGenerator* worker = activeWorker.Get()) worker->CollectCoins();
}

void UIManager::OnSellPressed() {
  StartRoutine(startCoins());
  if (CoinGenerator* worker = activeWorker.Get()) worker->Sell();
  HideWorkerUI();
}

void UIManager::hideStealUI() {
  if (eng::Button* b = stealButton.Get()) b->object().SetActive(false);
}

void UIManager::StopAdFiller() {
  StopRoutine(adFillerRoutine);  // also clears the handle
  SetShown(adFillerPanel, false);
  if (eng::Image* image = adFillerImage.Get()) image->SetFillAmount(0);
}

void UIManager::Register() {
  eng::Registry::Global()
      .Add<UIManager>("UIManager")
      .Field("buyButtonGO", &UIManager::buyButtonGO)
      .Field("workerPanel", &UIManager::workerPanel)
      .Field("collectButton", &UIManager::collectButton)
      .Field("sellButton", &UIManager::sellButton)
      .Field("stealButton", &UIManager::stealButton)
      .Field("coinText", &UIManager::coinText)
      .Field("NotEnoughCoins", &UIManager::NotEnoughCoins)
      .Field("NotFreeSlot", &UIManager::NotFreeSlot)
      .Field("stealingMsgPanel", &UIManager::stealingMsgPanel)
      .Field("UiParticle", &UIManager::UiParticle)
      .Field("adFillerPanel", &UIManager::adFillerPanel)
      .Field("adFillerImage", &UIManager::adFillerImage)
      .Op("OnBuyButtonPressed", &UIManager::OnBuyButtonPressed)
      .Op("HideBuyButton", &UIManager::HideBuyButton)
      .Op("HideWorkerUI", &UIManager::HideWorkerUI)
      .Op("hideStealUI", &UIManager::hideStealUI)
      .Op("StopAdFiller", &UIManager::StopAdFiller);
}
