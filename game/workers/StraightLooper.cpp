/*
 * Walks one pooled worker over the navigation mesh, from the start to the mid point and on to the
 * end, or to the base once TakeToBase is called. Init stores the road's points and caches the
 * worker's parts, which the enabling and despawning steps then switch on and off. OnUpdate detects
 * arrival, shuts the worker down and tells the manager which kind of arrival it was, while the
 * turn at the mid point comes from a static DestinationNotifier event. The flags isActive and
 * goingToBase carry the state between these steps.
 */
#include "game/workers/StraightLooper.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Registry.h"
#include "game/workers/AIManager.h"
#include "game/workers/DestinationNotifier.h"

namespace {

// Every component of type T under `root`, inactive parts included.
template <typename T, typename Stored = T>
std::vector<eng::Ref<Stored>> CacheAll(const eng::Object& root) {
  // References are kept, not bare pointers, so later loops can skip parts that have since been
  // destroyed.
  std::vector<eng::Ref<Stored>> out;
  for (T* c : root.GetComponentsInChildren<T>(true)) out.emplace_back(c);
  return out;
}

eng::Vec3 PositionOr(const eng::Ref<eng::Object>& point, eng::Vec3 fallback) {
  return point ? point->transform().Position() : fallback;
}

}  // namespace

// May be called again on the same worker: the points are overwritten, the part lists rebuilt and
// an existing agent reused. It ends by starting the walk, so the points and lists must be in place
// before that last call.
void StraightLooper::Init(eng::Ref<eng::Object> start, eng::Ref<eng::Object> end, eng::Ref<eng::Object> base,
                          eng::Ref<eng::Object> mid, eng::Ref<AIManager> owner) {
  run->startPoint = start;
  run->endPoint = end;
  run->basePoint = base;
  run->midPoint = mid;
  run->manager = owner;

  eng::NavMeshAgent* a = GetComponent<eng::NavMeshAgent>();
  if (!a) a = AddComponent<eng::NavMeshAgent>();
  run->agent = a;
  // Walkers must never be pushed aside by the player or the enemies.
  a->avoidancePriority = 0;
  a->ApplySettings();

  // This list is filled by appending, so it must be emptied first or a second Init would hold each
  // renderer twice. The other lists are replaced whole.
  run->renderers.clear();
  // The search for mesh renderers can also return skinned ones, which are derived from them; those
  // go in their own list below.
  for (eng::MeshRenderer* r : object().GetComponentsInChildren<eng::MeshRenderer>(true))
    if (!dynamic_cast<eng::SkinnedMeshRenderer*>(r)) run->renderers.emplace_back(r);
  run->skinnedRenderers = CacheAll<eng::SkinnedMeshRenderer>(object());
  run->colliders = CacheAll<eng::Collider>(object());
  run->bodies = CacheAll<eng::Rigidbody>(object());
  run->anims = CacheAll<eng::Animator>(object());
  run->obstacles = CacheAll<eng::NavMeshObstacle>(object());
  run->anim = GetComponent<eng::Animator>();

  RestartAtStart();
}

// Puts the worker back into walking state whatever it was doing before, undoing what Despawn
// switched off.
void StraightLooper::RestartAtStart() {
  if (!run->agent) run->agent = GetComponent<eng::NavMeshAgent>();
  if (run->agent) {
    run->agent->avoidancePriority = 0;
    run->agent->ApplySettings();
  }

  // Detach first so the handler is attached exactly once, however the worker got here.
  DestinationNotifier::OnReachedMidPoint.Remove(this, &StraightLooper::OnMidPointReached);
  DestinationNotifier::OnReachedMidPoint.Add(this, &StraightLooper::OnMidPointReached);

  // Comes before the animator is touched, because Despawn leaves the animators disabled.
  EnableUnitSystems();

  if (run->anim) {
    run->anim->SetFloat("Speed", 1);
    // A zero time step refreshes the animator with the new speed without moving it forward in
    // time.
    run->anim->Update(0);
  }

  if (run->agent) {
    run->agent->stoppingDistance = stoppingDist;
    run->agent->updateRotation = true;
    run->agent->updateUpAxis = true;
    run->agent->ApplySettings();
    run->agent->SetEnabled(true);

    eng::NavMeshHit hit;
    eng::Vec3 start = PositionOr(run->startPoint, transform().Position());
    // The start object may stand slightly off the mesh, so the agent is warped to a mesh point
    // found within sampleRadius. If there is none, the worker starts from where it stands.
    if (eng::NavigationSystem::Of(world()).SamplePosition(start, hit, sampleRadius, areaMask) && hit.hit)
      run->agent->Warp(hit.position);
    else
      run->agent->Warp(transform().Position());

    // The warp may still leave the agent off the mesh, so the path calls are made only after
    // testing again.
    if (AgentUsable()) {
      run->agent->SetStopped(false);
      run->agent->ResetPath();
      if (run->midPoint) run->agent->SetDestination(run->midPoint->transform().Position());
    }
  }

  // A pooled worker may have been on its way to the base last time; with the flag left set, its
  // next arrival would be reported as one at the base.
  run->goingToBase = false;
  run->isActive = true;
  SetRenderersEnabled(true);
}

// Redirects the worker from its present position, without a warp. Call it after any restart, since
// RestartAtStart clears goingToBase.
void StraightLooper::TakeToBase() {
  run->goingToBase = true;
  run->isActive = true;
  EnableUnitSystems();
  if (run->agent) {
    run->agent->SetEnabled(true);
    if (run->agent->IsOnNavMesh()) {
      run->agent->SetStopped(false);
      run->agent->ResetPath();
      run->agent->stoppingDistance = stoppingDist;
      run->agent->ApplySettings();
      if (run->basePoint) run->agent->SetDestination(run->basePoint->transform().Position());
    }
  }
  SetRenderersEnabled(true);
}

