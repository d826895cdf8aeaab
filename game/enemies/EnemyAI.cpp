// EnemyAI: patrol, chase, timed attacks, cool-down and the bat knock-out of the melee enemy.
// Depends on: engine core, physics, nav, anim, audio, render/Effects, tween, device,
// core/Registry; game/enemies/EnemyCommon.
#include "game/enemies/EnemyAI.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Effects.h"
#include "engine/tween/Tween.h"
#include "game/enemies/EnemyCommon.h"

namespace {

// Takes over only for an attackRange below about 0.056, where the share would be smaller.
constexpr float kMinStoppingDistance = 0.05f;
// With the default attackRange of 2 the agent halts 1.8 away, so the reach test in OnUpdate passes
// before the enemy stops.
constexpr float kStoppingShare = 0.9f;  // of attackRange: a chaser halts inside its reach
constexpr float kPlaceRadius = 3.0f;
constexpr float kFallbackRadius = 9.0f;
// Shorter than kDieSoundDelay, so the shove is over before the knock-out sound starts.
constexpr float kKnockMoveSeconds = 0.2f;
constexpr float kDieSoundDelay = 0.3f;
constexpr enemy::MoveBools kMoveBools{"isWalking", "isRunning"};

}  // namespace

// ---- lifecycle ----------------------------------------------------------------------------

void EnemyAI::OnCreate() {
  SetWeapon(false);
  if (!agent) agent = GetComponent<eng::NavMeshAgent>();
  run->anim = GetComponent<eng::Animator>();
  // Order matters: the poses are saved for the bodies just collected, and before any knock-out can
  // move the bones.
  run->ragdollBodies = enemy::CollectRagdollBodies(object());
  run->bonePoses = enemy::SaveBonePoses(run->ragdollBodies, object());
  SetRagdoll(false, false);
  // Runs after the lookups above, so an agent or animator found on the object counts as set.
  CheckRequired();
}

void EnemyAI::OnStart() {
  // Repeated because a reference may have gone since creation; the code below uses the agent
  // without a null check.
  if (!CheckRequired()) return;
  run->homePos = transform().Position();
  eng::NavMeshAgent* a = agent.Get();
  eng::Object* first = patrolPoints.empty() ? nullptr : patrolPoints[0].Get();
  if (!patrolPoints.empty()) {
    // The first goal is the first point in the list; later ones are drawn at random.
    run->patrolIndex = 0;
    if (first) a->SetDestination(first->transform().Position());
  } else {
    a->SetDestination(run->homePos);
  }
  // Set once: a later change of attackRange keeps the distance the enemy started with.
  a->stoppingDistance = std::max(kMinStoppingDistance, attackRange * kStoppingShare);
}

bool EnemyAI::CheckRequired() {
  const std::string where = "EnemyAI on " + object().Path() + ": ";
  bool ok = true;
  // Notes the problem and carries on, so one pass reports every missing reference.
  auto missing = [&](const char* problem) {
    eng::Log::Error(where + problem);
    ok = false;
  };
  if (!player) missing("player is not set");
  if (!weaponCollider) missing("weaponCollider is not set");
  if (!agent) missing("agent is not set and the object has no NavMeshAgent");
  if (!run->anim) missing("anim is not set (no Animator on the object)");
  run->misconfigured = !ok;
  if (!ok) SetEnabled(false);
  return ok;
}

void EnemyAI::OnUpdate() {
  // A knock-out freezes the whole state machine, including the chase and cool-down timers.
  if (run->isStunned) return;
  eng::Object* target = player.Get();
  if (!target) return;  // the player left the scene
  const float dt = world().time().deltaTime();
  const eng::Vec3 playerPos = target->transform().Position();
  const float d = eng::Vec3::Distance(transform().Position(), playerPos);

  // One state is handled per frame, so a player already within reach of a patrolling enemy starts
  // a chase now and is attacked on the next frame at the earliest.
  switch (run->state) {
    case State::Patrolling:
      Patrol();
      if (d <= chaseRange) BeginChase();
      break;
    case State::Chasing:
      // Tested before the timer is reduced, so frames within reach cost no chase time.
      if (d <= attackRange) {
        BeginAttack();
        break;
      }
      if (eng::NavMeshAgent* a = agent.Get()) a->SetDestination(playerPos);
      SetMoveBools(enemy::Gait::Running);
      run->chaseTimer -= dt;
      if (run->chaseTimer <= 0) StopChase();
      break;
    case State::Attacking:
      // Only the end of an attack leaves this state.
      if (d <= attackRange) BeginAttack();
      FaceTarget(playerPos);
      break;
    // The distance is not looked at here: a player standing next to the enemy is ignored until
    // patrolling resumes.
    case State::Cooldown:
      run->cooldownTimer -= dt;
      SetMoveBools(enemy::Gait::Standing);
      if (run->cooldownTimer <= 0) {
        run->state = State::Patrolling;
        GoToNextPatrolPoint();
      }
      break;
  }
}

