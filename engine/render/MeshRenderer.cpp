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

// A material is a record of its own; the render module keeps the registry out of its header.
template <>
struct FieldTraits<Material> {
  static const std::vector<FieldInfo>& Fields() {
    static const std::vector<FieldInfo> fields = [] {
      std::vector<FieldInfo> f;
      RecordBuilder<Material>(f)
          .Field("shader", &Material::shader)
          .Field("color", &Material::color)
          .Field("mainTexture", &Material::mainTexture)
          .Field("textureOffset", &Material::textureOffset)
          .Field("textureScale", &Material::textureScale);
      return f;
    }();
    return fields;
  }
  static void Load(Material& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected a material record");
    detail::LoadRecord(Fields(), &out, j, ctx);
  }
  static nlohmann::json Save(const Material& m, SaveContext& ctx) {
    return detail::SaveRecord(Fields(), &m, ctx);
  }
  static FieldShape Shape() { return detail::RecordShape(&Fields); }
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
