// PlayerAccessoryManager: on a character model, wears the stored skin (when enabled) and one
// accessory of its list (attached to the model's head) when asked. The skin is the material of
// the model's skinned body renderer, from allMaterials in the skin screen's order; a stored skin
// outside the list wears skin 0, and an empty list leaves the model as it is.
// ApplySelectedMaterial is the same skin half alone, for models that wear no accessory.
// Depends on: engine core, render (SkinnedMeshRenderer, Material), prefs; game/PrefKeys.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"

// Puts skin `stored "selectedcat"` of `materials` on `skin`. Shared by the two components.
void ApplyStoredSkin(eng::World& world, eng::SkinnedMeshRenderer* skin,
                     const std::vector<std::shared_ptr<eng::Material>>& materials);

class PlayerAccessoryManager : public eng::Component {
 public:
  eng::Ref<eng::SkinnedMeshRenderer> skin;
  std::vector<std::shared_ptr<eng::Material>> allMaterials;
  std::vector<eng::Ref<eng::Object>> accessories;

  void ApplyMaterial();
  // Every accessory hidden, then `index` shown if it lies in the list.
  void ActivateAccessory(int index);

  void OnEnable() override;

  static void Register();
};