// ---- patrol -------------------------------------------------------------------------------

void EnemyAI::Patrol() {
  eng::NavMeshAgent* a = agent.Get();
  if (!enemy::AgentActive(a)) return;
  // Off the mesh no path is followed; placement is tried again each patrolling frame until it
  // succeeds.
  if (!a->IsOnNavMesh()) {
    TryPlaceAgentOnNavMesh();
    return;
  }
  a->speed = walkSpeed;
  SetMoveBools(enemy::Gait::Walking);  // also while standing at a reached point
  // The remaining distance is read only for a finished, valid path. With no path at all a new
  // point is chosen at once.
  if (!a->PathPending() && a->HasPath() && a->PathStatus() != eng::NavMeshPathStatus::PathInvalid) {
    if (a->RemainingDistance() <= a->stoppingDistance) {
      // Counts only time spent at the point. With a wait of 2 and frames of 0.5 seconds, the
      // fourth such frame moves on.
      run->patrolTimer += world().time().deltaTime();
      if (run->patrolTimer >= patrolWaitTime) {
        GoToNextPatrolPoint();
        run->patrolTimer = 0;
      }
    }
  } else if (!a->HasPath()) {
    GoToNextPatrolPoint();
  }
}

void EnemyAI::TryPlaceAgentOnNavMesh() {
  eng::NavMeshAgent* a = agent.Get();
  if (!a) return;
  eng::NavMeshHit hit;
  // Looks for a mesh point within 3 units in the areas this agent may use; without one the enemy
  // stays where it is.
  if (eng::NavigationSystem::Of(world()).SamplePosition(transform().Position(), hit, kPlaceRadius,
                                                        a->areaMask) &&
      enemy::AgentActive(a))
    a->Warp(hit.position);
}

void EnemyAI::GoToNextPatrolPoint() {
  if (patrolPoints.empty()) return;
  // The same point may be drawn twice in a row, which just prolongs the stay. An empty entry
  // leaves the old destination in place.
  run->patrolIndex = world().random().Range(0, static_cast<int>(patrolPoints.size()));
  eng::Object* point = patrolPoints[run->patrolIndex].Get();
  eng::NavMeshAgent* a = agent.Get();
  if (point && a) a->SetDestination(point->transform().Position());
}

// ---- chase and attack ---------------------------------------------------------------------

void EnemyAI::PlayerLocked(float timer) {
  // No state is checked, so this also cuts a cool-down short. A timer of 0 gives up on the next
  // chasing frame unless the player is within reach.
  run->chaseTimer = timer;
  run->state = State::Chasing;
  if (eng::NavMeshAgent* a = agent.Get()) a->speed = runSpeed;
  SetMoveBools(enemy::Gait::Running);
}

void EnemyAI::BeginChase() {
  run->state = State::Chasing;
  // The chase time is filled only here and in PlayerLocked. Returning from an attack to the chase
  // does not renew it.
  run->chaseTimer = chaseDuration;
  if (eng::NavMeshAgent* a = agent.Get()) a->speed = runSpeed;
  SetMoveBools(enemy::Gait::Running);
}

void EnemyAI::BeginAttack() {
  // OnUpdate may call this every frame while the player is in reach; a refusal leaves the state
  // alone and starts no second routine.
  if (!enemy::BeginAttack(run->attackBusy, agent.Get(), run->anim.Get(), kMoveBools)) return;
  run->state = State::Attacking;
  StartRoutine(AttackRoutine());
}

// Keeps running through a knock-out: the weapon still swings and the end still decides the
// state the enemy stands up in.
eng::Routine EnemyAI::AttackRoutine() {
  return enemy::AttackSwing(weaponCollider, attackCooldown, [this] { EndAttack(); });
}

void EnemyAI::EndAttack() {
  // Released before the next state is chosen, so that OnUpdate can start another swing.
  run->attackBusy = false;
  SetWeapon(false);
  // The timer stood still during the attack: a chase that used 1.5 of its 4 seconds goes on with
  // 2.5.
  if (run->chaseTimer > 0)
    run->state = DistanceToPlayer() <= attackRange ? State::Attacking : State::Chasing;
  else
    StopChase();
}

// Also reached from EndAttack, which can run in the middle of a knock-out.
void EnemyAI::StopChase() {
  run->state = State::Cooldown;
  run->cooldownTimer = detectionCooldown;
  // The agent is switched off during a knock-out; its path is left alone then.
  if (!run->isStunned)
    if (eng::NavMeshAgent* a = agent.Get()) a->ResetPath();
  SetMoveBools(enemy::Gait::Standing);
}

void EnemyAI::FaceTarget(eng::Vec3 target) {
  enemy::FaceTarget(transform(), target, world().time().deltaTime());
}

