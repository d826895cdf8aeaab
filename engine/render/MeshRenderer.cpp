// Registration of the render component types (renderers, camera, light, effects) with their
// scene-data fields. Depends on: core/Registry.
#include "engine/render/MeshRenderer.h"

#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Light.h"
#include "engine/core/Registry.h"

template <>
struct eng::EnumNames<eng::PrimitiveMesh> {
  static constexpr const char* kNames[] = {"Box", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"};
  static constexpr const char* const* names = kNames;
  static constexpr size_t count = 6;
};

template <>
struct eng::EnumNames<eng::ShadowMode> {
  static constexpr const char* kNames[] = {"Off", "On", "TwoSided", "ShadowsOnly"};
  static constexpr const char* const* names = kNames;
  static constexpr size_t count = 4;
};

namespace eng {

template <>
struct FieldTraits<Material> {
  static void Load(Material& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected a material record");
    for (auto it = j.begin(); it != j.end(); ++it) {
      FieldScope scope(ctx, "." + it.key());
      if (it.key() == "shader")
        FieldTraits<std::string>::Load(out.shader, it.value(), ctx);
      else if (it.key() == "color")
        FieldTraits<Color>::Load(out.color, it.value(), ctx);
      else if (it.key() == "mainTexture")
        FieldTraits<std::string>::Load(out.mainTexture, it.value(), ctx);
      else if (it.key() == "textureOffset")
        FieldTraits<Vec2>::Load(out.textureOffset, it.value(), ctx);
      else if (it.key() == "textureScale")
        FieldTraits<Vec2>::Load(out.textureScale, it.value(), ctx);
      else
        ctx.Error("unknown field");
    }
  }
};

void RegisterRenderComponents() {
  auto& r = Registry::Global();
  r.Add<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::material)
      .Field("shadowCastingMode", &MeshRenderer::shadowCastingMode)
      .Field("receiveShadows", &MeshRenderer::receiveShadows);
  r.Add<SkinnedMeshRenderer>("SkinnedMeshRenderer").Base<MeshRenderer>();
  r.Add<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("clearColor", &Camera::clearColor);
  FollowCamera::Register();
  r.Add<Light>("Light")
      .Field("lightType", &Light::type)  // a component entry's "type" key is its component type
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows);
  ParticleSystem::Register();
  LineRenderer::Register();
  Outline::Register();
}

}  // namespace eng
