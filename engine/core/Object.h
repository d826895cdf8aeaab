// Object, Transform and Component: the scene-object model.
// An Object has a name, tag, layer, active flag, a parent and ordered children, a transform
// and ordered components. A Component is the base of every behaviour; the World calls its
// optional callbacks in the order the lifecycle rules in docs/ARCHITECTURE.md fix.
// Objects and components are owned by their World; code keeps Ref handles across frames,
// never raw pointers. Depends on: core/Math.h, core/Ref.h, core/Routine.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {

class World;
class Object;
class Collider;
struct TypeInfo;
struct Scene;

// Local position, rotation and scale relative to the parent; world values are derived.
class Transform {
 public:
  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale = Vec3::One();

  Object& object() const { return *owner; }
  Transform* Parent() const;

  Vec3 Position() const;
  void SetPosition(Vec3 worldPosition);
  Quat Rotation() const;
  void SetRotation(Quat worldRotation);
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  Vec3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { localRotation = Quat::Euler(degrees); }
  Vec3 LossyScale() const;

  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }

  void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }
  // Turns about the object's own axes by Euler degrees.
  void Rotate(Vec3 eulerDegrees) { localRotation = localRotation * Quat::Euler(eulerDegrees); }
  void LookAt(Vec3 worldTarget, Vec3 up = Vec3::Up());

 private:
  friend class Object;
  Object* owner = nullptr;
};

class Component {
 public:
  Component() = default;
  // A copy (Instantiate) takes the data and the enabled flag, none of the runtime state.
  Component(const Component& other) : enabledFlag(other.enabledFlag) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Callbacks, all optional.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnPhysicsStep() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnFocus(bool /*hasFocus*/) {}

  bool IsEnabled() const { return enabledFlag; }
  void SetEnabled(bool value);
  // Enabled and on an object that is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  Object& object() const { return *owner; }
  Transform& transform() const;
  World& world() const;
  // The registered type name, or "" for a type that was never registered.
  std::string_view TypeName() const;
  const TypeInfo* Type() const { return typeInfo; }

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;
  template <typename T>
  T* AddComponent() const;

  // Timed routines owned by this component.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // Delayed calls of a registered operation (no argument) by name, on scaled time.
  void Invoke(std::string_view operation, float delaySeconds);
  void InvokeRepeating(std::string_view operation, float delaySeconds, float repeatSeconds);
  void CancelInvoke(std::string_view operation);
  void CancelInvoke();
  bool IsInvoking(std::string_view operation) const;
  bool IsInvoking() const;

  // A request to destroy; see World::Destroy.
  bool IsDestroyed() const { return destroyRequested; }
  // OnCreate has run (and OnDestroy has not).
  bool IsCreated() const { return created; }

 private:
  friend class World;
  friend class Object;
  friend struct TypeInfo;
  template <typename T>
  friend class Ref;

  Object* owner = nullptr;
  const TypeInfo* typeInfo = nullptr;
  detail::HandleSlot* slot = nullptr;
  uint32_t generation = 0;
  bool enabledFlag = true;
  bool created = false;       // OnCreate has run
  bool enabledState = false;  // OnEnable ran and OnDisable has not since
  bool started = false;       // OnStart has run
  bool startQueued = false;
  bool destroyRequested = false;
  bool registered = false;  // known to the World's update lists
  uint32_t routineCount = 0;
};

class Object {
 public:
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  World& world() const { return *worldPtr; }
  Transform& transform() { return xform; }
  const Transform& transform() const { return xform; }

  bool ActiveSelf() const { return activeSelf; }
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  // Runs OnEnable/OnDisable on the subtree's components synchronously, on transitions only.
  void SetActive(bool value);
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool IsDestroyed() const { return destroyRequested; }

  Object* Parent() const { return parent; }
  const std::vector<Object*>& Children() const { return children; }
  size_t ChildCount() const { return children.size(); }
  Object* GetChild(size_t index) const { return index < children.size() ? children[index] : nullptr; }
  // Place among the parent's children; 0 for a root object.
  size_t GetSiblingIndex() const;
  // Moves the object to place `index` among its parent's children (the last place when past
  // the end). A root object keeps its place: the World lists roots in creation order.
  void SetSiblingIndex(size_t index);
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Object* newParent, bool worldPositionStays = true);
  // A descendant by a relative path of names: "Arm/Hand".
  Object* Find(std::string_view relativePath) const;
  // "/Root/Child/Leaf".
  std::string Path() const;
  Object* Root();

  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
  template <typename T>
  T* GetComponent() const;
  template <typename T>
  std::vector<T*> GetComponents() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;
  // Adds a component; on an active object its OnCreate and OnEnable run inside the call.
  template <typename T>
  T* AddComponent();
  Component* AddComponent(std::unique_ptr<Component> component);
  // The first component whose registered type name matches.
  Component* GetComponentByTypeName(std::string_view typeName) const;

  Scene* GetScene() const { return scene; }
  bool IsPersistent() const;

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  template <typename T>
  friend class Ref;
  explicit Object(World& world, std::string name);

  void CollectSubtree(std::vector<Object*>& out);
  void RefreshActive(std::vector<Object*>& becameActive, std::vector<Object*>& becameInactive);

  World* worldPtr;
  Transform xform;
  Object* parent = nullptr;
  std::vector<Object*> children;
  std::vector<std::unique_ptr<Component>> components;
  Scene* scene = nullptr;
  detail::HandleSlot* slot = nullptr;
  uint32_t generation = 0;
  uint64_t sequence = 0;  // creation order
  bool activeSelf = true;
  bool activeInHierarchy = false;
  bool destroyRequested = false;
  bool diedInCreate = false;  // destroyed by its own OnCreate: no further callbacks at all
  bool registered = false;    // live in the World (false for templates being built)
};

// ---- inline templates ---------------------------------------------------------------------

template <typename T>
Ref<T>::Ref(T* target) {
  if (!target) return;
  if constexpr (std::is_base_of_v<Component, T>) {
    const Component* c = target;
    handle.slot = c->slot;
    handle.generation = c->generation;
  } else {
    const Object* o = target;
    handle.slot = o->slot;
    handle.generation = o->generation;
  }
}

template <typename T>
T* Object::GetComponent() const {
  for (const auto& c : components)
    if (!c->destroyRequested)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <typename T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components)
    if (!c->destroyRequested)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <typename T>
T* Object::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Object* child : children)
    if (!child->destroyRequested)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <typename T>
std::vector<T*> Object::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Object* child : children)
    if (!child->destroyRequested)
      for (T* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <typename T>
T* Object::GetComponentInParent() const {
  for (const Object* o = this; o; o = o->parent)
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <typename T>
T* Object::AddComponent() {
  return static_cast<T*>(AddComponent(std::make_unique<T>()));
}

template <typename T>
T* Component::GetComponent() const {
  return owner->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
  return owner->GetComponentInParent<T>();
}
template <typename T>
T* Component::AddComponent() const {
  return owner->AddComponent<T>();
}

}  // namespace eng
