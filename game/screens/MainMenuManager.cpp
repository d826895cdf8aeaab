// MainMenuManager: the menu's panels, play, links, exit and the coin video. See MainMenuManager.h.
#include "game/screens/MainMenuManager.h"

#include <string>

#include "ads/Ads_Manager.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/economy/CoinManager.h"
#include "game/screens/LoadingManager.h"
#include "game/screens/MenuLinks.h"

namespace {

// A reference that resolves to null is skipped, so a panel left unassigned makes its button do
// less instead of crashing.
void SetShown(const eng::Ref<eng::Object>& object, bool shown) {
  if (eng::Object* o = object.Get()) o->SetActive(shown);
}

void Click() {
  AudioManager::PlayIfAny("Click");
}

}  // namespace

// OnCoinsChanged is static and can outlast this menu, so the Add here needs the matching Remove in
// OnDisable, with the same object and method. Changes made while the menu is disabled do not reach
// the text.
void MainMenuManager::OnEnable() {
  CoinManager::OnCoinsChanged.Add(this, &MainMenuManager::UIUpdate);
}

void MainMenuManager::OnDisable() {
  CoinManager::OnCoinsChanged.Remove(this, &MainMenuManager::UIUpdate);
}

// Fills the text once, since the event reports only later changes. Without a coin manager the text
// keeps what the scene gave it.
void MainMenuManager::OnStart() {
  // The first scene's coin manager persists, so it is here whenever the menu came from it.
  if (CoinManager* coins = CoinManager::Instance.Get()) UIUpdate(coins->Coins());
}

void MainMenuManager::UIUpdate(int coins) {
  if (eng::Text* text = coinText.Get()) text->SetText(std::to_string(coins));
}

// The empty action and `true` make the loading bar fill first and then load the scene. If a run is
// already going the request is dropped, though the click has sounded by then.
void MainMenuManager::Play(const char* sceneName) {
  Click();
  if (LoadingManager* loading = LoadingManager::Instance.Get()) loading->RunWithLoading({}, true, sceneName);
}

void MainMenuManager::PlayGame() {
  Play("PlayGround");
}

void MainMenuManager::PlayGameCar() {
  Play("GamePlay2");
}

// `false` and the empty name take the loading manager's path without a scene: the bar fills, the
// loading screen is hidden, and the panels are switched in that same step. If another run is
// going, the switch is dropped and the panels stay as they are.
void MainMenuManager::ModeSelection() {
  Click();
  LoadingManager* loading = LoadingManager::Instance.Get();
  if (!loading) return;
  // The action runs only after the bar has filled, by default 5 seconds later. It holds a Ref, not
  // `this`, so a menu destroyed in the meantime is found as null and nothing is touched.
  eng::Ref<MainMenuManager> self(this);
  loading->RunWithLoading(
      [self] {
        if (MainMenuManager* menu = self.Get()) {
          SetShown(menu->ModeSelectionPanel, true);
          SetShown(menu->PlayerSelection, false);
        }
      },
      false, "");
}

// One step back: undoes the switch made by ModeSelection, at once and without the bar.
void MainMenuManager::GoBackFromMode() {
  Click();
  SetShown(ModeSelectionPanel, false);
  SetShown(PlayerSelection, true);
}

// The next step back, from the customisation panel to the main one.
void MainMenuManager::GoBackFromPlayer() {
  Click();
  SetShown(PlayerSelection, false);
  SetShown(mainBGPanel, true);
}

// Shows only the object it is given and hides nothing itself; null is ignored.
void MainMenuManager::Btn_Back(eng::Object* go) {
  Click();
  if (go) go->SetActive(true);
}

// Hides both the main and the character panel, so it works from either of them.
void MainMenuManager::PlayerSelections() {
  Click();
  SetShown(PlayerSelection, true);
  SetShown(mainBGPanel, false);
  SetShown(characterSelection, false);
}

// Leaves PlayerSelection as it is; only the main panel makes way.
void MainMenuManager::SelectionNew() {
  Click();
  SetShown(characterSelection, true);
  SetShown(mainBGPanel, false);
}

// The confirmation opens over the current panels, which stay active, so NoClick only has to hide
// it again.
void MainMenuManager::ExitClick() {
  Click();
  SetShown(ExitPanel, true);
}

void MainMenuManager::NoClick() {
  Click();
  SetShown(ExitPanel, false);
}

void MainMenuManager::YesClick() {
  Click();
  eng::Device::Of(world()).Quit();
}

void MainMenuManager::SettingClick() {
  Click();
  SetShown(SettingPanel, true);
}

void MainMenuManager::MoreGamesClick() {
  Click();
  menulinks::Open(world(), menulinks::Link::MoreGames);
}

void MainMenuManager::PrivacyClick() {
  Click();
  menulinks::Open(world(), menulinks::Link::Privacy);
}

void MainMenuManager::RateusClick() {
  Click();
  menulinks::Open(world(), menulinks::Link::RateUs);
}

// Without an ad manager the press does nothing, not even a sound. The click belongs to the reward
// callback, so a video that earns nothing is silent and pays nothing. The lambda captures nothing
// and looks up the coin manager when the reward arrives, not when the video is requested.
void MainMenuManager::AddCoiins() {
  Ads_Manager* ads = Ads_Manager::instance.Get();
  if (!ads) return;
  ads->ShowRewardedVideo(Ads_Manager::RewardUserDelegate(this, [] {
    Click();
    if (CoinManager* coins = CoinManager::Instance.Get()) coins->AddCoins(kVideoCoins);
  }));
}

void MainMenuManager::Register() {
  eng::Registry::Global()
      .Add<MainMenuManager>("MainMenuManager")
      .Field("ExitPanel", &MainMenuManager::ExitPanel)
      .Field("SettingPanel", &MainMenuManager::SettingPanel)
      .Field("coinText", &MainMenuManager::coinText)
      .Field("ModeSelectionPanel", &MainMenuManager::ModeSelectionPanel)
      .Field("PlayerSelection", &MainMenuManager::PlayerSelection)
      .Field("mainBGPanel", &MainMenuManager::mainBGPanel)
      .Field("characterSelection", &MainMenuManager::characterSelection)
      .Op("UIUpdate", &MainMenuManager::UIUpdate)
      .Op("PlayGame", &MainMenuManager::PlayGame)
      .Op("PlayGameCar", &MainMenuManager::PlayGameCar)
      .Op("ModeSelection", &MainMenuManager::ModeSelection)
      .Op("GoBackFromMode", &MainMenuManager::GoBackFromMode)
      .Op("GoBackFromPlayer", &MainMenuManager::GoBackFromPlayer)
      .Op("Btn_Back", &MainMenuManager::Btn_Back)
      .Op("PlayerSelections", &MainMenuManager::PlayerSelections)
      .Op("SelectionNew", &MainMenuManager::SelectionNew)
      .Op("ExitClick", &MainMenuManager::ExitClick)
      .Op("NoClick", &MainMenuManager::NoClick)
      .Op("YesClick", &MainMenuManager::YesClick)
      .Op("SettingClick", &MainMenuManager::SettingClick)
      .Op("MoreGamesClick", &MainMenuManager::MoreGamesClick)
      .Op("PrivacyClick", &MainMenuManager::PrivacyClick)
      .Op("RateusClick", &MainMenuManager::RateusClick)
      .Op("AddCoiins", &MainMenuManager::AddCoiins);
}
