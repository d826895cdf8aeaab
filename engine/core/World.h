// World: everything of one running game: objects, scenes, time, random source, the
// registered systems (assets, preferences, audio, scene manager, physics, navigation, ...) and
// the main-thread queue. Step() runs one frame in the fixed order of docs/ARCHITECTURE.md.
// The World knows no module: eng::CreateWorld (engine/Engine.h) adds their systems, and each
// module finds its own with X::Of(world). Tests create their own World; nothing here is a
// hidden global. Depends on: core (Object, Routine, Time, Random, Log).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace eng {

struct RoutineEntry;
class SceneAccess;

struct Scene {
  std::string name;
  int buildIndex = -1;
  bool persistent = false;  // the pseudo-scene of objects kept across loads
};

// A module that joins the World: assets, preferences, audio, scenes, physics, navigation,
// tweens, animation. Within each phase systems run in the order they were added; they are
// destroyed in the reverse order, after every object is gone and every Shutdown has run.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // At the start of the frame's input phase, before time advances (input publishing).
  virtual void BeginFrame() {}
  // One fixed step of simulation, after every OnPhysicsStep; trigger dispatch belongs here.
  virtual void PhysicsStep(float /*fixedDelta*/) {}
  // After OnUpdate, with routines: tweens, animators, navigation agents.
  virtual void Update(float /*deltaTime*/) {}
  // After OnLateUpdate and before the flush.
  virtual void LateUpdate(float /*unscaledDelta*/) {}
  // After every system's LateUpdate, so it hears the frame as it ended (audio).
  virtual void EndFrame(float /*unscaledDelta*/) {}
  // After the World's own flush of destroyed objects (scene loads complete here).
  virtual void Flush() {}
  // Called once the scene's objects exist and have run OnCreate/OnEnable.
  virtual void SceneLoaded(Scene& /*scene*/) {}
  // The World is closing: its live objects are gone and every system still exists. Free what
  // holds objects or other systems' resources (templates, cached clips) here.
  virtual void Shutdown() {}
};

class World {
 public:
  // A World with no system at all; eng::CreateWorld (engine/Engine.h) makes the full one.
  explicit World(uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // One frame; `unscaledDelta` is clamped to Time::maximumDeltaTime.
  void Step(float unscaledDelta);
  // Several frames at a fixed delta (headless runs and tests).
  void StepFrames(int frames, float delta = 1.0f / 60.0f);
  void StepSeconds(float seconds, float delta = 1.0f / 60.0f);

  Time& time() { return clock; }
  const Time& time() const { return clock; }
  Random& random() { return rng; }
  // The seed the random source started from (other seeded streams derive theirs from it).
  uint64_t Seed() const { return seed; }

  // ---- objects ----
  // A new active object at the root (or under `parent`), in the active scene.
  Object* CreateObject(std::string name, Object* parent = nullptr);
  // Marks at once (Refs test false, no further callbacks); OnDisable/OnDestroy run and the
  // memory is freed at the frame's flush. Destroying twice is harmless.
  void Destroy(Object* object);
  void Destroy(Component* component);
  // Copies a live object tree; Refs inside the copy that point into the original tree are
  // remapped to the copy. OnCreate/OnEnable of the copy run inside the call (core/Instantiate.cpp).
  Object* Instantiate(const Object& original, Object* parent = nullptr);
  Object* Instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);
  // Keeps the object's root across scene loads.
  void DontDestroyOnLoad(Object* object);

  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  Object* FindWithTag(std::string_view tag) const;
  std::vector<Object*> FindObjectsWithTag(std::string_view tag) const;
  // "/Root/Child" over the live root objects, first match by name at each level.
  Object* FindByPath(std::string_view path) const;
  // Live root objects in creation order.
  std::vector<Object*> RootObjects() const;
  const std::vector<Object*>& AllObjects() const { return objects; }
  Scene* ActiveScene() const { return activeScene; }
  Scene* PersistentScene() const { return persistentScene.get(); }

  // ---- delayed calls ----
  using CallId = uint64_t;
  // Runs `fn` after `seconds` (scaled, or real time); dies with `link` when one is given.
  CallId DelayedCall(float seconds, std::function<void()> fn, bool realTime = false, Object* link = nullptr);
  void CancelDelayedCall(CallId id);
  // Runs a component's pending OnStart now, so a callback that reaches it before the frame's
  // start phase (a trigger contact in the physics step of its first frame) finds it set up.
  void StartEarly(Component& component);
  // Scaled or real time now, as seen by something scheduled in this phase of the frame.
  double ClockNow(bool realTime) const;

  // ---- threads and focus ----
  // Thread-safe: runs `fn` on the main thread at the start of the next frame.
  void Post(std::function<void()> fn);
  void SetFocus(bool hasFocus);

