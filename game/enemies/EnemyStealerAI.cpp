// EnemyStealerAI: the stealer's state machine (patrol, steal, carry, chase, attack) and its
// timed routines (attack, steal message, knock-out).
// Depends on: engine core, anim, audio, nav, physics, render/Effects, tween, core/Registry;
// game/economy/CoinGenerator, base/BaseSlot, audio/AudioManager, hud/UIManager,
// enemies/EnemyCommon.
#include "game/enemies/EnemyStealerAI.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Effects.h"
#include "engine/tween/Tween.h"
#include "game/audio/AudioManager.h"
#include "game/base/BaseSlot.h"
#include "game/economy/CoinGenerator.h"
#include "game/enemies/EnemyCommon.h"
#include "game/hud/UIManager.h"

namespace {

// Runs one enemy as a per-frame switch over `run->state`, while trigger callbacks and timed
// routines write the same state between frames. A worker entering the trigger leads through
// Stealing and Carrying back to Patrol; a player in range leads to Chasing and Attacking, and the
// end of the attack routine picks what follows. The load is tracked apart from the state, by
// `isCarrying` and `currentWorker`, so an attack that ends can return to Carrying. A bat blow cuts
// across this: `isStunned` halts the per-frame step until the knock-out routine has stood the
// enemy up again.
constexpr float kProgressStep = 0.05f;       // less movement in a frame counts as no progress
constexpr float kStuckSeconds = 1.0f;        // that long without progress: a new patrol point
constexpr float kPatrolSampleRadius = 2.0f;  // a patrol point's mesh point lies this near
constexpr float kDropDistance = 2.0f;        // this near its base a carried worker is set down
constexpr float kChaseGiveUpMargin = 1.5f;   // beyond detectionRange plus this, the chase ends
constexpr float kAttackLeaveMargin = 0.5f;   // beyond attackRange plus this, back to chasing
constexpr float kStealMsgSeconds = 2.0f;
constexpr float kShoveSeconds = 0.2f;
constexpr float kShoveRight = 1.1f;
constexpr float kShoveForward = 1.2f;
constexpr float kDieSoundDelay = 0.3f;
constexpr float kHomeRadius = 6.0f;

// Off while a worker rides on the head, on again at either kind of drop. An object without a
// collider is left alone.
void SetFirstColliderEnabled(eng::Object& object, bool value) {
  if (auto* collider = object.GetComponent<eng::Collider>()) collider->SetEnabled(value);
}

}  // namespace

// Set during Stealing too, when the worker is only being approached; IsCarrying tells the two
// apart. Null once the worker is destroyed.
CoinGenerator* EnemyStealerAI::CurrentWorker() const {
  return run->currentWorker.Get();
}

// ---- lifecycle ------------------------------------------------------------------------------

void EnemyStealerAI::OnCreate() {
  run->anim = GetComponent<eng::Animator>();
  run->ragdollBodies = enemy::CollectRagdollBodies(object());
  // Must come before anything can go limp: StandUp puts the bones back to exactly these poses.
  run->bonePoses = enemy::SaveBonePoses(run->ragdollBodies, object());
  SetRagdoll(false, true);
  if (eng::Collider* weapon = weaponCollider.Get()) weapon->SetEnabled(false);
}

void EnemyStealerAI::OnStart() {
  // A missing agent does not count as misconfigured; the code that uses it tests for null, and the
  // stealer then does not walk.
  if (!agent) agent = GetComponent<eng::NavMeshAgent>();
  run->misconfigured = !RequiredReferencesPresent();
  if (run->misconfigured) {
    // The flag is kept besides the disabling because OnTriggerEnter tests it for itself.
    SetEnabled(false);
    return;
  }
  run->homePos = transform().Position();
  run->patrolIndex = 0;
  GoToNextPoint();
}

bool EnemyStealerAI::RequiredReferencesPresent() {
  bool ok = true;
  // Records the failure and carries on, so one start logs all the missing references together.
  auto missing = [&](const char* what) {
    eng::Log::Error("EnemyStealerAI on " + object().Path() + ": " + what);
    ok = false;
  };
  if (!enemyBase) missing("enemyBase is not set");
  if (!run->anim) missing("anim is not set (no Animator on the object)");
  if (!headPoint) missing("headPoint is not set");
  return ok;
}

