// PlayerSelection: browse and select the skins. See PlayerSelection.h.
#include "game/skins/PlayerSelection.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "game/PrefKeys.h"
#include "game/audio/AudioManager.h"
#include "game/economy/CoinManager.h"
#include "game/screens/LoadingManager.h"
#include "game/screens/MainMenuManager.h"
#include "game/skins/PlayerAccessoryManager.h"

namespace {

void SetShown(const eng::Ref<eng::Object>& object, bool shown) {
  if (eng::Object* o = object.Get()) o->SetActive(shown);
}

}  // namespace

void PlayerSelection::OnEnable() {
  PrefInitialization();
}

// The models are hidden through their own references, so the one on show does not depend on this
// screen's object to disappear with it.
void PlayerSelection::OnDisable() {
  Falls_All_Cat();
}

// Runs on each enable, so reopening the screen goes back to the stored skin and drops one that was
// browsed to but not selected.
void PlayerSelection::PrefInitialization() {
  eng::Prefs& prefs = eng::Prefs::Of(world());
  // A missing choice marks the first run. The ownership flags are written only in that case,
  // before CatSkinsCheck reads them below.
  if (!prefs.HasKey(prefkeys::kSelectedCat)) {
    prefs.SetInt(prefkeys::kSelectedCat, 0);
    for (int i = 0; i < Count(); ++i) prefs.SetInt(prefkeys::Indexed(prefkeys::kCatPrefix, i), 1);
  }
  // Without skins even the fallback index 0 would lie outside allcats, which ShowCharacters
  // indexes unchecked.
  if (Count() == 0) return;
  const int stored = prefs.GetInt(prefkeys::kSelectedCat, prefkeys::kSelectedCatDefault);
  // With 8 skins a stored 7 is shown as it is, while 8 or -1 shows skin 0. The stored value itself
  // is not rewritten here.
  run->catindex = stored >= 0 && stored < Count() ? stored : 0;
  if (run->catindex != stored)
    eng::Log::Warning("stored \"selectedcat\" " + std::to_string(stored) + " is not one of the " +
                      std::to_string(Count()) + " skins; showing skin 0");
  CatSkinsCheck();
  ShowCharacters(run->catindex);
}

// Sets the all-owned flag once no skin reads 0; the first one that does ends the check, and the
// flag is not cleared. An empty list would pass the loop and set it, but the caller returns before
// that.
void PlayerSelection::CatSkinsCheck() {
  eng::Prefs& prefs = eng::Prefs::Of(world());
  for (int i = 0; i < Count(); ++i)
    if (prefs.GetInt(prefkeys::Indexed(prefkeys::kCatPrefix, i), prefkeys::kCatDefault) == 0) return;
  prefs.SetInt(prefkeys::kAllCat, 1);
}

void PlayerSelection::PlayPopup(const char* state) {
  if (eng::Animator* popup = catpopup.Get()) popup->Play(state, -1, 0);
}

// The index must lie within allcats; each caller has wrapped or checked it. An empty entry shows
// no model, yet the popup and the buttons are still set.
void PlayerSelection::ShowCharacters(int index) {
  Falls_All_Cat();
  eng::Object* model = allcats[index].Get();
  if (model) model->SetActive(true);
  PlayPopup("popup");
  // The animator is looked for on the model's first child, not on the model itself. Skin 3 plays
  // "Dance3", so each figure needs a state named after its own position in the list.
  if (eng::Object* figure = model ? model->GetChild(0) : nullptr)
    if (auto* animator = figure->GetComponent<eng::Animator>())
      animator->Play("Dance" + std::to_string(index), -1, 0);
  SetShown(image_lock, false);
  SetShown(price_bar, false);
  SetShown(btn_buy, false);
  SetShown(btn_watchvideo, false);
  SetShown(btn_select, true);
}

void PlayerSelection::Falls_All_Cat() {
  for (const auto& model : allcats) SetShown(model, false);
}

void PlayerSelection::Btn_Next() {
  // Besides having nothing to show, an empty list would make the modulo below divide by zero.
  if (Count() == 0) return;
  AudioManager::PlayIfAny("Click");
  PlayPopup("Popnew");
  // With 3 skins, 2 goes to 3 % 3 = 0.
  run->catindex = (run->catindex + 1) % Count();
  ShowCharacters(run->catindex);
}

