// Renderers, the model: what to draw for an object (a primitive mesh with a material colour and
// texture) and whether to draw it. The frontend draws from these; headless runs keep the state.
// Depends on: core.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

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

// A renderer posed by the object's animator (the primitive figures of characters).
class SkinnedMeshRenderer : public MeshRenderer {};

void RegisterRenderComponents();

}  // namespace eng
