// CharacterSelectionShop: the tab buttons and the pages they show.
#include "game/characters/CharacterSelectionShop.h"

#include "engine/core/Registry.h"
#include "engine/ui/Button.h"

namespace {

// An empty or expired reference is skipped, so a tab without its marker still switches its page.
void SetShown(const eng::Ref<eng::Object>& o, bool shown) {
  if (eng::Object* object = o.Get()) object->SetActive(shown);
}

}  // namespace

// The player tab is shown before any press, so the opening state does not depend on which pages
// were left active in the scene. Either button may be absent.
void CharacterSelectionShop::OnStart() {
  ShowPlayerPanel();
  if (eng::Button* b = playerButton.Get()) b->AddListener(*this, [this] { ShowPlayerPanel(); });
  if (eng::Button* b = shopButton.Get()) b->AddListener(*this, [this] { ShowShopPanel(); });
}

void CharacterSelectionShop::ShowPlayerPanel() {
  ShowTab(true);
}

void CharacterSelectionShop::ShowShopPanel() {
  ShowTab(false);
}

// Each call sets both pages and both markers, so pressing the open tab again changes nothing. With
// player true, playerPanel and playerFlyer go on while shopPanel and shopFlyer go off.
void CharacterSelectionShop::ShowTab(bool player) {
  SetShown(player ? playerPanel : shopPanel, true);
  SetShown(player ? shopPanel : playerPanel, false);
  SetShown(player ? playerFlyer : shopFlyer, true);
  SetShown(player ? shopFlyer : playerFlyer, false);
}

void CharacterSelectionShop::Register() {
  eng::Registry::Global()
      .Add<CharacterSelectionShop>("CharacterSelectionShop")
      .Field("playerButton", &CharacterSelectionShop::playerButton)
      .Field("shopButton", &CharacterSelectionShop::shopButton)
      .Field("playerPanel", &CharacterSelectionShop::playerPanel)
      .Field("shopPanel", &CharacterSelectionShop::shopPanel)
      .Field("playerFlyer", &CharacterSelectionShop::playerFlyer)
      .Field("shopFlyer", &CharacterSelectionShop::shopFlyer);
}