void EnemyStealerAI::OnUpdate() {
  // The distance to the player is not refreshed during a knock-out, so an attack ending meanwhile
  // judges by the last one measured.
  if (run->misconfigured || run->isStunned) return;
  const float dt = world().time().deltaTime();
  // Comes before the switch, so that Carrying does not run for a worker destroyed since the last
  // frame.
  ForgetVanishedLoad();
  const eng::Vec3 position = transform().Position();
  // Without a player the old distance stays, which is why the states also test `player` before
  // acting on it.
  if (eng::Object* target = player.Get())
    run->distToPlayer = eng::Vec3::Distance(position, target->transform().Position());

  // The progress test counts any still frame, waiting at a point included.
  if (enemy::AgentActive(agent.Get()) && run->state == State::Patrol) {
    if (eng::Vec3::Distance(position, run->lastPos) < kProgressStep) {
      run->stuckTimer += dt;
      // This can end a stop before Patrol's own wait does: with the default waitAtPoint of 2, just
      // over 1 s of standing is enough.
      if (run->stuckTimer > kStuckSeconds) {
        GoToNextPoint();
        run->stuckTimer = 0;
      }
    } else {
      run->stuckTimer = 0;
    }
    // Updated in Patrol only, so the first patrol frame after another state measures from where
    // patrolling broke off.
    run->lastPos = position;
  }

  eng::NavMeshAgent* nav = agent.Get();
  switch (run->state) {
    case State::Patrol:
      Patrol();
      if (player && run->distToPlayer <= detectionRange) run->state = State::Chasing;
      break;
    case State::Stealing: {
      CoinGenerator* worker = run->currentWorker.Get();
      // Tested again each frame, since the worker may be destroyed or taken by someone else while
      // the stealer is on its way.
      if (!worker || !Takeable(*worker)) {
        run->currentWorker.Reset();
        run->state = State::Patrol;
        break;
      }
      const eng::Vec3 workerPosition = worker->transform().Position();
      if (enemy::AgentActive(nav) && nav->IsOnNavMesh()) nav->SetDestination(workerPosition);
      if (eng::Vec3::Distance(position, workerPosition) < stealReach) StealWorker();
      break;
    }
    case State::Carrying: {
      eng::Object* base = enemyBase.Get();
      if (!base) break;
      const eng::Vec3 basePosition = base->transform().Position();
      // The player is not looked at in this state: a loaded stealer heads home without starting a
      // chase or an attack.
      if (enemy::AgentActive(nav)) nav->SetDestination(basePosition);
      if (eng::Vec3::Distance(position, basePosition) < kDropDistance) DropWorkerToBase();
      break;
    }
    case State::Chasing:
      ChasePlayer();
      break;
    case State::Attacking: {
      eng::Object* target = player.Get();
      if (!target) break;
      FaceTarget(target->transform().Position());
      // With the default attackRange of 2, a player at 2 or nearer is struck once the last attack
      // is over, one between 2 and 2.5 is only faced, and one beyond 2.5 is chased. The gap keeps
      // the state from flickering at the edge.
      if (!run->attackBusy && run->distToPlayer <= attackRange)
        BeginAttack();
      else if (run->distToPlayer > attackRange + kAttackLeaveMargin)
        run->state = State::Chasing;
      break;
    }
    case State::Stunned:
      break;
  }
}

void EnemyStealerAI::OnTriggerEnter(eng::Collider& other) {
  if (run->misconfigured) return;
  eng::Object& entering = other.object();
  if (entering.CompareTag("playerBat")) {
    // A further blow during a knock-out is ignored, so only one such routine runs at a time.
    if (run->isStunned) return;
    if (eng::AudioSource* sound = slap.Get()) sound->Play();
    StartRoutine(GotHitRagdoll());
    return;
  }
  CoinGenerator* worker = entering.GetComponent<CoinGenerator>();
  // The current state is not tested, so a worker can draw the stealer out of a chase or an attack,
  // and one that enters during an approach replaces the earlier target.
  if (!worker || run->isCarrying || run->isStunned || !Takeable(*worker)) return;
  run->currentWorker = worker;
  run->state = State::Stealing;
}

// ---- patrol and chase -----------------------------------------------------------------------

void EnemyStealerAI::Patrol() {
  eng::NavMeshAgent* nav = agent.Get();
  if (!enemy::AgentActive(nav)) return;
  if (!nav->IsOnNavMesh()) {
    TryPlaceAgentOnNavMeshAndWarp();
    return;
  }
  SetMoveBools(enemy::Gait::Running);
  // The remaining distance is read only from a finished, valid path. A path that exists but is
  // invalid enters neither branch; the progress timer in OnUpdate then picks another point.
  if (!nav->PathPending() && nav->HasPath() && nav->PathStatus() != eng::NavMeshPathStatus::PathInvalid) {
    if (nav->RemainingDistance() <= nav->stoppingDistance) {
      SetMoveBools(enemy::Gait::Standing);
      run->waitTimer += world().time().deltaTime();
      if (run->waitTimer >= waitAtPoint) {
        GoToNextPoint();
        run->waitTimer = 0;
      }
    }
  } else if (!nav->HasPath()) {
    GoToNextPoint();
  }
}

