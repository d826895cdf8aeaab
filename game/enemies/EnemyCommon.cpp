// EnemyCommon: ragdoll switching, facing and mesh re-placement shared by the enemies.
// Depends on: engine core, physics, nav; game/enemies/EnemyCommon.
#include "game/enemies/EnemyCommon.h"

#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"

namespace enemy {

std::vector<eng::Ref<eng::Rigidbody>> CollectRagdollBodies(eng::Object& root) {
  std::vector<eng::Ref<eng::Rigidbody>> bodies;
  // A body on the root itself is collected too; SetRagdoll and SaveBonePoses each pass over it.
  for (eng::Rigidbody* body : root.GetComponentsInChildren<eng::Rigidbody>(false)) bodies.emplace_back(body);
  return bodies;
}

void SetRagdoll(const std::vector<eng::Ref<eng::Rigidbody>>& bodies, const eng::Object& root, bool enable,
                bool clearVelocities) {
  for (const auto& ref : bodies) {
    eng::Rigidbody* body = ref.Get();
    // Skipping the root leaves the enemy's own body with its kinematic and collision settings
    // through a knock-out.
    if (!body || &body->object() == &root) continue;
    if (clearVelocities) {
      // Keeps speed left from an earlier fall out of the next one.
      body->SetVelocity(eng::Vec3::Zero());
      body->SetAngularVelocity(eng::Vec3::Zero());
    }
    body->isKinematic = !enable;
    body->detectCollisions = enable;
  }
}

std::vector<BonePose> SaveBonePoses(const std::vector<eng::Ref<eng::Rigidbody>>& bodies, const eng::Object& root) {
  std::vector<BonePose> poses;
  for (const auto& ref : bodies) {
    eng::Rigidbody* body = ref.Get();
    if (!body || &body->object() == &root) continue;
    const eng::Transform& t = body->transform();
    // Local values stay valid wherever the enemy has moved or turned by the time they are
    // restored.
    poses.push_back({&body->object(), t.localPosition, t.localRotation});
  }
  return poses;
}

void RestoreBonePoses(const std::vector<BonePose>& poses) {
  for (const BonePose& pose : poses) {
    // A bone destroyed since the poses were saved is passed over.
    if (eng::Object* bone = pose.bone.Get()) {
      bone->transform().localPosition = pose.localPosition;
      bone->transform().localRotation = pose.localRotation;
    }
  }
}

void FaceTarget(eng::Transform& self, eng::Vec3 target, float deltaTime) {
  eng::Vec3 direction = target - self.Position();
  direction.y = 0;
  // The length is squared, so this stops at about 0.03 units of horizontal distance, where no
  // usable direction is left to look along.
  if (direction.SqrLength() <= 0.001f) return;
  const eng::Quat look = eng::Quat::LookRotation(direction);
  // At 60 frames a second the factor is about 0.167, so a 90 degree turn closes by some 15 degrees
  // in the first frame and by less in each later one.
  self.SetRotation(eng::Quat::Slerp(self.Rotation(), look, deltaTime * 10.0f));
}

bool AgentActive(const eng::NavMeshAgent* agent) { return agent && agent->IsActiveAndEnabled(); }

void TryPlaceAgentOnNavMeshAndWarp(eng::NavMeshAgent* agent, eng::Vec3 position, eng::Vec3 fallback,
                                   float fallbackRadius) {
  if (!agent) return;
  // Must come first, as warping and resetting a path need an active agent.
  if (!AgentActive(agent)) agent->SetEnabled(true);
  eng::NavigationSystem& nav = eng::NavigationSystem::Of(agent->world());
  eng::NavMeshHit hit;
  if (nav.SamplePosition(position, hit, 3.0f, agent->areaMask)) {
    agent->Warp(hit.position);
    return;
  }
  // Reached only when no mesh was found near the body. This search accepts areas outside the
  // agent's own mask, so that the enemy gets back onto some mesh.
  if (nav.SamplePosition(fallback, hit, fallbackRadius, eng::kAllAreas)) {
    agent->Warp(hit.position);
  } else {
    agent->ResetPath();
  }
}

}  // namespace enemy