// Switches the worker's parts off but leaves its object active; deactivating it is up to the
// manager. Running it twice does no harm, and that happens at the road's end, where OnUpdate and
// then the manager both call it.
void StraightLooper::Despawn() {
  // The agent has to be stopped before it is disabled below, since AgentUsable is false from then
  // on.
  if (AgentUsable()) {
    run->agent->SetStopped(true);
    run->agent->ResetPath();
  }
  DestinationNotifier::OnReachedMidPoint.Remove(this, &StraightLooper::OnMidPointReached);
  if (run->agent) run->agent->SetEnabled(false);
  for (auto& o : run->obstacles)
    if (o) o->SetEnabled(false);
  for (auto& c : run->colliders)
    if (c) c->SetEnabled(false);
  for (auto& b : run->bodies)
    if (b) {
      // Motion is cleared so that a body made dynamic again on reuse does not carry on with its
      // old speed.
      b->SetVelocity(eng::Vec3::Zero());
      b->SetAngularVelocity(eng::Vec3::Zero());
      b->isKinematic = true;
    }
  for (auto& a : run->anims)
    if (a) a->SetEnabled(false);
  SetRenderersEnabled(false);
}

void StraightLooper::StopMoving() {
  if (AgentUsable()) {
    run->agent->SetStopped(true);
    run->agent->ResetPath();
  }
  // Without this, OnUpdate could take the halted worker, which has no path left, for one that has
  // arrived. The worker stays visible and its colliders stay on.
  run->isActive = false;
}

void StraightLooper::OnEnable() {
  DestinationNotifier::OnReachedMidPoint.Add(this, &StraightLooper::OnMidPointReached);
}

// The event is static and outlives this component, so the handler must be removed or it would be
// called on an object that may be gone.
void StraightLooper::OnDisable() {
  DestinationNotifier::OnReachedMidPoint.Remove(this, &StraightLooper::OnMidPointReached);
}

void StraightLooper::OnUpdate() {
  // While a path is still being computed, the remaining distance does not yet describe the new
  // route.
  if (!run->isActive || !AgentUsable() || run->agent->PathPending()) return;
  // With a stopping distance of 0.5 and an extra of 0.2, a worker counts as near its target from
  // 0.7 downward.
  if (run->agent->RemainingDistance() > run->agent->stoppingDistance + arriveExtra) return;
  // A worker still gliding into place has not arrived; one without a path has nowhere to go.
  if (run->agent->HasPath() && run->agent->Velocity().SqrLength() >= 0.0001f) return;

  // Cleared before the manager is told, so one arrival is not reported again on the next update.
  run->isActive = false;
  Despawn();
  // The test cannot tell the mid point from the end: a worker that stops at the mid point
  // without entering the notifier's volume counts as having reached the end.
  eng::Object* self = &object();
  if (run->goingToBase) {
    run->goingToBase = false;
    if (run->manager) run->manager->OnWorkerTakenToBase(self);
  } else if (run->manager) {
    run->manager->OnWorkerReachedEnd(self);
  }
}

// The event reaches each subscribed worker, so all but the one that entered the volume must ignore
// it.
void StraightLooper::OnMidPointReached(StraightLooper* looper) {
  // Deliberately blind to goingToBase: a bought worker entering the volume turns to the end.
  if (looper != this || !AgentUsable()) return;
  if (run->endPoint) run->agent->SetDestination(run->endPoint->transform().Position());
}

// Works on the lists cached by Init. Obstacles are the exception: they are turned off here as well
// as in Despawn.
void StraightLooper::EnableUnitSystems() {
  for (auto& a : run->anims)
    if (a) a->SetEnabled(true);
  for (auto& c : run->colliders)
    if (c) c->SetEnabled(true);
  for (auto& b : run->bodies)
    if (b) b->isKinematic = false;
  for (auto& o : run->obstacles)
    if (o) o->SetEnabled(false);
}

void StraightLooper::SetRenderersEnabled(bool value) {
  for (auto& r : run->renderers)
    if (r) r->SetEnabled(value);
  for (auto& r : run->skinnedRenderers)
    if (r) r->SetEnabled(value);
}

// The reference is tested first, then the enabled state, then the mesh, so each test runs only if
// the one before it held. Path calls elsewhere rely on this check because an agent can exist and
// yet be disabled or off the mesh.
bool StraightLooper::AgentUsable() const {
  return run->agent && run->agent->IsActiveAndEnabled() && run->agent->IsOnNavMesh();
}

void StraightLooper::Register() {
  eng::Registry::Global()
      .Add<StraightLooper>("StraightLooper")
      .Field("arriveExtra", &StraightLooper::arriveExtra)
      .Field("stoppingDist", &StraightLooper::stoppingDist)
      .Field("sampleRadius", &StraightLooper::sampleRadius)
      .Field("areaMask", &StraightLooper::areaMask)
      .Op("RestartAtStart", &StraightLooper::RestartAtStart)
      .Op("RespawnAtStart", &StraightLooper::RespawnAtStart)
      .Op("TakeToBase", &StraightLooper::TakeToBase)
      .Op("Despawn", &StraightLooper::Despawn)
      .Op("StopMoving", &StraightLooper::StopMoving);
}
