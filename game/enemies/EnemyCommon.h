// EnemyCommon: the steps both enemies share: collecting and switching their ragdoll bodies,
// turning to face a point, and putting a knocked-out enemy's agent back on the mesh.
// Depends on: engine core, physics, nav.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {
class NavMeshAgent;
class Rigidbody;
}  // namespace eng

namespace enemy {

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
std::vector<BonePose> SaveBonePoses(const std::vector<eng::Ref<eng::Rigidbody>>& bodies, const eng::Object& root);
void RestoreBonePoses(const std::vector<BonePose>& poses);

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