void PlayerSelection::Btn_Perivious() {
  if (Count() == 0) return;
  AudioManager::PlayIfAny("Click");
  // Count is added before the step back because -1 % 3 is -1 in C++. From skin 0 of 3 this gives
  // (0 + 3 - 1) % 3 = 2.
  run->catindex = (run->catindex + Count() - 1) % Count();
  ShowCharacters(run->catindex);
}

// Unlike the two browse buttons, this rejects an index outside the list instead of wrapping it,
// and does so before the click sounds or the shown skin changes.
void PlayerSelection::ShowCharacterByIndex(int index) {
  if (index < 0 || index >= Count()) {
    eng::Log::Warning("Invalid character index: " + std::to_string(index));
    return;
  }
  AudioManager::PlayIfAny("Click");
  run->catindex = index;
  PlayPopup("Popnew");
  ShowCharacters(index);
}

void PlayerSelection::Btn_Select() {
  AudioManager::PlayIfAny("Click");
  // Stored before the loading starts, because the preview's ApplyMaterial in the callback reads
  // the skin back from this preference. Without a LoadingManager the choice is still kept, but the
  // panel does not open.
  eng::Prefs::Of(world()).SetInt(prefkeys::kSelectedCat, run->catindex);
  LoadingManager* loading = LoadingManager::Instance.Get();
  if (!loading) return;
  // The callback holds a reference instead of a bare this, so it can tell when the screen has gone
  // in the meantime and do nothing.
  eng::Ref<PlayerSelection> self(this);
  loading->RunWithLoading(
      [self] {
        PlayerSelection* screen = self.Get();
        if (!screen) return;
        SetShown(screen->customizationObject, true);
        SetShown(screen->customizationParticle, true);
        SetShown(screen->catholder, false);
        // Applied explicitly because a preview that was already enabled gets no OnEnable when the
        // panel is shown, and would keep its former skin.
        if (PlayerAccessoryManager* preview = screen->accessoriesManager.Get()) preview->ApplyMaterial();
        if (MainMenuManager* m = screen->menu.Get()) m->PlayerSelections();
      },
      false, "");
}

// Leaves both the stored choice and the browsed index untouched.
void PlayerSelection::Btn_Back() {
  AudioManager::PlayIfAny("Click");
}

void PlayerSelection::Btn_AddCoins() {
  ShowCoins();
}

void PlayerSelection::ShowCoins() {
  if (CoinManager* coins = CoinManager::Instance.Get()) coins->AddCoins(coins->Coins());
}

void PlayerSelection::Register() {
  eng::Registry::Global()
      .Add<PlayerSelection>("PlayerSelection")
      .Field("menu", &PlayerSelection::menu)
      .Field("accessoriesManager", &PlayerSelection::accessoriesManager)
      .Field("btn_select", &PlayerSelection::btn_select)
      .Field("btn_buy", &PlayerSelection::btn_buy)
      .Field("btn_watchvideo", &PlayerSelection::btn_watchvideo)
      .Field("image_lock", &PlayerSelection::image_lock)
      .Field("price_bar", &PlayerSelection::price_bar)
      .Field("catholder", &PlayerSelection::catholder)
      .Field("allcats", &PlayerSelection::allcats)
      .Field("catpopup", &PlayerSelection::catpopup)
      .Field("customizationObject", &PlayerSelection::customizationObject)
      .Field("customizationParticle", &PlayerSelection::customizationParticle)
      .Op("Btn_Next", &PlayerSelection::Btn_Next)
      .Op("Btn_Perivious", &PlayerSelection::Btn_Perivious)
      .Op("ShowCharacterByIndex", &PlayerSelection::ShowCharacterByIndex)
      .Op("Btn_Select", &PlayerSelection::Btn_Select)
      .Op("Btn_Back", &PlayerSelection::Btn_Back)
      .Op("Btn_AddCoins", &PlayerSelection::Btn_AddCoins)
      .Op("ShowCoins", &PlayerSelection::ShowCoins);
}
