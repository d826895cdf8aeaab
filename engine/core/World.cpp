/*
 * Drives the frame and owns the lifetime of objects, components, routines and delayed calls. Step
 * runs the posted queue, advances the clock, then goes through physics, starts, updates, routines,
 * delayed calls and late updates, and flushes last. Destruction has two phases: a request flags
 * things and stops their routines at once, while callbacks and freeing come later, in Flush or in
 * one of the immediate paths. Those flags are shared by the loops here, which skip flagged entries
 * instead of erasing them. Routine entries must be compacted before their owners are freed,
 * because compaction writes to the owner.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/WorldResets.h"

namespace eng {

// Heap-allocated and held by raw pointer in both routines and routineById; CompactRoutines or the
// World's destructor deletes it together with the coroutine frame. stopped is a request, done
// means the body ended, and running marks a frame that is on the call stack and must not be
// destroyed.
struct RoutineEntry {
  uint64_t id = 0;
  Routine::HandleType handle;
  Component* owner = nullptr;
  bool stopped = false;
  bool running = false;
  bool done = false;
};

// ---- Routine plumbing ---------------------------------------------------------------------

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle) handle.destroy();
    handle = o.handle;
    o.handle = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle) handle.destroy();
}

// Swallowing the exception lets the coroutine go on to its final suspend point, so ResumeRoutine
// sees it as done and the frame loop carries on with the other routines.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine stopped by an exception: ") + e.what());
  } catch (...) {
    Log::Error("routine stopped by an unknown exception");
  }
}

void detail::RecordWait(Routine::promise_type& p, WaitKind kind, double seconds) {
  p.wait = kind;
  // Drops what the previous wait left behind. WaitUntil and WaitAsync must therefore store their
  // condition or operation after this call, not before it.
  p.condition = nullptr;
  p.async.reset();
  if (!p.world) return;
  const Time& t = p.world->time();
  // A wait begun in the main-thread queue belongs to the frame about to run, so that a wait
  // of 0 still resumes only at the frame after it.
  const bool upcoming = t.inPostedQueue();
  // With frameCount at 10, a wait begun in the queue records 11. The frame then becomes 11, the
  // test 11 > 11 fails, and the routine resumes at 12.
  p.suspendFrame = t.frameCount() + (upcoming ? 1 : 0);
  p.suspendStep = t.physicsStepCount();
  if (kind == WaitKind::ScaledSeconds) p.until = p.world->ClockNow(false) + seconds;
  if (kind == WaitKind::RealSeconds) p.until = p.world->ClockNow(true) + seconds;
}

void WaitAsync::Record(Routine::promise_type& p) {
  detail::RecordWait(p, WaitKind::Async, 0);
  p.async = op;
}

bool RoutineHandle::IsRunning() const {
  return world && world->IsRoutineRunning(id);
}
void RoutineHandle::Stop() {
  if (world) world->StopRoutine(id);
}

// ---- construction -------------------------------------------------------------------------

World::World(uint64_t inSeed) : seed(inSeed), rng(inSeed) {
  detail::RunWorldResets();
  persistentScene = std::make_unique<Scene>();
  persistentScene->name = "DontDestroyOnLoad";
  persistentScene->persistent = true;
  NewScene("Untitled", -1);
}

World::~World() {
  // Routine frames first: their locals may refer to components.
  for (RoutineEntry* e : routines) {
    if (e->handle) e->handle.destroy();
    delete e;
  }
  routines.clear();
  routineById.clear();
  delayed.clear();
  // Objects go without callbacks; systems (physics, audio) outlive them so their
  // components can unregister in their destructors.
  std::vector<Object*> roots;
  // Roots are gathered before anything is freed, since FreeObject deletes a whole tree and the
  // list would then hold dead children.
  for (Object* o : objects)
    if (!o->parent) roots.push_back(o);
  for (Object* o : roots) FreeObject(o);
  objects.clear();
  liveComponents.clear();
  // Templates hold dormant objects whose components reach other systems as they go.
  ForEachSystem([](WorldSystem& s) { s.Shutdown(); });
  // Later systems may lean on earlier ones (every loader on the asset store), so the last
  // added goes first; a lookup from a destructor finds no system that is already gone.
  while (!systems.empty()) {
    std::unique_ptr<WorldSystem> last = std::move(systems.back());
    systems.pop_back();
    for (auto it = systemIndex.begin(); it != systemIndex.end();)
      it = it->second == last.get() ? systemIndex.erase(it) : std::next(it);
    last.reset();
  }
}

Scene* World::NewScene(std::string name, int buildIndex) {
  auto s = std::make_unique<Scene>();
  s->name = std::move(name);
  s->buildIndex = buildIndex;
  activeScene = s.get();
  scenesOwned.push_back(std::move(s));
  return activeScene;
}

// ---- frame --------------------------------------------------------------------------------

void World::Step(float unscaledDelta) {
  // 1. main-thread queue
  std::vector<std::function<void()>> queue;
  {
    // Swapping under the lock and running after it is released lets a queued function call Post
    // without deadlocking; what it posts waits for the next Step.
    std::lock_guard<std::mutex> lock(postMutex);
    queue.swap(posted);
  }
  clock.postedQueueRunning = true;
  clock.upcomingDelta = std::clamp(unscaledDelta, 0.0f, clock.maximumDeltaTime);
  for (auto& fn : queue) fn();
  clock.postedQueueRunning = false;

  // 2. input: what the frontend or a test set since the last frame becomes this frame's state.
  ForEachSystem([&](WorldSystem& s) { s.BeginFrame(); });
  // 3. time
  float dt = std::clamp(unscaledDelta, 0.0f, clock.maximumDeltaTime);
  // Real time also grows by the clamped step: at the default limit a stall of 2 seconds adds only
  // a third of a second to both clocks (at time scale 1).
  clock.unscaledDelta = dt;
  clock.delta = dt * clock.timeScale;
  clock.realTime += dt;
  clock.scaledTime += clock.delta;
  ++clock.frames;

  // 4. physics
  RunPhysics();

  // 5. starts, then updates
  RunPendingStarts();
  // The count is fixed before the loop and entries are reached by index, because an OnUpdate may
  // add components and make the vector reallocate.
  size_t n = liveComponents.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = liveComponents[i];
    if (c->started && c->enabledState && !c->destroyRequested) c->OnUpdate();
  }

  // 6. routines, delayed calls, systems
  RunRoutines();
  RunDelayedCalls();
  ForEachSystem([&](WorldSystem& s) { s.Update(clock.delta); });

  // 7. late update
  n = liveComponents.size();
  // A component added during the updates is inside the new count, but it is skipped as not started
  // unless StartEarly ran on it.
  for (size_t i = 0; i < n; ++i) {
    Component* c = liveComponents[i];
    if (c->started && c->enabledState && !c->destroyRequested) c->OnLateUpdate();
  }
  ForEachSystem([&](WorldSystem& s) { s.LateUpdate(clock.unscaledDelta); });
  ForEachSystem([&](WorldSystem& s) { s.EndFrame(clock.unscaledDelta); });

  // 8. flush
  Flush();
  ForEachSystem([](WorldSystem& s) { s.Flush(); });
}

void World::StepFrames(int frames, float delta) {
  for (int i = 0; i < frames; ++i) Step(delta);
}

void World::StepSeconds(float seconds, float delta) {
  // The small tolerance absorbs rounding: a quotient of 60.00001 gives 60 frames, not 61. delta
  // must be above 0, as it is the divisor.
  int frames = static_cast<int>(std::ceil(seconds / delta - 1e-4));
  StepFrames(frames, delta);
}

void World::RunPhysics() {
  // Scaled time is accumulated, so a time scale of 0 adds nothing. With the default step of 1/60,
  // a frame of 0.04 s runs two steps and carries about 0.0067 s over to the next frame.
  physicsAccumulator += clock.delta;
  int steps = 0;
  float savedDelta = clock.delta;
  while (physicsAccumulator + 1e-7 >= clock.fixedDeltaTime && steps < clock.maxPhysicsStepsPerFrame) {
    physicsAccumulator -= clock.fixedDeltaTime;
    ++steps;
    clock.physicsStepRunning = true;
    // Code called inside a step reads deltaTime() as the fixed step; the frame's own delta is put
    // back after the loop, before the updates need it.
    clock.delta = clock.fixedDeltaTime;
    clock.fixedClock += clock.fixedDeltaTime;
    size_t n = liveComponents.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = liveComponents[i];
      if (c->started && c->enabledState && !c->destroyRequested) c->OnPhysicsStep();
    }
    ForEachSystem([&](WorldSystem& s) { s.PhysicsStep(clock.fixedDeltaTime); });
    ++clock.physicsSteps;
    clock.physicsStepRunning = false;
    // Routines waiting for a physics step resume after it.
    size_t rn = routines.size();
    for (size_t i = 0; i < rn; ++i) {
      RoutineEntry* e = routines[i];
      if (e->stopped || e->done || e->running) continue;
      auto& p = e->handle.promise();
      // A wait begun in OnPhysicsStep while the counter is 7 resumes here as soon as it reaches 8.
      // If the routine then waits again, it records 8 and needs the following step.
      if (p.wait == WaitKind::PhysicsStep && clock.physicsSteps > p.suspendStep) ResumeRoutine(e);
    }
  }
  // With the defaults, a frame of 1/3 s simulates 8 steps, about 0.133 s, and the remaining 0.2 s
  // is discarded so that the backlog does not load later frames.
  if (steps == clock.maxPhysicsStepsPerFrame && physicsAccumulator > clock.fixedDeltaTime)
    physicsAccumulator = 0;  // drop what a stalled frame could not simulate
  clock.delta = savedDelta;
}

void World::QueueStart(Component& c) {
  // The two flags keep a component that is switched off and on again before its start from being
  // queued twice, and one that has started from being queued at all.
  if (c.started || c.startQueued) return;
  c.startQueued = true;
  pendingStart.push_back(&c);
}

void World::StartEarly(Component& c) {
  if (c.destroyRequested || !c.enabledState || c.started) return;
  // Set before the call so that OnStart cannot lead to a second start. An entry already in
  // pendingStart stays there and is skipped later because of this flag.
  c.started = true;
  c.OnStart();
}

void World::RunPendingStarts() {
  // Components enabled by an OnStart get their own OnStart in this same pass, before any
  // of them is updated.
  while (!pendingStart.empty()) {
    std::vector<Component*> batch;
    // Iterating a swapped-out batch leaves pendingStart free to grow while OnStart runs.
    batch.swap(pendingStart);
    for (Component* c : batch) {
      // Cleared even when the start is skipped, so a component that is disabled now can be queued
      // again when it is next enabled.
      c->startQueued = false;
      if (c->destroyRequested || !c->enabledState || c->started) continue;
      c->started = true;
      c->OnStart();
    }
  }
}

// ---- lifecycle ----------------------------------------------------------------------------

Object* World::CreateObject(std::string name, Object* parent) {
  Object* o = CreateDormantObject(std::move(name));
  if (parent) {
    o->parent = parent;
    parent->children.push_back(o);
  }
  Activate({o}, parent ? parent->scene : activeScene);
  return o;
}

Object* World::CreateDormantObject(std::string name) {
  return new Object(*this, std::move(name));
}

void World::RegisterTree(Object* root, Scene* scene) {
  std::vector<Object*> sub;
  root->CollectSubtree(sub);
  for (Object* o : sub) {
    o->registered = true;
    o->sequence = nextSequence++;
    // An object already moved to the persistent scene keeps it, whatever scene its tree is
    // registered into.
    if (!o->scene || !o->scene->persistent) o->scene = scene;
    objects.push_back(o);
    for (auto& c : o->components) {
      c->registered = true;
      liveComponents.push_back(c.get());
    }
  }
}

void World::Activate(const std::vector<Object*>& roots, Scene* scene) {
  std::vector<Object*> becameActive;
  for (Object* r : roots) {
    if (r->parent && r->parent->scene) scene = r->parent->scene;
    // Each root is registered before any callback runs, so an OnCreate in one tree can already
    // find objects of the others through the lookups.
    RegisterTree(r, scene);
    std::vector<Object*> off;
    r->RefreshActive(becameActive, off);
  }
  RunCreateAndEnable(becameActive);
}

void World::RunCreateAndEnable(const std::vector<Object*>& objs) {
  // All OnCreate calls first, then all OnEnable calls, over the objects that became active.
  for (Object* o : objs) {
    // An index and a fresh size each time, since OnCreate may add components to this same object.
    // Those that went through OnComponentAdded are already created and get skipped.
    for (size_t i = 0; i < o->components.size(); ++i) {
      if (o->destroyRequested || !o->activeInHierarchy) break;
      Component* c = o->components[i].get();
      if (c->created || c->destroyRequested) continue;
      c->created = true;
      c->OnCreate();
      // Makes DisableAndDestroyCallbacks pass over this object's own components, so they get
      // neither OnDisable nor OnDestroy; its children are still visited.
      if (o->destroyRequested) o->diedInCreate = true;
    }
  }
  for (Object* o : objs) {
    if (o->destroyRequested || !o->activeInHierarchy) continue;
    for (size_t i = 0; i < o->components.size(); ++i) {
      Component* c = o->components[i].get();
      if (!c->created || c->destroyRequested || !c->enabledFlag || c->enabledState) continue;
      // Tested again for each component because the OnEnable of an earlier one may have destroyed
      // or deactivated the object.
      if (o->destroyRequested || !o->activeInHierarchy) break;
      c->enabledState = true;
      c->OnEnable();
      QueueStart(*c);
    }
  }
}

void World::OnComponentAdded(Object& object, Component& c) {
  c.registered = true;
  liveComponents.push_back(&c);
  // On an inactive object the component is only registered. Its OnCreate comes when the object is
  // activated, through RunCreateAndEnable.
  if (!object.activeInHierarchy || object.destroyRequested) return;
  c.created = true;
  c.OnCreate();
  if (object.destroyRequested || c.destroyRequested || !object.activeInHierarchy) return;
  if (c.enabledFlag && !c.enabledState) {
    c.enabledState = true;
    c.OnEnable();
    QueueStart(c);
  }
}

void World::OnObjectActivated(const std::vector<Object*>& becameActive) {
  RunCreateAndEnable(becameActive);
}

void World::OnObjectDeactivated(const std::vector<Object*>& becameInactive) {
  for (Object* o : becameInactive) {
    for (size_t i = 0; i < o->components.size(); ++i) {
      Component* c = o->components[i].get();
      // Outside the enabledState test on purpose of order and reach: routines stop before
      // OnDisable runs, and those of a disabled component stop too.
      if (c->routineCount) StopRoutinesOf(*c);
      if (c->enabledState) {
        c->enabledState = false;
        if (!c->destroyRequested) c->OnDisable();
      }
    }
  }
}

void World::OnComponentEnabledChanged(Component& c) {
  // enabledFlag is the requested setting and enabledState tells whether the component is currently
  // enabled in fact. On an inactive object only the flag matters, and RunCreateAndEnable reads it
  // at activation.
  if (c.destroyRequested || !c.owner->activeInHierarchy || !c.created) return;
  if (c.enabledFlag && !c.enabledState) {
    c.enabledState = true;
    c.OnEnable();
    QueueStart(c);
  } else if (!c.enabledFlag && c.enabledState) {
    c.enabledState = false;
    c.OnDisable();
  }
}

// Covers the whole subtree but runs no callback and frees nothing, so pointers held by a loop
// further up the stack stay usable until the objects are finalized.
void World::MarkDestroyed(Object* o) {
  o->destroyRequested = true;
  if (o->slot) detail::ReleaseHandle(o->slot);
  for (auto& c : o->components) {
    if (c->destroyRequested) continue;
    c->destroyRequested = true;
    if (c->routineCount) StopRoutinesOf(*c);
    if (c->slot) detail::ReleaseHandle(c->slot);
  }
  for (Object* child : o->children) MarkDestroyed(child);
}

void World::Destroy(Object* object) {
  if (!object || object->destroyRequested) return;
  if (!object->registered) {
    // A template or a tree still being built: no callbacks ever ran on it.
    DiscardDormant(object);
    return;
  }
  MarkDestroyed(object);
  // Only the top of the request is queued; its descendants are flagged and are reached through it.
  pendingDestroy.push_back(object);
  anyDestroyed = true;
}

void World::Destroy(Component* component) {
  if (!component || component->destroyRequested) return;
  component->destroyRequested = true;
  if (component->routineCount) StopRoutinesOf(*component);
  if (component->slot) detail::ReleaseHandle(component->slot);
  pendingComponentDestroy.push_back(component);
  anyDestroyed = true;
}

void World::DisableAndDestroyCallbacks(Object* o) {
  if (!o->diedInCreate) {
    for (auto& c : o->components)
      if (c->enabledState) {
        // Each flag is cleared before its callback, so a tree walked twice, once for a destroyed
        // child and once for its parent, gets each callback once. The object's OnDisable calls
        // come before its first OnDestroy.
        c->enabledState = false;
        c->OnDisable();
      }
    for (auto& c : o->components)
      if (c->created) {
        c->created = false;
        c->OnDestroy();
      }
  }
  for (Object* child : std::vector<Object*>(o->children)) DisableAndDestroyCallbacks(child);
}

void World::FreeObject(Object* o) {
  // Iterates over a copy because each child erases itself from this list as it is freed. Children
  // go before their parent.
  for (Object* child : std::vector<Object*>(o->children)) FreeObject(child);
  if (o->parent) std::erase(o->parent->children, o);
  o->parent = nullptr;
  delete o;
}

// Does not touch liveComponents, pendingStart or objects; a caller must purge them first or they
// keep dangling pointers.
void World::FinalizeDestroy(Object* root, bool runCallbacks) {
  if (runCallbacks) DisableAndDestroyCallbacks(root);
  std::vector<Object*> sub;
  root->CollectSubtree(sub);
  for (Object* o : sub) o->registered = false;
  FreeObject(root);
}

void World::Flush() {
  if (!anyDestroyed) return;
  anyDestroyed = false;
  // Compaction decrements routineCount on the owner, so it has to come before any component or
  // object is freed, here and again below.
  CompactRoutines();
  // Callbacks may destroy more; keep going until nothing is pending.
  while (!pendingDestroy.empty() || !pendingComponentDestroy.empty()) {
    std::vector<Component*> comps;
    comps.swap(pendingComponentDestroy);
    for (Component* c : comps) {
      if (c->owner->destroyRequested) continue;  // goes with its object
      if (c->enabledState) {
        c->enabledState = false;
        c->OnDisable();
      }
      // A component whose object was never active had no OnCreate, so it is removed without an
      // OnDestroy.
      if (c->created) c->OnDestroy();
      std::erase(liveComponents, c);
      std::erase(pendingStart, c);
      auto& list = c->owner->components;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
          list.erase(it);
          break;
        }
    }
    std::vector<Object*> roots;
    roots.swap(pendingDestroy);
    for (Object* r : roots) DisableAndDestroyCallbacks(r);
    CompactRoutines();
    std::erase_if(liveComponents, [](Component* c) { return c->owner->destroyRequested; });
    std::erase_if(pendingStart, [](Component* c) { return c->owner->destroyRequested; });
    std::erase_if(objects, [](Object* o) { return o->destroyRequested; });
    // A destroyed child of a live parent leaves it; whole trees are freed from their roots.
    for (Object* r : roots) {
      // Destroying a child and then its parent queues both. The child climbs to the flagged
      // parent, is skipped, and is freed with the parent's tree instead of twice.
      Object* top = r;
      while (top->parent && top->parent->destroyRequested) top = top->parent;
      if (top != r) continue;
      FinalizeDestroy(r, false);
    }
  }
}

void World::DestroyImmediate(Object* object) {
  if (!object) return;
  if (!object->destroyRequested) MarkDestroyed(object);
  CompactRoutines();
  DisableAndDestroyCallbacks(object);
  // These purges also drop objects whose destruction is still pending elsewhere; they remain in
  // pendingDestroy, and Flush frees them from there.
  std::erase_if(liveComponents, [](Component* c) { return c->owner->destroyRequested; });
  std::erase_if(pendingStart, [](Component* c) { return c->owner->destroyRequested; });
  std::erase_if(objects, [](Object* o) { return o->destroyRequested; });
  // Without this, a later Flush would walk an object that has already been freed.
  std::erase(pendingDestroy, object);
  FinalizeDestroy(object, false);
}

void World::DiscardDormant(Object* root) {
  // No list needs purging, because a dormant tree was never registered. Detaching it first keeps a
  // surviving parent from holding a dead child.
  if (root->parent) std::erase(root->parent->children, root);
  root->parent = nullptr;
  FreeObject(root);
}

void World::UnloadSceneObjects() {
  // Destroys requested earlier in the frame finish first, so no tree is freed twice.
  anyDestroyed = true;
  Flush();
  std::vector<Object*> roots;
  for (Object* o : objects)
    if (!o->parent && !o->IsPersistent()) roots.push_back(o);
  // Every root is flagged before the first callback runs, so callbacks cannot queue one of these
  // trees for a second destruction.
  for (Object* r : roots) MarkDestroyed(r);
  CompactRoutines();
  for (Object* r : roots)
    if (r->registered) DisableAndDestroyCallbacks(r);
  // Objects those callbacks destroyed; the unloaded trees are already marked, so a Destroy of
  // one of them was a no-op and none of them is pending.
  anyDestroyed = true;
  Flush();
  std::erase_if(liveComponents, [](Component* c) { return c->owner->destroyRequested; });
  std::erase_if(pendingStart, [](Component* c) { return c->owner->destroyRequested; });
  std::erase_if(objects, [](Object* o) { return o->destroyRequested; });
  // Freed after all the callbacks, so that an OnDestroy in one tree still finds the memory of the
  // others intact.
  for (Object* r : roots) FinalizeDestroy(r, false);
}

void World::DontDestroyOnLoad(Object* object) {
  if (!object) return;
  // The whole tree moves, even when a child is passed, so that no part of it stays behind in the
  // old scene.
  Object* root = object->Root();
  std::vector<Object*> sub;
  root->CollectSubtree(sub);
  for (Object* o : sub) o->scene = persistentScene.get();
}

Object* World::Instantiate(const Object& original, Object* parent) {
  return Instantiate(original, original.xform.localPosition, original.xform.localRotation, parent);
}

// ---- lookups ------------------------------------------------------------------------------

Object* World::FindWithTag(std::string_view tag) const {
  for (Object* o : objects)
    if (!o->destroyRequested && o->activeInHierarchy && o->tag == tag) return o;
  return nullptr;
}

std::vector<Object*> World::FindObjectsWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (Object* o : objects)
    if (!o->destroyRequested && o->activeInHierarchy && o->tag == tag) out.push_back(o);
  return out;
}

std::vector<Object*> World::RootObjects() const {
  std::vector<Object*> out;
  for (Object* o : objects)
    if (!o->parent && !o->destroyRequested) out.push_back(o);
  return out;
}

Object* World::FindByPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  // "/Level/Door" looks for a root named Level and then for Door below it. Roots may share a name,
  // so a failed search moves on to the next one. Inactive objects are found too.
  std::string_view rootName = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (Object* o : objects) {
    if (o->parent || o->destroyRequested || o->name != rootName) continue;
    if (rest.empty()) return o;
    if (Object* f = o->Find(rest)) return f;
  }
  return nullptr;
}

// ---- routines -----------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
  // From here the frame belongs to this function: it is either destroyed on refusal or handed to
  // an entry. A null handle yields an empty RoutineHandle.
  Routine::HandleType h = routine.Release();
  if (!h) return {};
  if (owner.destroyRequested || !owner.owner->activeInHierarchy || !owner.owner->registered) {
    Log::Warning("a routine cannot start on " + owner.owner->Path() +
                 ": its object is inactive or destroyed");
    h.destroy();
    return {};
  }
  auto* e = new RoutineEntry();
  e->id = nextRoutineId++;
  e->handle = h;
  e->owner = &owner;
  // Must be set before the first step, as RecordWait returns early without a world and would leave
  // the wait with no frame number or due time.
  h.promise().world = this;
  h.promise().entry = e;
  ++owner.routineCount;
  routines.push_back(e);
  routineById[e->id] = e;
  ResumeRoutine(e);
  return RoutineHandle(this, e->id);
}

bool World::IsRoutineRunning(uint64_t id) const {
  auto it = routineById.find(id);
  return it != routineById.end() && !it->second->stopped && !it->second->done;
}

void World::StopRoutine(uint64_t id) {
  auto it = routineById.find(id);
  // Only flags the entry. A routine that stops itself therefore runs on to its next suspension,
  // and its frame is destroyed at a later compaction.
  if (it != routineById.end()) it->second->stopped = true;
}

void World::StopRoutinesOf(const Component& owner) {
  if (!owner.routineCount) return;
  for (RoutineEntry* e : routines)
    if (e->owner == &owner) e->stopped = true;
}

void World::ResumeRoutine(RoutineEntry* e) {
  // Keeps CompactRoutines from destroying the frame if the body causes a compaction while it is
  // executing.
  e->running = true;
  ++routineDepth;
  e->handle.resume();
  --routineDepth;
  e->running = false;
  if (e->handle.done()) e->done = true;
}

void World::RunRoutines() {
  // Routines started during this pass lie beyond n; they have already run their first step and are
  // first examined in the next pass.
  size_t n = routines.size();
  bool finishedAny = false;
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = routines[i];
    if (e->stopped || e->done) {
      finishedAny = true;
      continue;
    }
    auto& p = e->handle.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::None:
      case WaitKind::NextFrame:
        ready = clock.frames > p.suspendFrame;
        break;
      case WaitKind::ScaledSeconds:
        // The tolerance makes up for rounding in the summed clock, which could otherwise delay the
        // resume by a frame.
        ready = clock.frames > p.suspendFrame && clock.scaledTime + 1e-6 >= p.until;
        break;
      case WaitKind::RealSeconds:
        ready = clock.frames > p.suspendFrame && clock.realTime + 1e-6 >= p.until;
        break;
      case WaitKind::PhysicsStep:
        // RunPhysics resumes these right after a step, so this pass leaves them alone.
        break;
      case WaitKind::Condition:
        ready = clock.frames > p.suspendFrame && (!p.condition || p.condition());
        break;
      case WaitKind::Routine:
        // There is no frame test, so a waiter placed later in the list can resume in the same pass
        // in which the awaited routine ended. An id no longer in the table counts as ended.
        ready = !IsRoutineRunning(p.awaitedRoutine);
        break;
      case WaitKind::Async:
        ready = !p.async || p.async->isDone;
        break;
    }
    if (ready) ResumeRoutine(e);
    if (e->done || e->stopped) finishedAny = true;
  }
  // A routine started during the pass may have finished in its first step without being examined,
  // so growth of the list also calls for a compaction.
  if (finishedAny || routines.size() > n) CompactRoutines();
}

void World::CompactRoutines() {
  std::erase_if(routines, [this](RoutineEntry* e) {
    if (!(e->stopped || e->done) || e->running) return false;
    if (e->owner && e->owner->routineCount) --e->owner->routineCount;
    routineById.erase(e->id);
    e->handle.destroy();
    delete e;
    return true;
  });
}

// ---- delayed calls ------------------------------------------------------------------------

void World::InvokeOperation(Component& owner, std::string_view op, float delay, float repeat) {
  const OperationInfo* info = owner.typeInfo ? owner.typeInfo->FindOperation(op) : nullptr;
  if (!info) {
    Log::Warning("Invoke: " + std::string(owner.TypeName().empty() ? "component" : owner.TypeName()) +
                 " on " + owner.owner->Path() + " has no operation " + std::string(op));
    return;
  }
  DelayedEntry d;
  d.id = nextCallId++;
  d.owner = Ref<Component>(&owner).GetHandle();
  d.linked = true;
  d.op = std::string(op);
  Component* target = &owner;
  auto call = info->call;
  // The raw pointer is used only after RunDelayedCalls has found the owner's handle valid; the
  // call is dropped otherwise.
  d.fn = [target, call] { call(*target, OpArg{}); };
  d.due = ClockNow(false) + std::max(0.0f, delay);
  d.repeat = repeat;
  delayed.push_back(std::move(d));
}

World::CallId World::DelayedCall(float seconds, std::function<void()> fn, bool realTime, Object* link) {
  DelayedEntry d;
  d.id = nextCallId++;
  // Without a link the call depends on no object and runs when due unless it is cancelled.
  if (link) {
    d.owner = Ref<Object>(link).GetHandle();
    d.linked = true;
  }
  d.fn = std::move(fn);
  d.realTime = realTime;
  d.due = ClockNow(realTime) + std::max(0.0f, seconds);
  delayed.push_back(std::move(d));
  return delayed.back().id;
}

// Calls scheduled from the main-thread queue count from the frame about to run.
double World::ClockNow(bool realTime) const {
  const double upcoming = clock.postedQueueRunning ? double(clock.upcomingDelta) : 0.0;
  // With scaled time 10, an upcoming delta of 0.02 and a time scale of 0.5, this gives 10.01, the
  // value the clock will hold once the frame has begun.
  return realTime ? clock.realTime + upcoming : clock.scaledTime + upcoming * clock.timeScale;
}

void World::CancelDelayedCall(CallId id) {
  // Flagged, not erased, because a delayed call may cancel another while RunDelayedCalls is
  // indexing the vector.
  for (auto& d : delayed)
    if (d.id == id) d.cancelled = true;
}

// An empty op cancels every operation invoked on this owner. Entries made by DelayedCall carry no
// operation name and are left alone.
void World::CancelInvoke(const Component& owner, std::string_view op) {
  Handle h = Ref<Component>(const_cast<Component*>(&owner)).GetHandle();
  for (auto& d : delayed)
    if (d.linked && d.owner == h && !d.op.empty() && (op.empty() || d.op == op)) d.cancelled = true;
}

bool World::IsInvoking(const Component& owner, std::string_view op) const {
  Handle h = Ref<Component>(const_cast<Component*>(&owner)).GetHandle();
  for (const auto& d : delayed)
    if (!d.cancelled && d.linked && d.owner == h && !d.op.empty() && (op.empty() || d.op == op)) return true;
  return false;
}

void World::RunDelayedCalls() {
  // Entries added by the calls themselves wait for the next frame, even with a delay of 0.
  size_t n = delayed.size();
  for (size_t i = 0; i < n; ++i) {
    if (delayed[i].cancelled) continue;
    if (delayed[i].linked && !delayed[i].owner.Valid()) {
      delayed[i].cancelled = true;
      continue;
    }
    double now = delayed[i].realTime ? clock.realTime : clock.scaledTime;
    if (now + 1e-6 < delayed[i].due) continue;
    auto fn = delayed[i].fn;  // the call may add entries and move the vector
    // Rescheduled from the due time, not from now, so repeats do not drift: due at 1.0 with repeat
    // 0.5 and run at 1.02, the next is at 1.5. This comes before the call, so a cancel made inside
    // it still holds.
    if (delayed[i].repeat > 0)
      delayed[i].due += delayed[i].repeat;
    else
      delayed[i].cancelled = true;
    fn();
  }
  std::erase_if(delayed, [](const DelayedEntry& d) { return d.cancelled; });
}

// ---- threads and focus --------------------------------------------------------------------

void World::Post(std::function<void()> fn) {
  // The lock lets other threads post; the function itself runs on the thread that calls Step.
  std::lock_guard<std::mutex> lock(postMutex);
  posted.push_back(std::move(fn));
}

void World::SetFocus(bool hasFocus) {
  size_t n = liveComponents.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = liveComponents[i];
    // started is not tested, so OnFocus can reach an enabled component before its OnStart.
    if (c->created && c->enabledState && !c->destroyRequested) c->OnFocus(hasFocus);
  }
}

}  // namespace eng