void EnemyStealerAI::GoToNextPoint() {
  eng::NavMeshAgent* nav = agent.Get();
  if (patrolPoints.empty() || !nav) return;
  // Drawn without regard to the last point, so the same one can come up twice running.
  run->patrolIndex = world().random().Range(0, static_cast<int>(patrolPoints.size()));
  eng::Object* point = patrolPoints[run->patrolIndex].Get();
  if (!point) return;
  eng::Vec3 target = point->transform().Position();
  eng::NavMeshHit hit;
  // Moves the target onto the mesh when there is some within 2; otherwise the point's own position
  // is used.
  if (eng::NavigationSystem::Of(world()).SamplePosition(target, hit, kPatrolSampleRadius, eng::kAllAreas))
    target = hit.position;
  nav->SetDestination(target);
}

void EnemyStealerAI::ChasePlayer() {
  eng::Object* target = player.Get();
  if (!target) {
    run->state = State::Patrol;
    return;
  }
  SetMoveBools(enemy::Gait::Running);
  eng::NavMeshAgent* nav = agent.Get();
  if (enemy::AgentActive(nav)) nav->SetDestination(target->transform().Position());
  if (run->distToPlayer <= attackRange) {
    // Does nothing while an earlier attack is still cooling down; the stealer then stays in
    // Chasing until EndAttack decides.
    BeginAttack();
  } else if (run->distToPlayer > detectionRange + kChaseGiveUpMargin) {
    // By default a chase starts at 8 and ends beyond 9.5, so a player at 9 is still followed but
    // not newly noticed.
    run->state = State::Patrol;
    GoToNextPoint();
  }
}

void EnemyStealerAI::StartChasingPlayer() {
  eng::NavMeshAgent* nav = agent.Get();
  if (!player || !enemy::AgentActive(nav)) return;
  // Sets the destination and not the state. A patrolling stealer treats the base like any patrol
  // point on arrival, while a chasing one overwrites the destination on its next frame.
  if (eng::Object* base = enemyBase.Get()) nav->SetDestination(base->transform().Position());
}

void EnemyStealerAI::FaceTarget(eng::Vec3 target) {
  enemy::FaceTarget(transform(), target, world().time().deltaTime());
}

// ---- attack ---------------------------------------------------------------------------------

void EnemyStealerAI::BeginAttack() {
  if (!enemy::BeginAttack(run->attackBusy, agent.Get(), run->anim.Get(), MoveBoolNames())) return;
  run->state = State::Attacking;
  StartRoutine(AttackRoutine());
}

// Runs on through a knock-out: the per-frame step ignores the state it writes meanwhile.
eng::Routine EnemyStealerAI::AttackRoutine() {
  // The cooldown is copied here, so a change to attackCooldown counts from the next attack.
  return enemy::AttackSwing(weaponCollider, attackCooldown, [this] { EndAttack(); });
}

void EnemyStealerAI::EndAttack() {
  run->attackBusy = false;
  // With the default ranges, 1.5 attacks again, 5 chases, and 9 goes back to the load or to
  // patrol. No margin applies here, unlike in ChasePlayer.
  if (player && run->distToPlayer <= attackRange)
    run->state = State::Attacking;
  else if (player && run->distToPlayer <= detectionRange)
    run->state = State::Chasing;
  else
    run->state = run->isCarrying ? State::Carrying : State::Patrol;
}

// ---- stealing and delivery ------------------------------------------------------------------

bool EnemyStealerAI::Takeable(const CoinGenerator& worker) const {
  // StealWorker turns its worker into an Enemy one, so a stolen worker fails this test for other
  // stealers too, even after it is set down.
  if (worker.workerType != WorkerType::Normal || worker.IsStolen()) return false;
  // Already on a stealer's head point.
  eng::Object* parent = worker.object().Parent();
  return !(parent && parent->GetComponentInParent<EnemyStealerAI>());
}

