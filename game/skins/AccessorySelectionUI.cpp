// AccessorySelectionUI: preview, buy and choose accessories. See AccessorySelectionUI.h.
#include "game/skins/AccessorySelectionUI.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/audio/AudioManager.h"
#include "game/economy/CoinManager.h"
#include "game/skins/PlayerAccessoryManager.h"

// Both buttons and the price start hidden, and stay so when the list is empty. Otherwise the first
// accessory goes through the normal click handler, so it also plays "Click" and, if free or
// bought, is stored as chosen.
void AccessorySelectionUI::OnStart() {
  if (eng::Button* next = nextButton.Get()) next->object().SetActive(false);
  if (eng::Button* buy = buyButton.Get()) buy->object().SetActive(false);
  ShowPrice(-1);
  if (accessories.empty()) return;
  OnAccessoryButtonClick(0);
}

// Any negative price means hide; callers pass -1. The parent tag is switched along with the text
// so that no empty tag remains.
void AccessorySelectionUI::ShowPrice(int price) {
  eng::Text* text = priceText.Get();
  if (!text) return;
  text->SetText(price >= 0 ? std::to_string(price) : "");
  if (eng::Object* tag = text->object().Parent()) tag->SetActive(price >= 0);
}

// Shows exactly one of the two buttons, which is why OnStart hides them directly when neither
// should show.
void AccessorySelectionUI::ShowBuy(bool buy) {
  if (eng::Button* b = buyButton.Get()) b->object().SetActive(buy);
  if (eng::Button* next = nextButton.Get()) next->object().SetActive(!buy);
}

void AccessorySelectionUI::OnAccessoryButtonClick(int index) {
  if (!InList(index)) {
    eng::Log::Warning("AccessorySelectionUI: no accessory " + std::to_string(index) + " in the list");
    return;
  }
  // Set before the price is checked, because OnBuyButtonClick buys whatever was clicked last, even
  // if it is not owned yet.
  run->selectedIndex = index;
  AudioManager::PlayIfAny("Click");
  eng::Prefs& prefs = eng::Prefs::Of(world());
  const int price = accessories[index].price;
  const int bought = prefs.GetInt(prefkeys::Indexed(prefkeys::kAccessoryBoughtPrefix, index),
                                  prefkeys::kAccessoryBoughtDefault);
  if (PlayerAccessoryManager* preview = playerManager.Get()) preview->ActivateAccessory(index);
  // A price of 200 with no purchase stored shows the price and the buy button, and leaves the
  // stored choice alone: this is only a preview. A price of 0, or a stored 1, falls through and is
  // chosen at once.
  if (bought != 1 && price != 0) {
    ShowPrice(price);
    ShowBuy(true);
    return;
  }
  ShowBuy(false);
  ShowPrice(-1);
  prefs.SetInt(prefkeys::kSelectedAccessory, index);
}

void AccessorySelectionUI::OnBuyButtonClick() {
  const int index = run->selectedIndex;
  // Before any selection the index is -1, which fails this test and keeps the list from being read
  // out of range.
  if (!InList(index)) return;
  AudioManager::PlayIfAny("Click");
  const int price = accessories[index].price;
  CoinManager* coins = CoinManager::Instance.Get();
  // The coins are taken first, and the purchase is stored only if that worked. A missing coin
  // manager ends up at the same panel as too few coins.
  if (coins && coins->TrySpendCoins(price)) {
    eng::Prefs& prefs = eng::Prefs::Of(world());
    prefs.SetInt(prefkeys::Indexed(prefkeys::kAccessoryBoughtPrefix, index), 1);
    // Buying also chooses the accessory, so no second click is needed.
    prefs.SetInt(prefkeys::kSelectedAccessory, index);
    if (PlayerAccessoryManager* preview = playerManager.Get()) preview->ActivateAccessory(index);
    ShowBuy(false);
    ShowPrice(-1);
    return;
  }
  eng::Object* panel = notEnoughCoins.Get();
  if (!panel) return;
  panel->SetActive(true);
  // Real time: the panel goes away on schedule whatever the game's time scale. The first of two
  // such calls to run hides it.
  eng::Ref<eng::Object> ref(panel);
  // The panel is held by Ref, so one destroyed before the delay ends is skipped. Presses at 0 s
  // and 1 s hide it at 1.5 s, not 2.5 s.
  world().DelayedCall(
      kNotEnoughCoinsSeconds,
      [ref] {
        if (eng::Object* p = ref.Get()) p->SetActive(false);
      },
      true, &object());
}

// The choice is stored before the scene is loaded, because the load replaces this screen.
void AccessorySelectionUI::OnNextButtonClick(const std::string& nextSceneName) {
  AudioManager::PlayIfAny("Click");
  eng::Prefs::Of(world()).SetInt(prefkeys::kSelectedAccessory, run->selectedIndex);
  eng::SceneManager::Of(world()).LoadScene(nextSceneName);
}

void AccessorySelectionUI::Register() {
  eng::Registry::Global()
      .Add<AccessorySelectionUI>("AccessorySelectionUI")
      .Field("accessories", &AccessorySelectionUI::accessories)
      .Field("playerManager", &AccessorySelectionUI::playerManager)
      .Field("priceText", &AccessorySelectionUI::priceText)
      .Field("buyButton", &AccessorySelectionUI::buyButton)
      .Field("nextButton", &AccessorySelectionUI::nextButton)
      .Field("notEnoughCoins", &AccessorySelectionUI::notEnoughCoins)
      .Op("OnAccessoryButtonClick", &AccessorySelectionUI::OnAccessoryButtonClick)
      .Op("OnBuyButtonClick", &AccessorySelectionUI::OnBuyButtonClick)
      .Op("OnNextButtonClick", &AccessorySelectionUI::OnNextButtonClick);
}
