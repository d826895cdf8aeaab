// ApplySelectedMaterial: on a character model, wears the stored skin whenever it is enabled
// (the menu's figure each time its panel shows). Depends on: skins/PlayerAccessoryManager
// (the shared skin step), render.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"

class ApplySelectedMaterial : public eng::Component {
 public:
  eng::Ref<eng::SkinnedMeshRenderer> skin;
  std::vector<std::shared_ptr<eng::Material>> allMaterials;

  void ApplyMaterial();

  void OnEnable() override;

  static void Register();
};