void EnemyStealerAI::StealWorker() {
  CoinGenerator* worker = run->currentWorker.Get();
  if (!worker) return;
  eng::Object& body = worker->object();
  // Only a slot that still holds this worker is freed: another may have been placed there.
  if (BaseSlot* slot = worker->MySlot())
    if (slot->currentWorker == &body) slot->ClearStealSlot();
  SetFirstColliderEnabled(body, false);
  if (eng::Object* head = headPoint.Get()) {
    body.SetParent(head, true);
    // Local values are relative to the parent, so they are zeroed only after the worker hangs on
    // the head point.
    body.transform().localPosition = eng::Vec3::Zero();
    body.transform().localRotation = eng::Quat::Identity();
  }
  run->state = State::Carrying;
  run->isCarrying = true;
  worker->workerType = WorkerType::Enemy;
  SetPickedBool(true);
  // An older message still running would hide the panel too early: after a second theft 1.5 s
  // later, only 0.5 s would be left.
  StopRoutine(run->stealMsgCo);
  run->stealMsgCo = StartRoutine(StealMsg());
}

eng::Routine EnemyStealerAI::StealMsg() {
  if (AudioManager* audio = AudioManager::Instance.Get()) audio->Play("warn", 1);
  if (UIManager* hud = UIManager::Instance.Get())
    if (eng::Object* panel = hud->stealingMsgPanel.Get()) panel->SetActive(true);
  co_await eng::WaitSeconds(kStealMsgSeconds);
  // Looked up afresh, because the display may have gone during the wait.
  if (UIManager* hud = UIManager::Instance.Get())
    if (eng::Object* panel = hud->stealingMsgPanel.Get()) panel->SetActive(false);
  run->stealMsgCo = {};
}

void EnemyStealerAI::DropWorkerToBase() {
  CoinGenerator* worker = run->currentWorker.Get();
  if (!run->isCarrying || !worker) return;
  eng::Transform& t = worker->transform();
  // Detached first, or the worker would go on moving with the head.
  worker->object().SetParent(nullptr, true);
  eng::Object* point = nullptr;
  if (!baseWorkerPoints.empty()) {
    const int count = static_cast<int>(baseWorkerPoints.size());
    // Points are used in turn: three of them give 0, 1, 2, 0. The remainder taken on reading keeps
    // the index valid if the list has shrunk. A destroyed point still uses up its turn, and the
    // worker is then set down in front of the stealer.
    point = baseWorkerPoints[run->nextPointIndex % count].Get();
    run->nextPointIndex = (run->nextPointIndex + 1) % count;
  }
  if (point) {
    t.SetPosition(point->transform().Position());
    t.SetRotation(point->transform().Rotation());
  } else {
    t.SetPosition(transform().Position() + transform().Forward());
  }
  SetFirstColliderEnabled(worker->object(), true);
  SetPickedBool(false);
  run->currentWorker.Reset();
  run->state = State::Patrol;
  run->isCarrying = false;
  GoToNextPoint();
}

// Leaves the state and destination alone, unlike DropWorkerToBase, because the knock-out routine
// that calls it sets both.
void EnemyStealerAI::DropWorker() {
  CoinGenerator* worker = run->currentWorker.Get();
  if (!run->isCarrying || !worker) return;
  eng::Transform& t = worker->transform();
  worker->object().SetParent(nullptr, true);
  t.SetPosition(transform().Position() + transform().Forward());
  t.SetRotation(eng::Quat::Identity());
  SetFirstColliderEnabled(worker->object(), true);
  SetPickedBool(false);
  run->currentWorker.Reset();
  run->isCarrying = false;
}

void EnemyStealerAI::ForgetVanishedLoad() {
  // Both drops clear the flag and the reference together, so a flag without a worker means that
  // the worker was destroyed.
  if (!run->isCarrying || run->currentWorker) return;
  run->isCarrying = false;
  SetPickedBool(false);
  // Only Carrying depends on the load; a chase or an attack goes on without it.
  if (run->state == State::Carrying) {
    run->state = State::Patrol;
    GoToNextPoint();
  }
}

// ---- knock-out ------------------------------------------------------------------------------

