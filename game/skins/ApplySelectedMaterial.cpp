// ApplySelectedMaterial: the stored skin on a model. See ApplySelectedMaterial.h.
#include "game/skins/ApplySelectedMaterial.h"

#include "engine/assets/Assets.h"
#include "engine/core/Registry.h"
#include "game/skins/PlayerAccessoryManager.h"

// The preference is read again on each enable, so a skin chosen while the model was disabled shows
// once it comes back.
void ApplySelectedMaterial::OnEnable() {
  ApplyMaterial();
}

// Also registered as an op, so a model that is already enabled can be refreshed without toggling
// it.
void ApplySelectedMaterial::ApplyMaterial() {
  ApplyStoredSkin(world(), skin.Get(), allMaterials);
}

void ApplySelectedMaterial::Register() {
  eng::Registry::Global()
      .Add<ApplySelectedMaterial>("ApplySelectedMaterial")
      .Field("skin", &ApplySelectedMaterial::skin)
      .Field("allMaterials", &ApplySelectedMaterial::allMaterials)
      .Op("ApplyMaterial", &ApplySelectedMaterial::ApplyMaterial);
}
