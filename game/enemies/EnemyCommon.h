// EnemyCommon: the steps both enemies share: collecting and switching their ragdoll bodies,
// the walking and running animator bools, the attack's start and its timed swing, turning to
// face a point, standing up after a knock-out and putting the agent back on the mesh.
// Depends on: engine core (Object, Routine), physics, nav, anim.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {
class Animator;
class Collider;
class NavMeshAgent;
class Rigidbody;
}  // namespace eng

namespace enemy {

// How an enemy's legs move: at most one of its walking and running animator bools is on.
enum class Gait { Standing, Walking, Running };

// The names of an enemy's walking and running animator bools.
struct MoveBools {
  std::string_view walking;
  std::string_view running;
};

// Sets both bools for `gait`; nothing without an animator.
void SetMoveBools(eng::Animator* anim, MoveBools names, Gait gait);

// The attack start: for an enemy not already attacking (`attackBusy` false), marks the attack
// busy, stops the agent on its path (when there is one), stands the animator still and fires
// its "Attack" trigger, then returns true; the enemy sets its own state and starts its attack
// routine. False, doing nothing, while an attack is under way.
bool BeginAttack(bool& attackBusy, eng::NavMeshAgent* agent, eng::Animator* anim, MoveBools names);

// The attack routine's swing, run as the enemy's own timed routine on scaled time: the wind-up
// (0.4 s), `weapon` (if set) on for the hit window (0.1 s) and off again, then `cooldown`
// seconds; `end` runs last and decides what the enemy does next. A knock-out does not stop it.
eng::Routine AttackSwing(eng::Ref<eng::Collider> weapon, float cooldown, std::function<void()> end);

// Every rigid body of `root` and of its active children.
std::vector<eng::Ref<eng::Rigidbody>> CollectRagdollBodies(eng::Object& root);

// Bodies that still exist and do not sit on `root` itself: velocities cleared when asked,
// simulated and colliding when `enable`, kinematic and without collisions otherwise.
void SetRagdoll(const std::vector<eng::Ref<eng::Rigidbody>>& bodies, const eng::Object& root, bool enable,
                bool clearVelocities);

// The local poses of the ragdoll bones as built. The animator's rebind does not move bones,
// so an enemy that stands up puts them back where they were before it went limp.
struct BonePose {
  eng::Ref<eng::Object> bone;
  eng::Vec3 localPosition;
  eng::Quat localRotation;
};
std::vector<BonePose> SaveBonePoses(const std::vector<eng::Ref<eng::Rigidbody>>& bodies,
                                    const eng::Object& root);
void RestoreBonePoses(const std::vector<BonePose>& poses);

// The stand-up at the end of a knock-out: the ragdoll stiffens from rest; with an animator, the
// bones go back to their built poses and the animator comes back: enabled, rebound, updated by
// zero time and cross-faded into `idleState` over 0.15 of the state it then stands in.
void StandUp(const std::vector<eng::Ref<eng::Rigidbody>>& bodies, const eng::Object& root,
             const std::vector<BonePose>& poses, eng::Animator* anim, std::string_view idleState);

// Turns `self` towards the horizontal direction to `target` by slerp with factor dt × 10;
// leaves it when the target is (nearly) straight above or below.
void FaceTarget(eng::Transform& self, eng::Vec3 target, float deltaTime);

// The agent exists, is enabled and its object is active.
bool AgentActive(const eng::NavMeshAgent* agent);

// After a knock-out: enables the agent if needed, warps it to the mesh within 3 of
// `position` (its own area mask), else within `fallbackRadius` of `fallback` (all areas),
// else resets its path. Nothing without an agent.
void TryPlaceAgentOnNavMeshAndWarp(eng::NavMeshAgent* agent, eng::Vec3 position, eng::Vec3 fallback,
                                   float fallbackRadius);

}  // namespace enemy
