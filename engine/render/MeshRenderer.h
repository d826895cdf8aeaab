// Renderers, the model: what to draw for an object (a primitive mesh with a material colour and
// texture) and whether to draw it. The frontend draws from these; headless runs keep the state.
// Materials are written inline on a renderer, or as named assets in assets/materials/<name>.json
// (the same keys: shader, color, mainTexture, textureOffset, textureScale) where several models
// share a list of them (the skins).
// Depends on: core, scene/Registry (material fields), scene/Assets (in the .cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace eng {

class Assets;

enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Plane, Quad };

enum class ShadowMode { Off, On, TwoSided, ShadowsOnly };

struct Material {
  std::string shader = "Standard";
  Color color;
  std::string mainTexture;
  Vec2 textureOffset;
  Vec2 textureScale{1, 1};
};

class MeshRenderer : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  Material material;
  ShadowMode shadowCastingMode = ShadowMode::On;
  bool receiveShadows = true;
};

// A renderer posed by the object's animator (the primitive figures of characters). A figure is
// several primitives; the skinned renderer is its body, and `bones` are the other renderers its
// skin covers (the arms), which wear the body's material whenever it is set through SetMaterial.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  std::vector<Ref<MeshRenderer>> bones;

  // The skin swap: this renderer's own material, and that of every bone still there.
  void SetMaterial(const Material& value);
};

template <>
struct FieldTraits<Material> {
  static const std::vector<FieldInfo>& Fields();
  static void Load(Material& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json Save(const Material& m, SaveContext& ctx);
  static FieldShape Shape();
};

void RegisterRenderComponents();
// The loader of material assets (assets/materials/<name>.json); every World registers it.
void RegisterMaterialLoader(Assets& assets);

}  // namespace eng
