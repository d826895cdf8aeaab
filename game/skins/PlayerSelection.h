// PlayerSelection: the main menu's skin screen. Shows the skin models one at a time (each
// dancing its own dance after the screen's popup), browses them both ways with wrap-around and
// selects one: the choice is stored under "selectedcat" at once, and after the loading bar the
// customisation panel opens with the preview model wearing it. Every skin is owned from the
// first run (the screen writes "selectedcat" = 0 and "cat" + i = 1 the first time it opens), so
// the select button is the only one shown. A stored skin outside the list opens skin 0; with no
// skins the screen does nothing.
// Depends on: engine core, anim (Animator), prefs, log; game/PrefKeys, audio/AudioManager,
// economy/CoinManager, screens/LoadingManager and MainMenuManager, skins/PlayerAccessoryManager.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {
class Animator;
}
class MainMenuManager;
class PlayerAccessoryManager;

class PlayerSelection : public eng::Component {
 public:
  eng::Ref<MainMenuManager> menu;
  eng::Ref<PlayerAccessoryManager> accessoriesManager;  // the customisation panel's preview model
  eng::Ref<eng::Object> btn_select;
  eng::Ref<eng::Object> btn_buy;
  eng::Ref<eng::Object> btn_watchvideo;
  eng::Ref<eng::Object> image_lock;
  eng::Ref<eng::Object> price_bar;
  eng::Ref<eng::Object> catholder;
  std::vector<eng::Ref<eng::Object>> allcats;  // entry i shows skin i
  eng::Ref<eng::Animator> catpopup;            // states "popup" and "Popnew"
  eng::Ref<eng::Object> customizationObject;
  eng::Ref<eng::Object> customizationParticle;

  struct Runtime {
    int catindex = 0;  // the skin shown now
  };
  eng::RunState<Runtime> run;

  void Btn_Next();
  void Btn_Perivious();
  void ShowCharacterByIndex(int index);
  void Btn_Select();
  void Btn_Back();
  // Doubles the balance. Kept for scene data, and bound to no shipped button: it pays for nothing.
  void Btn_AddCoins();
  void ShowCoins();

  void OnEnable() override;
  void OnDisable() override;

  static void Register();

 private:
  void PrefInitialization();
  void CatSkinsCheck();
  void ShowCharacters(int index);
  void Falls_All_Cat();
  void PlayPopup(const char* state);
  int Count() const { return static_cast<int>(allcats.size()); }
};
