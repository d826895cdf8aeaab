/*
 * Links objects into trees, derives world-space poses from local ones and reports state changes to
 * the World. World position, rotation and scale are not stored: reading one recurses through the
 * ancestors, and writing one converts it into the current parent's space. Changes to activity,
 * parentage or components update the fields first and call the World afterwards, so callbacks
 * started there see the finished state. On an object that is not registered the same calls change
 * only the data.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/Registry.h"

namespace eng {

// ---- Transform ----------------------------------------------------------------------------

Transform* Transform::Parent() const {
  return owner->parent ? &owner->parent->xform : nullptr;
}

Vec3 Transform::Position() const {
  Transform* p = Parent();
  return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 worldPosition) {
  Transform* p = Parent();
  localPosition = p ? p->InverseTransformPoint(worldPosition) : worldPosition;
}

Quat Transform::Rotation() const {
  Transform* p = Parent();
  return p ? (p->Rotation() * localRotation).Normalized() : localRotation;
}

void Transform::SetRotation(Quat worldRotation) {
  Transform* p = Parent();
  // Solves world = parent * local for local, so the parent's inverse must stand on the left.
  localRotation = p ? (p->Rotation().Inverse() * worldRotation).Normalized() : worldRotation.Normalized();
}

Vec3 Transform::LossyScale() const {
  Transform* p = Parent();
  // Scales multiply per axis and ignore rotation, so under a rotated child of an unevenly scaled
  // parent the result is only approximate.
  return p ? Vec3::Scale(p->LossyScale(), localScale) : localScale;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Position() + Rotation() * Vec3::Scale(LossyScale(), local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  // Undoes TransformPoint in reverse order: translation, rotation, then scale. With position x =
  // 10, no rotation and scale 2, world x = 14 gives 4, then local 2.
  Vec3 d = Rotation().Inverse() * (world - Position());
  Vec3 s = LossyScale();
  // An axis scaled to nearly zero is divided by 1 instead, which keeps the result finite.
  auto safe = [](float v) { return std::fabs(v) > 1e-9f ? v : 1.0f; };
  return {d.x / safe(s.x), d.y / safe(s.y), d.z / safe(s.z)};
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
  Vec3 d = worldTarget - Position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
  if (d.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}

// ---- Component ----------------------------------------------------------------------------

Transform& Component::transform() const {
  return owner->xform;
}
World& Component::world() const {
  return *owner->worldPtr;
}

std::string_view Component::TypeName() const {
  return typeInfo ? std::string_view(typeInfo->name) : std::string_view();
}

bool Component::IsActiveAndEnabled() const {
  return enabledFlag && !destroyRequested && owner && owner->activeInHierarchy;
}

void Component::SetEnabled(bool value) {
  if (enabledFlag == value) return;
  enabledFlag = value;
  if (owner && owner->registered) owner->worldPtr->OnComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return world().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
  handle.Stop();
  handle = {};
}

void Component::StopAllRoutines() {
  world().StopRoutinesOf(*this);
}

void Component::Invoke(std::string_view operation, float delaySeconds) {
  world().InvokeOperation(*this, operation, delaySeconds, -1);
}
void Component::InvokeRepeating(std::string_view operation, float delaySeconds, float repeatSeconds) {
  world().InvokeOperation(*this, operation, delaySeconds, repeatSeconds);
}
void Component::CancelInvoke(std::string_view operation) {
  // An empty name is ignored because the overload without arguments passes one to the World
  // itself.
  if (!operation.empty()) world().CancelInvoke(*this, operation);
}
void Component::CancelInvoke() {
  world().CancelInvoke(*this, {});
}
bool Component::IsInvoking(std::string_view operation) const {
  return world().IsInvoking(*this, operation);
}
bool Component::IsInvoking() const {
  return world().IsInvoking(*this, {});
}

// ---- Object -------------------------------------------------------------------------------

Object::Object(World& world, std::string inName) : name(std::move(inName)), worldPtr(&world) {
  xform.owner = this;
  slot = detail::AllocateHandle(this);
  generation = slot->generation;
}

Object::~Object() {
  // A released slot has a newer generation and may already serve another target; the comparison
  // keeps this destructor from invalidating that target's handles. Component handles are released
  // here too, before the components themselves are destroyed.
  if (slot && slot->generation == generation) detail::ReleaseHandle(slot);
  for (auto& c : components)
    if (c->slot && c->slot->generation == c->generation) detail::ReleaseHandle(c->slot);
}

bool Object::IsPersistent() const {
  return scene && scene->persistent;
}

Object* Object::Root() {
  Object* o = this;
  while (o->parent) o = o->parent;
  return o;
}

void Object::CollectSubtree(std::vector<Object*>& out) {
  out.push_back(this);
  for (Object* c : children) c->CollectSubtree(out);
}

void Object::RefreshActive(std::vector<Object*>& becameActive, std::vector<Object*>& becameInactive) {
  // Dormant objects (templates, trees being built) are never active in the hierarchy.
  bool now = registered && activeSelf && (!parent || parent->activeInHierarchy) && !destroyRequested;
  if (now != activeInHierarchy) {
    activeInHierarchy = now;
    (now ? becameActive : becameInactive).push_back(this);
  }
  // Children come after their parent because they read its fresh activeInHierarchy. A child with
  // activeSelf false stays out of both lists when its parent turns active.
  for (Object* c : children) c->RefreshActive(becameActive, becameInactive);
}

void Object::SetActive(bool value) {
  if (activeSelf == value || destroyRequested) return;
  activeSelf = value;
  std::vector<Object*> on, off;
  RefreshActive(on, off);
  if (!registered) return;
  if (!off.empty()) worldPtr->OnObjectDeactivated(off);
  if (!on.empty()) worldPtr->OnObjectActivated(on);
}

void Object::SetParent(Object* newParent, bool worldPositionStays) {
  if (newParent == parent || newParent == this) return;
  // A cycle would make the recursive walks over children and the loops up the parents endless.
  for (Object* p = newParent; p; p = p->parent)
    if (p == this) {
      Log::Error("SetParent: " + Path() + " cannot become a child of its own descendant");
      return;
    }
  // The world pose must be read before the parent changes, since it is computed through the old
  // parent.
  Vec3 pos = xform.Position();
  Quat rot = xform.Rotation();
  Vec3 scale = xform.LossyScale();
  if (parent) std::erase(parent->children, this);
  parent = newParent;
  if (parent) {
    parent->children.push_back(this);
    // The whole subtree moves to the new parent's scene. Detaching to no parent leaves the scene
    // unchanged.
    if (parent->scene && scene != parent->scene) {
      std::vector<Object*> sub;
      CollectSubtree(sub);
      for (Object* o : sub) o->scene = parent->scene;
    }
  }
  if (worldPositionStays) {
    xform.SetPosition(pos);
    xform.SetRotation(rot);
    // Dividing by the new parent's scale keeps the world scale: world 6 under a parent of 2 stores
    // local 3.
    Vec3 ps = parent ? parent->xform.LossyScale() : Vec3::One();
    auto safe = [](float v) { return std::fabs(v) > 1e-9f ? v : 1.0f; };
    xform.localScale = {scale.x / safe(ps.x), scale.y / safe(ps.y), scale.z / safe(ps.z)};
  }
  std::vector<Object*> on, off;
  RefreshActive(on, off);
  if (!registered) return;
  if (!off.empty()) worldPtr->OnObjectDeactivated(off);
  if (!on.empty()) worldPtr->OnObjectActivated(on);
}

size_t Object::GetSiblingIndex() const {
  if (!parent) return 0;
  auto it = std::find(parent->children.begin(), parent->children.end(), this);
  return static_cast<size_t>(it - parent->children.begin());
}

void Object::SetSiblingIndex(size_t index) {
  if (!parent) return;
  std::vector<Object*>& siblings = parent->children;
  std::erase(siblings, this);
  // The index counts places after removal: moving A to 2 in A, B, C leaves B, C, then inserts at
  // the end, giving B, C, A.
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), this);
}

// Takes the first live child with a matching name at each level and never backtracks, so a second
// "Arm" is not searched when the first lacks "Hand". An empty path returns this object, and
// inactive children are found too.
Object* Object::Find(std::string_view relativePath) const {
  const Object* cur = this;
  while (!relativePath.empty() && cur) {
    size_t slash = relativePath.find('/');
    std::string_view part = relativePath.substr(0, slash);
    relativePath = slash == std::string_view::npos ? std::string_view() : relativePath.substr(slash + 1);
    // Skips empty parts, so "/Arm//Hand" reads like "Arm/Hand". A ".." has no special meaning and
    // is looked up as a name.
    if (part.empty() || part == ".") continue;
    const Object* next = nullptr;
    for (Object* c : cur->children)
      if (!c->destroyRequested && c->name == part) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<Object*>(cur);
}

std::string Object::Path() const {
  std::string p = "/" + name;
  for (const Object* o = parent; o; o = o->parent) p = "/" + o->name + p;
  return p;
}

Component* Object::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  Component* c = component.get();
  c->owner = this;
  // typeid on the dereferenced pointer yields the most derived class, even though the component
  // arrives as its base type.
  if (!c->typeInfo) c->typeInfo = Registry::Global().Find(std::type_index(typeid(*c)));
  // The slot must hold a Component pointer, because Ref casts the stored void pointer back to
  // Component before going on to the derived type.
  c->slot = detail::AllocateHandle(static_cast<Component*>(c));
  c->generation = c->slot->generation;
  components.push_back(std::move(component));
  // Comes last because the World may run callbacks at once, and these need the owner, the handle
  // and the entry in the list.
  if (registered) worldPtr->OnComponentAdded(*this, *c);
  return c;
}

Component* Object::GetComponentByTypeName(std::string_view typeName) const {
  for (const auto& c : components)
    if (!c->destroyRequested)
      for (const TypeInfo* t = c->typeInfo; t; t = t->base)
        if (t->name == typeName) return c.get();
  return nullptr;
}

}  // namespace eng