eng::Routine EnemyStealerAI::GotHitRagdoll() {
  // Has to precede the drop: DropWorker returns early for a destroyed worker and would leave
  // `isCarrying` and the picked bool on.
  ForgetVanishedLoad();
  if (run->isCarrying) DropWorker();
  if (eng::ParticleSystem* effect = blood.Get()) effect->Play();

  // The x offset comes from the right direction and the z offset from the forward one.
  const eng::Transform& t = transform();
  const eng::Vec3 at = t.Position();
  const eng::Vec3 right = t.Right();
  const eng::Vec3 forward = t.Forward();
  // With right (1, 0, 0) and forward (0, 0, 1), a stealer at (5, 0, 5) slides to (6.1, 0, 6.2).
  eng::Tweens::Move(object(), {at.x + right.x * kShoveRight, at.y, at.z + forward.z * kShoveForward},
                    kShoveSeconds);

  // The flag is what holds OnUpdate back; the state alone would not do, as an attack ending
  // meanwhile overwrites it.
  run->isStunned = true;
  run->state = State::Stunned;
  if (eng::NavMeshAgent* nav = agent.Get(); enemy::AgentActive(nav)) nav->SetEnabled(false);
  // An enabled animator would keep posing the bones that physics is about to move.
  if (eng::Animator* animator = run->anim.Get()) animator->SetEnabled(false);
  SetRagdoll(true, true);

  co_await eng::WaitSeconds(kDieSoundDelay);
  if (eng::AudioSource* sound = die.Get()) sound->Play();
  // Added to the sound's delay, so the default knock-out lasts 0.3 + 3 = 3.3 s.
  co_await eng::WaitSeconds(stunDuration);

  enemy::StandUp(run->ragdollBodies, object(), run->bonePoses, run->anim.Get(), idleState);
  // The bools are written after StandUp's rebind, so that the restarted animator agrees with the
  // run state.
  SetMoveBools(enemy::Gait::Standing);
  SetPickedBool(run->isCarrying);
  // The agent was switched off above, so it is enabled and back on the mesh before GoToNextPoint
  // gives it a destination.
  TryPlaceAgentOnNavMeshAndWarp();
  run->state = State::Patrol;
  run->isStunned = false;
  GoToNextPoint();
}

void EnemyStealerAI::SetRagdoll(bool enable, bool clearVelocities) {
  enemy::SetRagdoll(run->ragdollBodies, object(), enable, clearVelocities);
}

void EnemyStealerAI::TryPlaceAgentOnNavMeshAndWarp() {
  eng::Vec3 fallback = run->homePos;
  // A home this close to the origin is read as not yet recorded, and the first patrol point stands
  // in for it.
  if (run->homePos.SqrLength() < 1e-10f && !patrolPoints.empty())
    if (eng::Object* first = patrolPoints.front().Get()) fallback = first->transform().Position();
  enemy::TryPlaceAgentOnNavMeshAndWarp(agent.Get(), transform().Position(), fallback, kHomeRadius);
}

// ---- animator -------------------------------------------------------------------------------

enemy::MoveBools EnemyStealerAI::MoveBoolNames() const {
  // The views point into this component's strings, so they are for use at once and not for
  // keeping.
  return {boolIsWalking, boolIsRunning};
}

void EnemyStealerAI::SetMoveBools(enemy::Gait gait) {
  enemy::SetMoveBools(run->anim.Get(), MoveBoolNames(), gait);
}

void EnemyStealerAI::SetPickedBool(bool value) {
  if (eng::Animator* animator = run->anim.Get()) animator->SetBool(boolIsPicked, value);
}

// Lists the public settings and one operation, and nothing from `run`. A new setting needs its own
// entry to be reachable by name.
void EnemyStealerAI::Register() {
  eng::Registry::Global()
      .Add<EnemyStealerAI>("EnemyStealerAI")
      .Field("agent", &EnemyStealerAI::agent)
      .Field("patrolPoints", &EnemyStealerAI::patrolPoints)
      .Field("waitAtPoint", &EnemyStealerAI::waitAtPoint)
      .Field("headPoint", &EnemyStealerAI::headPoint)
      .Field("stealReach", &EnemyStealerAI::stealReach)
      .Field("weaponCollider", &EnemyStealerAI::weaponCollider)
      .Field("player", &EnemyStealerAI::player)
      .Field("detectionRange", &EnemyStealerAI::detectionRange)
      .Field("attackRange", &EnemyStealerAI::attackRange)
      .Field("attackCooldown", &EnemyStealerAI::attackCooldown)
      .Field("slap", &EnemyStealerAI::slap)
      .Field("die", &EnemyStealerAI::die)
      .Field("blood", &EnemyStealerAI::blood)
      .Field("stunDuration", &EnemyStealerAI::stunDuration)
      .Field("idleState", &EnemyStealerAI::idleState)
      .Field("boolIsWalking", &EnemyStealerAI::boolIsWalking)
      .Field("boolIsRunning", &EnemyStealerAI::boolIsRunning)
      .Field("boolIsPicked", &EnemyStealerAI::boolIsPicked)
      .Field("enemyBase", &EnemyStealerAI::enemyBase)
      .Field("baseWorkerPoints", &EnemyStealerAI::baseWorkerPoints)
      .Op("StartChasingPlayer", &EnemyStealerAI::StartChasingPlayer);
}
