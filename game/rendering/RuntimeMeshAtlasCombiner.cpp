// RuntimeMeshAtlasCombiner: the one combining pass.
#include "game/rendering/RuntimeMeshAtlasCombiner.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/render/Mat4.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace {

// The renderers of an object and its active descendants, in hierarchy order; posed (skinned)
// renderers are figures, not scenery, and stay out.
void CollectRenderers(eng::Object& object, std::vector<eng::MeshRenderer*>& out) {
  // Returning here ends the recursion, so everything below an inactive or destroyed object is left
  // out with it. An inactive root gives an empty list, which CombineMeshes reports and stops on.
  if (object.IsDestroyed() || !object.ActiveInHierarchy()) return;
  for (eng::MeshRenderer* r : object.GetComponents<eng::MeshRenderer>())
    if (!r->IsDestroyed() && !dynamic_cast<eng::SkinnedMeshRenderer*>(r)) out.push_back(r);
  for (eng::Object* child : object.Children()) CollectRenderers(*child, out);
}

// The filter's mesh comes first; without one, a new mesh is built from the renderer's primitive.
// The result is const because a filter's mesh may be shared with other objects: CombineMeshes
// copies it before changing coordinates.
std::shared_ptr<const eng::Mesh> MeshOf(const eng::MeshRenderer& renderer) {
  if (const auto* filter = renderer.GetComponent<eng::MeshFilter>(); filter && filter->sharedMesh)
    return filter->sharedMesh;
  return std::make_shared<eng::Mesh>(eng::Mesh::FromPrimitive(renderer.mesh));
}

}  // namespace

void RuntimeMeshAtlasCombiner::OnStart() {
  CombineMeshes();
}

// Every step that can give up (no root, no renderers, a failed read-back, a full atlas) comes
// before the new object is created and the old ones are switched off, so an early return leaves
// the group drawing as before.
void RuntimeMeshAtlasCombiner::CombineMeshes() {
  eng::Object* root = rootObject.Get();
  if (!root) {
    eng::Log::Warning(" Root object not assigned!");
    return;
  }
  std::vector<eng::MeshRenderer*> renderers;
  CollectRenderers(*root, renderers);
  if (renderers.empty()) {
    eng::Log::Warning(" No MeshFilters found in rootObject!");
    return;
  }

  // Each combined mesh with the texture of the renderer on its own object.
  eng::Textures& store = eng::Textures::Of(world());
  // Parallel lists: textures[i] belongs to combined[i], and later so does rects[i]. Add to both or
  // to neither.
  std::vector<eng::MeshRenderer*> combined;
  std::vector<std::shared_ptr<eng::Texture2D>> textures;
  for (eng::MeshRenderer* r : renderers) {
    const std::string& name = r->material.mainTexture;
    std::shared_ptr<eng::Texture2D> texture = store.Get(name);
    if (!texture) continue;
    if (!texture->IsReadable()) {
      texture = store.MakeReadable(*texture, name);
      if (!texture) return;  // logged; nothing has changed yet
    }
    combined.push_back(r);
    textures.push_back(std::move(texture));
  }
  // No warning here: renderers were found, but none has a texture to pack.
  if (combined.empty()) return;

  auto atlas = std::make_shared<eng::Texture2D>(atlasSize, atlasSize);
  // Plain pointers for the packer; `textures` keeps their owners alive. A texture used by two
  // renderers is listed twice, which keeps one entry per renderer.
  std::vector<const eng::Texture2D*> list;
  for (const auto& t : textures) list.push_back(t.get());
  std::vector<eng::AtlasRect> rects = eng::PackTextures(*atlas, list, padding);
  // The loop below indexes rects by renderer, so any other count has to stop the pass.
  if (rects.size() != list.size()) {
    eng::Log::Warning("RuntimeMeshAtlasCombiner on " + object().Path() + ": the textures do not fit an atlas of " +
                      std::to_string(atlasSize) + " pixels; nothing combined");
    return;
  }

  std::vector<eng::CombineInstance> entries;
  for (size_t i = 0; i < combined.size(); ++i) {
    auto copy = std::make_shared<eng::Mesh>(*MeshOf(*combined[i]));
    const eng::AtlasRect& rect = rects[i];
    std::vector<eng::Vec2> uvs = copy->GetUVs();
    // With a rect at x 0.5 and width 0.25, u 0.5 becomes 0.625, and u 1.7 is clamped to 1 and
    // becomes 0.75.
    for (eng::Vec2& uv : uvs)
      uv = {rect.x + rect.width * std::clamp(uv.x, 0.0f, 1.0f), rect.y + rect.height * std::clamp(uv.y, 0.0f, 1.0f)};
    copy->SetUVs(uvs);
    entries.push_back({copy, eng::WorldMatrix(combined[i]->transform())});
  }

  eng::Material material;
  material.shader = "Standard";
  // Materials find their texture by name in the store, so the atlas is added there and the
  // material takes the name that AddUnique returns.
  material.mainTexture = store.AddUnique(root->name + "_Atlas", atlas);
  eng::Object* result = world().CreateObject(root->name + "_Combined");
  result->AddComponent<eng::MeshFilter>()->sharedMesh = eng::CombineMeshes(entries);
  result->AddComponent<eng::MeshRenderer>()->material = material;

  // Last, once the replacement exists, and only for renderers that went into it.
  for (eng::MeshRenderer* r : combined) r->object().SetActive(false);
  eng::Log::Info(" Combined mesh created with atlas at runtime!");
}

void RuntimeMeshAtlasCombiner::Register() {
  eng::Registry::Global()
      .Add<RuntimeMeshAtlasCombiner>("RuntimeMeshAtlasCombiner")
      .Field("rootObject", &RuntimeMeshAtlasCombiner::rootObject)
      .Field("atlasSize", &RuntimeMeshAtlasCombiner::atlasSize)
      .Field("padding", &RuntimeMeshAtlasCombiner::padding);
}
