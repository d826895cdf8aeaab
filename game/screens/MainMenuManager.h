// MainMenuManager: the main menu scene. Shows the coin balance as a plain number, switches the
// menu's panels (main, character selection, customisation, mode selection), starts play through
// the loading bar ("PlayGround", or "GamePlay2" for the second mode), opens the settings and
// the exit confirmation, quits, opens the three links and pays 300 coins for a rewarded video.
// Every button but the video's first plays "Click". Depends on: engine core, ui (Text), device
// (quit); game/economy/CoinManager, audio/AudioManager, screens/LoadingManager and MenuLinks;
// ads/Ads_Manager (the video request).
#pragma once

#include "engine/core/Object.h"

namespace eng {
class Text;
}

class MainMenuManager : public eng::Component {
 public:
  static constexpr int kVideoCoins = 300;

  // ---- scene data ----
  eng::Ref<eng::Object> ExitPanel;
  eng::Ref<eng::Object> SettingPanel;
  eng::Ref<eng::Text> coinText;
  eng::Ref<eng::Object> ModeSelectionPanel;
  eng::Ref<eng::Object> PlayerSelection;  // the customisation panel
  eng::Ref<eng::Object> mainBGPanel;
  eng::Ref<eng::Object> characterSelection;

  void UIUpdate(int coins);
  void PlayGame();
  void PlayGameCar();
  // The full bar first, then the mode panel in place of the customisation panel.
  void ModeSelection();
  void GoBackFromMode();
  void GoBackFromPlayer();
  void Btn_Back(eng::Object* go);
  void PlayerSelections();
  void SelectionNew();
  void ExitClick();
  void NoClick();
  void YesClick();
  void SettingClick();
  void MoreGamesClick();
  void PrivacyClick();
  void RateusClick();
  // A rewarded video; each earned reward plays "Click" and adds 300 coins.
  void AddCoiins();

  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

  static void Register();

 private:
  void Play(const char* sceneName);
};
