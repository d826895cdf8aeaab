#include "game/economy/CoinUI.h"

#include <string>

#include "engine/core/Registry.h"
#include "game/economy/CoinManager.h"

void CoinUI::OnEnable() {
  CoinManager::OnCoinsChanged.Add(this, &CoinUI::UpdateCoinText);
}

void CoinUI::OnDisable() {
  CoinManager::OnCoinsChanged.Remove(this, &CoinUI::UpdateCoinText);
}

void CoinUI::OnStart() {
  // Without a balance component there is nothing to show; the label keeps its scene text.
  if (CoinManager::Instance) UpdateCoinText(CoinManager::Instance->Coins());
}

void CoinUI::UpdateCoinText(int coins) {
  if (coinText) coinText->SetText(std::to_string(coins));
}

void CoinUI::Register() {
  eng::Registry::Global().Add<CoinUI>("CoinUI").Field("coinText", &CoinUI::coinText);
}