// ---- knock-out ----------------------------------------------------------------------------

void EnemyAI::OnTriggerEnter(eng::Collider& other) {
  // A blow during a knock-out is ignored, so two of these routines never overlap and the limp time
  // is not extended.
  if (run->misconfigured || run->isStunned || !other.object().CompareTag("playerBat")) return;
  if (eng::AudioSource* s = slap.Get()) s->Play();
  eng::Device::Of(world()).Vibrate();
  StartRoutine(GotHitRagdoll());
}

eng::Routine EnemyAI::GotHitRagdoll() {
  if (eng::ParticleSystem* blood = Blood.Get()) blood->Play();
  // A scaling of the world position, not an offset: the shove grows with the distance from
  // the origin.
  const eng::Vec3 p = transform().Position();
  // From (10, 0, 5) the enemy slides to (11, 0, 6); at the origin it would not move at all.
  eng::Tweens::Move(object(), {p.x * 1.1f, p.y, p.z * 1.2f}, kKnockMoveSeconds);
  // Held as a reference because it is needed again after the waits, when the capsule may be gone.
  eng::Ref<eng::CapsuleCollider> capsule = GetComponent<eng::CapsuleCollider>();
  if (capsule) capsule->SetEnabled(false);
  run->isStunned = true;  // `state` is kept for the recovery
  if (enemy::AgentActive(agent.Get())) agent->SetEnabled(false);
  if (run->anim) run->anim->SetEnabled(false);
  SetRagdoll(true, true);

  co_await eng::WaitSeconds(kDieSoundDelay);
  if (Die) Die->Play();
  // With the defaults the enemy is down for 0.3 + 3 = 3.3 seconds in all.
  co_await eng::WaitSeconds(stunDuration);

  enemy::StandUp(run->ragdollBodies, object(), run->bonePoses, run->anim.Get(), "Idle");
  TryPlaceAgentOnNavMeshAndWarp();
  // Cleared only after the pose and the agent have been dealt with, so OnUpdate does not resume on
  // a half-restored enemy.
  run->isStunned = false;
  if (capsule) capsule->SetEnabled(true);
}

void EnemyAI::SetRagdoll(bool enable, bool clearVelocities) {
  enemy::SetRagdoll(run->ragdollBodies, object(), enable, clearVelocities);
}

void EnemyAI::TryPlaceAgentOnNavMeshAndWarp() {
  eng::Vec3 fallback = run->homePos;
  // A home within 0.00001 units of the origin counts as not set, even if the enemy really started
  // there. The first patrol point is used instead, or the current position when there is none.
  if (run->homePos.SqrLength() < 1e-10f) {
    eng::Object* first = patrolPoints.empty() ? nullptr : patrolPoints[0].Get();
    fallback = first ? first->transform().Position() : transform().Position();
  }
  enemy::TryPlaceAgentOnNavMeshAndWarp(agent.Get(), transform().Position(), fallback, kFallbackRadius);
}

// ---- helpers ------------------------------------------------------------------------------

void EnemyAI::SetMoveBools(enemy::Gait gait) {
  enemy::SetMoveBools(run->anim.Get(), kMoveBools, gait);
}

float EnemyAI::DistanceToPlayer() const {
  eng::Object* target = player.Get();
  // Infinity fails every reach test, so an attack that ends after the player has gone does not
  // choose Attacking.
  if (!target) return std::numeric_limits<float>::infinity();
  return eng::Vec3::Distance(transform().Position(), target->transform().Position());
}

void EnemyAI::SetWeapon(bool on) {
  if (eng::Collider* c = weaponCollider.Get()) c->SetEnabled(on);
}

void EnemyAI::Register() {
  eng::Registry::Global()
      .Add<EnemyAI>("EnemyAI")
      .Field("weaponCollider", &EnemyAI::weaponCollider)
      .Field("player", &EnemyAI::player)
      .Field("agent", &EnemyAI::agent)
      .Field("chaseRange", &EnemyAI::chaseRange)
      .Field("attackRange", &EnemyAI::attackRange)
      .Field("patrolPoints", &EnemyAI::patrolPoints)
      .Field("patrolWaitTime", &EnemyAI::patrolWaitTime)
      .Field("chaseDuration", &EnemyAI::chaseDuration)
      .Field("detectionCooldown", &EnemyAI::detectionCooldown)
      .Field("attackCooldown", &EnemyAI::attackCooldown)
      .Field("walkSpeed", &EnemyAI::walkSpeed)
      .Field("runSpeed", &EnemyAI::runSpeed)
      .Field("Die", &EnemyAI::Die)
      .Field("slap", &EnemyAI::slap)
      .Field("Blood", &EnemyAI::Blood)
      .Field("stunDuration", &EnemyAI::stunDuration)
      .Op("PlayerLocked", &EnemyAI::PlayerLocked);
}
