// PlayerAccessoryManager and ApplyStoredSkin. See PlayerAccessoryManager.h.
#include "game/skins/PlayerAccessoryManager.h"

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/assets/Assets.h"
#include "engine/core/Registry.h"
#include "game/PrefKeys.h"

// Reads the preference on each call and keeps no copy, so callers store the new choice first and
// then call this.
void ApplyStoredSkin(eng::World& world, eng::SkinnedMeshRenderer* skin,
                     const std::vector<std::shared_ptr<eng::Material>>& materials) {
  if (!skin || materials.empty()) return;
  int index = eng::Prefs::Of(world).GetInt(prefkeys::kSelectedCat, prefkeys::kSelectedCatDefault);
  // A stored index this list does not have (another build's skins, an edited file) wears skin 0.
  if (index < 0 || index >= static_cast<int>(materials.size())) index = 0;
  // An empty entry in the list leaves the renderer with the material it already has; it does not
  // fall back to skin 0.
  if (const eng::Material* material = materials[index].get()) skin->SetMaterial(*material);
}

void PlayerAccessoryManager::OnEnable() {
  ApplyMaterial();
}

void PlayerAccessoryManager::ApplyMaterial() {
  ApplyStoredSkin(world(), skin.Get(), allMaterials);
}

// One pass both hides and shows: with four accessories and index 2, entries 0, 1 and 3 go off and
// 2 goes on. An index outside the list, such as -1, matches no entry and so hides them all. Empty
// entries are skipped but still hold their position.
void PlayerAccessoryManager::ActivateAccessory(int index) {
  for (size_t i = 0; i < accessories.size(); ++i)
    if (eng::Object* o = accessories[i].Get()) o->SetActive(static_cast<int>(i) == index);
}

void PlayerAccessoryManager::Register() {
  eng::Registry::Global()
      .Add<PlayerAccessoryManager>("PlayerAccessoryManager")
      .Field("skin", &PlayerAccessoryManager::skin)
      .Field("allMaterials", &PlayerAccessoryManager::allMaterials)
      .Field("accessories", &PlayerAccessoryManager::accessories)
      .Op("ApplyMaterial", &PlayerAccessoryManager::ApplyMaterial)
      .Op("ActivateAccessory", &PlayerAccessoryManager::ActivateAccessory);
}
