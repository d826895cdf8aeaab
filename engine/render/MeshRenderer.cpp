// Registration of the render component types (renderers, camera, light, effects) with their
// scene-data fields, the skin swap and the material asset loader. Depends on: core/Registry,
// assets (the loader and reading JSON files).
#include "engine/render/MeshRenderer.h"

#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/assets/Assets.h"
#include "engine/core/Registry.h"

// Ties the render component types to the names and fields used in scene data. The enum tables
// supply the text for enum values, the Material loader reads a nested record key by key, and
// RegisterRenderComponents adds each component to the global Registry. Some types list their
// fields here, while others do so in their own Register function.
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
  // Written by hand, so it must change together with kNames.
  static constexpr size_t count = 4;
};

namespace eng {

// A material is a record of its own: one field list loads it (inline or from its file),
// saves it and states its shape.
const std::vector<FieldInfo>& FieldTraits<Material>::Fields() {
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

void FieldTraits<Material>::Load(Material& out, const nlohmann::json& j, FieldContext& ctx) {
  if (!j.is_object()) return ctx.Error("expected a material record");
  detail::LoadRecord(Fields(), &out, j, ctx);
}

nlohmann::json FieldTraits<Material>::Save(const Material& m, SaveContext& ctx) {
  return detail::SaveRecord(Fields(), &m, ctx);
}

FieldShape FieldTraits<Material>::Shape() {
  return detail::RecordShape(&Fields);
}

void SkinnedMeshRenderer::SetMaterial(const Material& value) {
  material = value;
  for (const Ref<MeshRenderer>& bone : bones)
    if (MeshRenderer* r = bone.Get()) r->material = value;
}

namespace {

// Reads a material file with the same field reader as an inline material, keeping the first
// problem. A material names no objects, so references are an error here.
class MaterialFileContext : public FieldContext {
 public:
  MaterialFileContext(Assets& inAssets, std::string inLabel) : assets(inAssets), label(std::move(inLabel)) {}
  void Error(const std::string& message) override {
    if (error.empty()) error = label + ": " + (where.empty() ? "" : where.substr(1) + ": ") + message;
  }
  void ResolveObject(const std::string& path, std::function<void(Object&)>) override {
    Error("a material cannot name the object " + path);
  }
  World& GetWorld() override { return assets.GetWorld(); }
  std::string error;

 private:
  void PushField(const std::string& name) override {
    stack.push_back(where.size());
    where += name;
  }
  void PopField() override {
    where.resize(stack.back());
    stack.pop_back();
  }
  Assets& assets;
  std::string label;
  std::string where;
  std::vector<size_t> stack;
};

}  // namespace

void RegisterMaterialLoader(Assets& assets) {
  assets.RegisterLoader<Material>([](Assets& a, const std::string& name, std::string& error) {
    auto path = a.Root() / "materials" / (name + ".json");
    std::string label = path.string();
    auto j = ReadJsonFile(path, label, error);
    if (!j) return std::shared_ptr<Material>();
    auto material = std::make_shared<Material>();
    MaterialFileContext ctx(a, label);
    FieldTraits<Material>::Load(*material, *j, ctx);
    if (!ctx.error.empty()) {
      error = ctx.error;
      return std::shared_ptr<Material>();
    }
    return material;
  });
}

void RegisterRenderComponents() {
  auto& r = Registry::Global();
  r.Add<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::material)
      .Field("shadowCastingMode", &MeshRenderer::shadowCastingMode)
      .Field("receiveShadows", &MeshRenderer::receiveShadows);
  r.Add<SkinnedMeshRenderer>("SkinnedMeshRenderer")
      .Base<MeshRenderer>()
      .Field("bones", &SkinnedMeshRenderer::bones);
  r.Add<MeshFilter>("MeshFilter");  // its mesh is made in code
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
