// EnemyAI: the melee enemy that guards an area. It walks between random patrol points; a
// player who comes within its chase range is run after for a limited chase time and struck
// on a fixed timing whenever within reach; once the chase time is used up it stands for a
// cool-down and patrols again. A blow of the player's bat (a collider tagged "playerBat")
// knocks it out: slap, vibration, blood, a short shove, a limp ragdoll for a while, then it
// stands up on the mesh and carries on in the state it had.
// Required scene data (player, weaponCollider, a NavMeshAgent and an Animator on the object)
// is checked at creation and on the first frame: a missing one is logged once and the
// component switches itself off. `Die`, `slap`, `Blood` and the root capsule are optional.
// Depends on: engine core, physics, nav, anim, audio, render/Effects, tween, device,
// core/Registry; game/enemies/EnemyCommon.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"
#include "game/enemies/EnemyCommon.h"

namespace eng {
class Animator;
class AudioSource;
class Collider;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
}  // namespace eng

class EnemyAI : public eng::Component {
 public:
  enum class State { Patrolling = 0, Chasing = 1, Attacking = 2, Cooldown = 3 };

  eng::Ref<eng::Collider> weaponCollider;  // on only during an attack's hit window
  eng::Ref<eng::Object> player;            // measured, chased and faced
  eng::Ref<eng::NavMeshAgent> agent;       // the agent on this object when left empty
  float chaseRange = 12;
  float attackRange = 2;  // also sets the agent's stopping distance, once
  std::vector<eng::Ref<eng::Object>> patrolPoints;
  float patrolWaitTime = 2;
  float chaseDuration = 4;
  float detectionCooldown = 3;
  float attackCooldown = 1.2f;  // after the hit window, before the next decision
  float walkSpeed = 2;
  float runSpeed = 5;
  eng::Ref<eng::AudioSource> Die;  // 0.3 s into a knock-out
  eng::Ref<eng::AudioSource> slap;
  eng::Ref<eng::ParticleSystem> Blood;
  float stunDuration = 3;  // limp time after the first 0.3 s of a knock-out

  // Starts a chase with `timer` seconds of chase time (scene bindings).
  void PlayerLocked(float timer);

  // What the player (and tests) can see of it.
  State CurrentState() const { return run->state; }
  bool IsStunned() const { return run->isStunned; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();

 private:
  // Logs each missing required reference and switches the component off; true when all are set.
  bool CheckRequired();
  void Patrol();
  void TryPlaceAgentOnNavMesh();
  void GoToNextPatrolPoint();
  void BeginChase();
  void BeginAttack();
  eng::Routine AttackRoutine();
  // The end of an attack's routine: the weapon off again and the next state.
  void EndAttack();
  void StopChase();
  void FaceTarget(eng::Vec3 target);
  eng::Routine GotHitRagdoll();
  void SetRagdoll(bool enable, bool clearVelocities);
  void TryPlaceAgentOnNavMeshAndWarp();
  void SetMoveBools(enemy::Gait gait);
  float DistanceToPlayer() const;
  void SetWeapon(bool on);

  struct Runtime {
    eng::Ref<eng::Animator> anim;
    eng::Vec3 homePos;
    int patrolIndex = 0;
    float patrolTimer = 0;
    State state = State::Patrolling;
    float chaseTimer = 0;
    float cooldownTimer = 0;
    bool attackBusy = false;
    std::vector<eng::Ref<eng::Rigidbody>> ragdollBodies;
    // The ragdoll bones' local poses as built, restored when the enemy stands up.
    std::vector<enemy::BonePose> bonePoses;
    bool isStunned = false;
    bool misconfigured = false;  // switched off for a missing reference: contacts are ignored too
  };
  eng::RunState<Runtime> run;
};
