// World::Instantiate: copies an object tree with the registry's copy functions and remaps the
// references that point inside the copied tree to the copy.
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneAccess.h"
#include "engine/core/World.h"

namespace eng {
namespace {

// Copies depth first, parent before children. Each source object and component is entered in
// `remap` with the handle of its copy; reference fields are left for CloneDormant, which needs the
// finished map.
Object* CloneTree(World& world, const Object& src, Object* parent, RefRemap& remap,
                  std::vector<Component*>& clones) {
  Object* o = SceneAccess::CreateDormantObject(world, src.name);
  o->tag = src.tag;
  o->layer = src.layer;
  o->transform().localPosition = src.transform().localPosition;
  o->transform().localRotation = src.transform().localRotation;
  o->transform().localScale = src.transform().localScale;
  if (!src.ActiveSelf()) o->SetActive(false);
  if (parent) o->SetParent(parent, false);
  remap[&src] = Ref<Object>(o).GetHandle();
  for (const auto& c : src.Components()) {
    // Destroyed components, like destroyed children below, are not copied and get no entry in
    // `remap`.
    if (c->IsDestroyed()) continue;
    const TypeInfo* info = c->Type();
    if (!info || !info->clone) {
      // Only this component is dropped: the object, its other components and its children are
      // still copied.
      Log::Error("Instantiate: a component of " + src.Path() + " cannot be copied (type " +
                 (info ? info->name : std::string("not registered")) + ")");
      continue;
    }
    Component* copy = o->AddComponent(info->clone(*c));
    remap[c.get()] = Ref<Component>(copy).GetHandle();
    clones.push_back(copy);
  }
  for (Object* child : src.Children())
    if (!child->IsDestroyed()) CloneTree(world, *child, o, remap, clones);
  return o;
}

}  // namespace

Object* World::CloneDormant(const Object& original) {
  RefRemap remap;
  std::vector<Component*> clones;
  Object* root = CloneTree(*this, original, nullptr, remap, clones);
  // This waits for the whole tree because a field on the root may refer to a child's component,
  // which enters `remap` only when that child is copied.
  for (Component* c : clones)
    if (c->Type())
      c->Type()->ForEachField([&](const FieldInfo& f) {
        if (f.remap) f.remap(c, remap);
      });
  return root;
}

Object* World::Instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  Object* root = CloneDormant(original);
  if (parent) root->SetParent(parent, false);
  // Written after parenting, so both values are relative to `parent` when there is one.
  root->transform().localPosition = position;
  root->transform().localRotation = rotation;
  // Comes last, so the copy is activated with its references, parent and pose already set.
  Activate({root}, parent ? parent->GetScene() : ActiveScene());
  return root;
}

}  // namespace eng
