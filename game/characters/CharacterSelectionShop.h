// CharacterSelectionShop: the character shop's two tabs, a player tab (the characters) and a
// shop tab, each a page with a marker shown beside it. Opens on the player tab.
// Depends on: engine core, ui/Button, scene/Registry.
#pragma once

#include "engine/core/Object.h"

namespace eng {
class Button;
}

class CharacterSelectionShop : public eng::Component {
 public:
  eng::Ref<eng::Button> playerButton;
  eng::Ref<eng::Button> shopButton;
  eng::Ref<eng::Object> playerPanel;
  eng::Ref<eng::Object> shopPanel;
  eng::Ref<eng::Object> playerFlyer;
  eng::Ref<eng::Object> shopFlyer;

  void OnStart() override;

  static void Register();

 private:
  void ShowPlayerPanel();
  void ShowShopPanel();
  void ShowTab(bool player);
};
