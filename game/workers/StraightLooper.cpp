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
  std::vector<eng::Ref<Stored>> out;
  for (T* c : root.GetComponentsInChildren<T>(true)) out.emplace_back(c);
  return out;
}

eng::Vec3 PositionOr(const eng::Ref<eng::Object>& point, eng::Vec3 fallback) {
  return point ? point->transform().Position() : fallback;
}

}  // namespace

void StraightLooper::Init(eng::Ref<eng::Object> start, eng::Ref<eng::Object> end, eng::Ref<eng::Object> base,
                          eng::Ref<eng::Object> mid, eng::Ref<AIManager> owner) {
  startPoint = start;
  endPoint = end;
  basePoint = base;
  midPoint = mid;
  manager = owner;

  eng::NavMeshAgent* a = GetComponent<eng::NavMeshAgent>();
  if (!a) a = AddComponent<eng::NavMeshAgent>();
  agent = a;
  // Walkers must never be pushed aside by the player or the enemies.
  a->avoidancePriority = 0;
  a->ApplySettings();

  renderers.clear();
  for (eng::MeshRenderer* r : object().GetComponentsInChildren<eng::MeshRenderer>(true))
    if (!dynamic_cast<eng::SkinnedMeshRenderer*>(r)) renderers.emplace_back(r);
  skinnedRenderers = CacheAll<eng::SkinnedMeshRenderer>(object());
  colliders = CacheAll<eng::Collider>(object());
  bodies = CacheAll<eng::Rigidbody>(object());
  anims = CacheAll<eng::Animator>(object());
  obstacles = CacheAll<eng::NavMeshObstacle>(object());
  anim = GetComponent<eng::Animator>();

  RestartAtStart();
}

void StraightLooper::RestartAtStart() {
  if (!agent) agent = GetComponent<eng::NavMeshAgent>();
  if (agent) {
    agent->avoidancePriority = 0;
    agent->ApplySettings();
  }

  // Detach first so the handler is attached exactly once, however the worker got here.
  DestinationNotifier::OnReachedMidPoint.Remove(this, &StraightLooper::OnMidPointReached);
  DestinationNotifier::OnReachedMidPoint.Add(this, &StraightLooper::OnMidPointReached);

  EnableUnitSystems();

  if (anim) {
    anim->SetFloat("Speed", 1);
    anim->Update(0);
  }

  if (agent) {
    agent->stoppingDistance = stoppingDist;
    agent->updateRotation = true;
    agent->updateUpAxis = true;
    agent->ApplySettings();
    agent->SetEnabled(true);

    eng::NavMeshHit hit;
    eng::Vec3 start = PositionOr(startPoint, transform().Position());
    if (eng::NavigationSystem::Of(world()).SamplePosition(start, hit, sampleRadius, areaMask) && hit.hit)
      agent->Warp(hit.position);
    else
      agent->Warp(transform().Position());

    if (AgentUsable()) {
      agent->SetStopped(false);
      agent->ResetPath();
      if (midPoint) agent->SetDestination(midPoint->transform().Position());
    }
  }

  goingToBase = false;
  isActive = true;
  SetRenderersEnabled(true);
}

void StraightLooper::TakeToBase() {
  goingToBase = true;
  isActive = true;
  EnableUnitSystems();
  if (agent) {
    agent->SetEnabled(true);
    if (agent->IsOnNavMesh()) {
      agent->SetStopped(false);
      agent->ResetPath();
      agent->stoppingDistance = stoppingDist;
      agent->ApplySettings();
      if (basePoint) agent->SetDestination(basePoint->transform().Position());
    }
  }
  SetRenderersEnabled(true);
}

void StraightLooper::Despawn() {
  if (AgentUsable()) {
    agent->SetStopped(true);
    agent->ResetPath();
  }
  DestinationNotifier::OnReachedMidPoint.Remove(this, &StraightLooper::OnMidPointReached);
  if (agent) agent->SetEnabled(false);
  for (auto& o : obstacles)
    if (o) o->SetEnabled(false);
  for (auto& c : colliders)
    if (c) c->SetEnabled(false);
  for (auto& b : bodies)
    if (b) {
      b->SetVelocity(eng::Vec3::Zero());
      b->SetAngularVelocity(eng::Vec3::Zero());
      b->isKinematic = true;
    }
  for (auto& a : anims)
    if (a) a->SetEnabled(false);
  SetRenderersEnabled(false);
}

void StraightLooper::StopMoving() {
  if (AgentUsable()) {
    agent->SetStopped(true);
    agent->ResetPath();
  }
  isActive = false;
}

void StraightLooper::OnEnable() {
  DestinationNotifier::OnReachedMidPoint.Add(this, &StraightLooper::OnMidPointReached);
}

void StraightLooper::OnDisable() {
  DestinationNotifier::OnReachedMidPoint.Remove(this, &StraightLooper::OnMidPointReached);
}

void StraightLooper::OnUpdate() {
  if (!isActive || !AgentUsable() || agent->PathPending()) return;
  if (agent->RemainingDistance() > agent->stoppingDistance + arriveExtra) return;
  // A worker still gliding into place has not arrived; one without a path has nowhere to go.
  if (agent->HasPath() && agent->Velocity().SqrLength() >= 0.0001f) return;

  isActive = false;
  Despawn();
  // The test cannot tell the mid point from the end: a worker that stops at the mid point
  // without entering the notifier's volume counts as having reached the end.
  eng::Object* self = &object();
  if (goingToBase) {
    goingToBase = false;
    if (manager) manager->OnWorkerTakenToBase(self);
  } else if (manager) {
    manager->OnWorkerReachedEnd(self);
  }
}

void StraightLooper::OnMidPointReached(StraightLooper* looper) {
  // Deliberately blind to goingToBase: a bought worker entering the volume turns to the end.
  if (looper != this || !AgentUsable()) return;
  if (endPoint) agent->SetDestination(endPoint->transform().Position());
}

void StraightLooper::EnableUnitSystems() {
  for (auto& a : anims)
    if (a) a->SetEnabled(true);
  for (auto& c : colliders)
    if (c) c->SetEnabled(true);
  for (auto& b : bodies)
    if (b) b->isKinematic = false;
  for (auto& o : obstacles)
    if (o) o->SetEnabled(false);
}

void StraightLooper::SetRenderersEnabled(bool value) {
  for (auto& r : renderers)
    if (r) r->SetEnabled(value);
  for (auto& r : skinnedRenderers)
    if (r) r->SetEnabled(value);
}

bool StraightLooper::AgentUsable() const {
  return agent && agent->IsActiveAndEnabled() && agent->IsOnNavMesh();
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
