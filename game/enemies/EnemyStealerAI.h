// EnemyStealerAI: an enemy that robs the player's base. It patrols random points, takes a
// Normal placed worker that enters its trigger, carries it on its head to its own base and
// sets it down there as an Enemy worker; it chases and strikes a player who comes close, and
// a blow of the player's bat knocks it out for a while (dropping what it carries).
// Depends on: engine core, physics, nav, anim, audio, render/Effects, tween, core/Registry;
// game/economy/CoinGenerator, base/BaseSlot, audio/AudioManager, hud/UIManager,
// enemies/EnemyCommon.
#pragma once

#include <iterator>
#include <string>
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
class CoinGenerator;

// The transforms it works with are held as their objects: a Ref names an object or a
// component, and a transform is part of its object.
class EnemyStealerAI : public eng::Component {
 public:
  enum class State { Patrol = 0, Stealing = 1, Carrying = 2, Chasing = 3, Attacking = 4, Stunned = 5 };

  eng::Ref<eng::NavMeshAgent> agent;
  std::vector<eng::Ref<eng::Object>> patrolPoints;
  float waitAtPoint = 2;
  eng::Ref<eng::Object> headPoint;
  float stealReach = 1.5f;
  eng::Ref<eng::Collider> weaponCollider;
  eng::Ref<eng::Object> player;
  float detectionRange = 8;
  float attackRange = 2;
  float attackCooldown = 1.2f;
  eng::Ref<eng::AudioSource> slap;
  eng::Ref<eng::AudioSource> die;
  eng::Ref<eng::ParticleSystem> blood;
  float stunDuration = 3;
  std::string idleState = "Idle";
  std::string boolIsWalking = "isWalking";
  std::string boolIsRunning = "isRunning";
  std::string boolIsPicked = "isPicked";
  eng::Ref<eng::Object> enemyBase;
  std::vector<eng::Ref<eng::Object>> baseWorkerPoints;

  // Called by an enemy house when it opens: the stealer heads for its own base.
  void StartChasingPlayer();

  // What the player (and tests) can see of it.
  State CurrentState() const { return run->state; }
  bool IsCarrying() const { return run->isCarrying; }
  bool IsStunned() const { return run->isStunned; }
  CoinGenerator* CurrentWorker() const;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();

 private:
  void Patrol();
  void GoToNextPoint();
  void ChasePlayer();
  void BeginAttack();
  eng::Routine AttackRoutine();
  // The end of an attack's routine: the next state, from the latest distance to the player.
  void EndAttack();
  void StealWorker();
  eng::Routine StealMsg();
  void DropWorkerToBase();
  void DropWorker();
  eng::Routine GotHitRagdoll();
  void SetRagdoll(bool enable, bool clearVelocities);
  void TryPlaceAgentOnNavMeshAndWarp();

  // A worker it may take: Normal, and carried neither by the player nor by a stealer.
  bool Takeable(const CoinGenerator& worker) const;
  // A carried worker that stopped existing: nothing is carried any more.
  void ForgetVanishedLoad();
  // enemyBase, the animator and headPoint; logs each one missing.
  bool RequiredReferencesPresent();
  enemy::MoveBools MoveBoolNames() const;  // boolIsWalking and boolIsRunning
  void SetMoveBools(enemy::Gait gait);
  void SetPickedBool(bool value);
  void FaceTarget(eng::Vec3 target);

  struct Runtime {
    int nextPointIndex = 0;
    int patrolIndex = 0;
    float waitTimer = 0;
    eng::Ref<CoinGenerator> currentWorker;
    bool isCarrying = false;
    State state = State::Patrol;
    std::vector<eng::Ref<eng::Rigidbody>> ragdollBodies;
    eng::Ref<eng::Animator> anim;
    bool isStunned = false;
    eng::Vec3 homePos;
    bool attackBusy = false;
    float distToPlayer = 0;
    float stuckTimer = 0;
    eng::Vec3 lastPos;
    eng::RoutineHandle stealMsgCo;
    // Set when a required reference is missing: the stealer stays inert.
    bool misconfigured = false;
    // The ragdoll bodies' local poses as built, restored when the stealer stands up.
    std::vector<enemy::BonePose> bonePoses;
  };
  eng::RunState<Runtime> run;
};

template <>
struct eng::EnumNames<EnemyStealerAI::State> {
  static constexpr const char* const kList[] = {"Patrol",  "Stealing",  "Carrying",
                                                "Chasing", "Attacking", "Stunned"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};
