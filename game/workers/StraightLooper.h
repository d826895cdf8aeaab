// StraightLooper: drives one walking worker over the navigation mesh: from the road's start to
// the mid point, on to the end (turned there by DestinationNotifier), or to the base point once
// bought, and reports each arrival to its AIManager. Also switches the whole figure between
// walking (colliders, bodies, animators, renderers on) and inert and invisible (Despawn).
// Depends on: engine core, nav (agent, sampling), physics, anim, render; AIManager,
// DestinationNotifier.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "engine/nav/Navigation.h"

namespace eng {
class Animator;
class Collider;
class MeshRenderer;
class Rigidbody;
class SkinnedMeshRenderer;
}  // namespace eng

class AIManager;

class StraightLooper : public eng::Component {
 public:
  float arriveExtra = 0.05f;  // added to the stopping distance in the arrival test
  float stoppingDist = 0.1f;  // given to the agent
  float sampleRadius = 2.0f;  // search radius for placing the start on the mesh
  int areaMask = eng::kAllAreas;

  void Init(eng::Ref<eng::Object> start, eng::Ref<eng::Object> end, eng::Ref<eng::Object> base,
            eng::Ref<eng::Object> mid, eng::Ref<AIManager> owner);
  // Puts the worker at the road's start, heading for the mid point.
  void RestartAtStart();
  void RespawnAtStart() { RestartAtStart(); }
  // Sends a bought worker from where it stands to the base point.
  void TakeToBase();
  // Stops the worker and makes it inert and invisible; the object stays active.
  void Despawn();
  void StopMoving();

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

  static void Register();

 private:
  void OnMidPointReached(StraightLooper* looper);
  void EnableUnitSystems();
  void SetRenderersEnabled(bool value);
  bool AgentUsable() const;  // enabled and on the mesh

  // Filled in by Init; a copy (Instantiate) waits for its own.
  struct Runtime {
    eng::Ref<eng::NavMeshAgent> agent;
    eng::Ref<eng::Object> startPoint;
    eng::Ref<eng::Object> endPoint;
    eng::Ref<eng::Object> basePoint;
    eng::Ref<eng::Object> midPoint;
    eng::Ref<AIManager> manager;
    bool goingToBase = false;
    bool isActive = false;  // the per-frame arrival test runs

    // Everything under the worker, inactive parts included, cached by Init.
    std::vector<eng::Ref<eng::MeshRenderer>> renderers;  // skinned ones are kept apart
    std::vector<eng::Ref<eng::SkinnedMeshRenderer>> skinnedRenderers;
    std::vector<eng::Ref<eng::Collider>> colliders;
    std::vector<eng::Ref<eng::Rigidbody>> bodies;
    std::vector<eng::Ref<eng::Animator>> anims;
    std::vector<eng::Ref<eng::NavMeshObstacle>> obstacles;
    eng::Ref<eng::Animator> anim;  // the one on the worker's own object
  };
  eng::RunState<Runtime> run;
};
