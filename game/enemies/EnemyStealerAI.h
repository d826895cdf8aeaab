// EnemyStealerAI: an enemy that robs the player's base. It patrols random points, takes a
// Normal placed worker that enters its trigger, carries it on its head to its own base and
// sets it down there as an Enemy worker; it chases and strikes a player who comes close, and
// a blow of the player's bat knocks it out for a while (dropping what it carries).
// Depends on: engine core, physics, nav, anim, audio, render/Effects, tween, scene/Registry;
// game/economy/CoinGenerator, base/BaseSlot, audio/AudioManager, hud/UIManager,
// enemies/EnemyCommon.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/scene/Registry.h"

namespace eng {
class Animator;
class AudioSource;
class Collider;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
}  // namespace eng
class CoinGenerator;

class EnemyStealerAI : public eng::Component {
 public:
  enum class State { Patrol = 0, Stealing = 1, Carrying = 2, Chasing = 3, Attacking = 4, Stunned = 5 };

  eng::Ref<eng::NavMeshAgent> agent;
  std::vector<eng::Ref<eng::Transform>> patrolPoints;
  float waitAtPoint = 2;
  eng::Ref<eng::Transform> headPoint;
  float stealReach = 1.5f;
  eng::Ref<eng::Collider> weaponCollider;
  eng::Ref<eng::Transform> player;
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
  eng::Ref<eng::Transform> enemyBase;
  std::vector<eng::Ref<eng::Transform>> baseWorkerPoints;

  // Called by an enemy house when it opens: the stealer heads for its own base.
  void StartChasingPlayer();

  // What the player (and tests) can see of it.
  State CurrentState() const { return state; }
  bool IsCarrying() const { return isCarrying; }
  bool IsStunned() const { return isStunned; }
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
  void StealWorker();
  eng::Routine StealMsg();
  void DropWorkerToBase();
  void DropWorker();
  eng::Routine GotHitRagdoll();
  void SetRagdoll(bool enable, bool clearVelocities);
  void TryPlaceAgentOnNavMeshAndWarp();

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
};

template <>
struct eng::EnumNames<EnemyStealerAI::State> {
  static constexpr const char* const kList[] = {"Patrol", "Stealing", "Carrying", "Chasing", "Attacking", "Stunned"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};