  // ---- systems ----
  template <typename T>
  T* GetSystem() const {
    auto it = systemIndex.find(std::type_index(typeid(T)));
    return it == systemIndex.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <typename T, typename... A>
  T* AddSystem(A&&... args) {
    auto sys = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = sys.get();
    systemIndex[std::type_index(typeid(T))] = raw;
    systems.push_back(std::move(sys));
    return raw;
  }
  const std::vector<std::unique_ptr<WorldSystem>>& Systems() const { return systems; }
  // Calls `fn` on every system by index, so a system added on first use from inside a
  // system's pass (a service reached during a physics step) cannot invalidate the walk; it
  // joins from the next pass.
  template <typename F>
  void ForEachSystem(F&& fn) {
    const size_t n = systems.size();
    for (size_t i = 0; i < n; ++i) fn(*systems[i]);
  }

  // Object and Component reach these through their own calls (SetActive, AddComponent,
  // StartRoutine, Invoke, ...); the scene module through SceneAccess (core/SceneAccess.h).
 private:
  friend class Object;
  friend class Component;
  friend class RoutineHandle;
  friend class SceneAccess;

  // ---- scene building (SceneAccess) ----
  Object* CreateDormantObject(std::string name);  // not live: no callbacks until Activate
  // A copy of a tree that is not live yet (references inside it remapped), for scene files
  // that place a template.
  Object* CloneDormant(const Object& original);
  void Activate(const std::vector<Object*>& roots, Scene* scene);
  void DestroyImmediate(Object* object);  // runs OnDisable/OnDestroy now and frees
  void DiscardDormant(Object* root);      // frees a tree that never went live
  Scene* NewScene(std::string name, int buildIndex);  // becomes the active scene
  // Destroys every non-persistent object now (a scene load).
  void UnloadSceneObjects();

  // ---- Object and Component ----
  void OnComponentAdded(Object& object, Component& component);
  void OnObjectActivated(const std::vector<Object*>& becameActive);
  void OnObjectDeactivated(const std::vector<Object*>& becameInactive);
  void OnComponentEnabledChanged(Component& component);

  RoutineHandle StartRoutine(Component& owner, Routine routine);
  bool IsRoutineRunning(uint64_t id) const;
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(const Component& owner);

  void InvokeOperation(Component& owner, std::string_view op, float delay, float repeat);
  void CancelInvoke(const Component& owner, std::string_view op);  // empty op: all
  bool IsInvoking(const Component& owner, std::string_view op) const;

  struct DelayedEntry {
    CallId id = 0;
    Handle owner;  // component for Invoke, or the linked object; empty slot: free
    bool linked = false;
    std::string op;
    std::function<void()> fn;
    double due = 0;
    double repeat = -1;
    bool realTime = false;
    bool cancelled = false;
  };

  void RegisterTree(Object* root, Scene* scene);
  void RunCreateAndEnable(const std::vector<Object*>& objs);
  void QueueStart(Component& c);
  void RunPendingStarts();
  void RunRoutines();
  void ResumeRoutine(RoutineEntry* entry);
  void CompactRoutines();
  void RunDelayedCalls();
  void RunPhysics();
  void Flush();
  void MarkDestroyed(Object* object);
  void FinalizeDestroy(Object* object, bool runCallbacks);
  void FreeObject(Object* object);
  void DisableAndDestroyCallbacks(Object* object);

  uint64_t seed;
  Time clock;
  Random rng;
  std::vector<std::unique_ptr<WorldSystem>> systems;
  std::unordered_map<std::type_index, WorldSystem*> systemIndex;

  std::vector<std::unique_ptr<Scene>> scenesOwned;
  Scene* activeScene = nullptr;
  std::unique_ptr<Scene> persistentScene;

  std::vector<Object*> objects;            // live, creation order
  std::vector<Component*> liveComponents;  // live, creation order
  std::vector<Component*> pendingStart;
  std::vector<Object*> pendingDestroy;  // roots of destroyed trees
  std::vector<Component*> pendingComponentDestroy;
  bool anyDestroyed = false;
  uint64_t nextSequence = 1;
  double physicsAccumulator = 0;

  std::vector<RoutineEntry*> routines;
  std::unordered_map<uint64_t, RoutineEntry*> routineById;
  uint64_t nextRoutineId = 1;
  int routineDepth = 0;

  std::vector<DelayedEntry> delayed;
  CallId nextCallId = 1;

  std::mutex postMutex;
  std::vector<std::function<void()>> posted;
};

template <typename T>
T* World::FindObjectOfType(bool includeInactive) const {
  for (Component* c : liveComponents) {
    if (c->IsDestroyed()) continue;
    if (!includeInactive && !c->object().ActiveInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

template <typename T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Component* c : liveComponents) {
    if (c->IsDestroyed()) continue;
    if (!includeInactive && !c->object().ActiveInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  return out;
}

}  // namespace eng
