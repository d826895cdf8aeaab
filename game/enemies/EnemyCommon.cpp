// EnemyCommon: ragdoll switching, move bools, the attack, facing, standing up and mesh
// re-placement shared by the enemies.
// Depends on: engine core, physics, nav, anim; game/enemies/EnemyCommon.
#include "game/enemies/EnemyCommon.h"

#include <utility>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"

namespace enemy {
namespace {

// Stateless steps that work on whatever bodies, animator, agent and busy flag the caller hands in;
// the caller keeps its own state machine. The knock-out needs an order: CollectRagdollBodies and
// SaveBonePoses run while the bones still stand as built, SetRagdoll lets them go limp, and
// StandUp takes both lists back. An attack spans two calls: BeginAttack raises the caller's flag,
// and the `end` callback of AttackSwing is the place to lower it.
constexpr float kWindUpSeconds = 0.4f;
constexpr float kHitWindowSeconds = 0.1f;
constexpr float kStandUpFade = 0.15f;  // of the state the animator stands in after its rebind

void SetWeapon(const eng::Ref<eng::Collider>& weapon, bool on) {
  if (eng::Collider* c = weapon.Get()) c->SetEnabled(on);
}

}  // namespace

std::vector<eng::Ref<eng::Rigidbody>> CollectRagdollBodies(eng::Object& root) {
  std::vector<eng::Ref<eng::Rigidbody>> bodies;
  for (eng::Rigidbody* body : root.GetComponentsInChildren<eng::Rigidbody>(false)) bodies.emplace_back(body);
  return bodies;
}

void SetRagdoll(const std::vector<eng::Ref<eng::Rigidbody>>& bodies, const eng::Object& root, bool enable,
                bool clearVelocities) {
  for (const auto& ref : bodies) {
    eng::Rigidbody* body = ref.Get();
    if (!body || &body->object() == &root) continue;
    if (clearVelocities) {
      body->SetVelocity(eng::Vec3::Zero());
      body->SetAngularVelocity(eng::Vec3::Zero());
    }
    body->isKinematic = !enable;
    body->detectCollisions = enable;
  }
}

void SetMoveBools(eng::Animator* anim, MoveBools names, Gait gait) {
  if (!anim) return;
  // Both bools are written on each call, so the old gait goes off as the new one comes on.
  anim->SetBool(names.running, gait == Gait::Running);
  anim->SetBool(names.walking, gait == Gait::Walking);
}

bool BeginAttack(bool& attackBusy, eng::NavMeshAgent* agent, eng::Animator* anim, MoveBools names) {
  if (attackBusy) return false;
  attackBusy = true;
  if (agent) agent->ResetPath();
  SetMoveBools(anim, names, Gait::Standing);
  if (anim) anim->SetTrigger("Attack");
  return true;
}

// The parameters are values because the coroutine outlives the call that starts it. The weapon is
// looked up again after each wait, so one destroyed mid-swing is skipped. With a cooldown of 1.2,
// `end` runs 0.4 + 0.1 + 1.2 = 1.7 s after the start.
eng::Routine AttackSwing(eng::Ref<eng::Collider> weapon, float cooldown, std::function<void()> end) {
  co_await eng::WaitSeconds(kWindUpSeconds);
  SetWeapon(weapon, true);
  co_await eng::WaitSeconds(kHitWindowSeconds);
  SetWeapon(weapon, false);
  co_await eng::WaitSeconds(cooldown);
  end();
}

std::vector<BonePose> SaveBonePoses(const std::vector<eng::Ref<eng::Rigidbody>>& bodies,
                                    const eng::Object& root) {
  std::vector<BonePose> poses;
  for (const auto& ref : bodies) {
    eng::Rigidbody* body = ref.Get();
    // Leaves out the root as SetRagdoll does, so poses are kept for the bones that go limp.
    if (!body || &body->object() == &root) continue;
    const eng::Transform& t = body->transform();
    poses.push_back({&body->object(), t.localPosition, t.localRotation});
  }
  return poses;
}

void RestoreBonePoses(const std::vector<BonePose>& poses) {
  for (const BonePose& pose : poses) {
    if (eng::Object* bone = pose.bone.Get()) {
      bone->transform().localPosition = pose.localPosition;
      bone->transform().localRotation = pose.localRotation;
    }
  }
}

void StandUp(const std::vector<eng::Ref<eng::Rigidbody>>& bodies, const eng::Object& root,
             const std::vector<BonePose>& poses, eng::Animator* anim, std::string_view idleState) {
  // Physics must let go of the bones before their poses are written, and the poses must be back
  // before the animator starts. The zero-time update comes before the length is read: a state 2 s
  // long gives a fade of 0.3 s.
  SetRagdoll(bodies, root, false, true);
  if (!anim) return;
  RestoreBonePoses(poses);
  anim->SetEnabled(true);
  anim->Rebind();
  anim->Update(0);
  // The fade is a fraction of the state it leaves; the engine's cross-fade takes seconds.
  anim->CrossFade(idleState, kStandUpFade * anim->GetCurrentAnimatorStateInfo().length, 0, 0);
}

void FaceTarget(eng::Transform& self, eng::Vec3 target, float deltaTime) {
  eng::Vec3 direction = target - self.Position();
  direction.y = 0;
  // The limit is on the squared length, about 0.03 units; a shorter direction gives no usable
  // heading. At a frame time of 0.02 s the turn covers 0.2 of the remaining angle.
  if (direction.SqrLength() <= 0.001f) return;
  const eng::Quat look = eng::Quat::LookRotation(direction);
  self.SetRotation(eng::Quat::Slerp(self.Rotation(), look, deltaTime * 10.0f));
}

bool AgentActive(const eng::NavMeshAgent* agent) {
  return agent && agent->IsActiveAndEnabled();
}

void TryPlaceAgentOnNavMeshAndWarp(eng::NavMeshAgent* agent, eng::Vec3 position, eng::Vec3 fallback,
                                   float fallbackRadius) {
  if (!agent) return;
  if (!AgentActive(agent)) agent->SetEnabled(true);
  eng::NavigationSystem& nav = eng::NavigationSystem::Of(agent->world());
  eng::NavMeshHit hit;
  // The near search comes first, so the enemy resumes close to where it fell.
  if (nav.SamplePosition(position, hit, 3.0f, agent->areaMask)) {
    agent->Warp(hit.position);
    return;
  }
  if (nav.SamplePosition(fallback, hit, fallbackRadius, eng::kAllAreas)) {
    agent->Warp(hit.position);
  } else {
    agent->ResetPath();
  }
}

}  // namespace enemy
