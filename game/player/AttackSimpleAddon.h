// AttackSimpleAddon: the player's attack, wave knockback and carry point, beside the movement
// controller on the player's object.
//  - Attack: the touch layer's attack key (F) sets the animator's attack trigger and, after a
//    short delay of game time, switches on the equipped weapon's trigger collider (tagged
//    "playerBat", which enemies react to) and offers damage to every IDamageable found by a
//    sphere query in front of the player. An animation event switches the collider off.
//  - Knockback: touching a "Wave" trigger drops a carried worker, switches the controller off
//    and carries the player along a fixed arc to a landing point; on landing the movement
//    state is cleared, the controller comes back, "boing" sounds and an angry emoji shows.
//    Wave contacts are ignored from the contact to the landing, so one arc runs at a time.
//  - Carry point: where a carried (stolen-back) worker sits, and the worker being carried.
// Depends on: engine core, input, physics (queries, CharacterController), anim, audio;
// game/player ThirdPersonController and ThirdPersonInputs, economy/CoinGenerator,
// audio/AudioManager (in the .cpp).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"
#include "engine/input/Key.h"

namespace eng {
class Animator;
class AudioSource;
class Collider;
class Rigidbody;
}  // namespace eng
class ThirdPersonController;
class CoinGenerator;

class AttackSimpleAddon : public eng::Component {
 public:
  // Peak height of the knockback arc above the straight line from start to landing point.
  static constexpr float kKnockbackHeight = 4;
  // How long the angry emoji shows after a landing, in game time.
  static constexpr float kEmojiSeconds = 1.5f;

  // ---- attack ----
  eng::Ref<eng::Animator> animator;        // the animator on this object when left empty
  eng::Ref<eng::Object> attackOrigin;      // this object when left empty
  eng::Key attackKey = eng::Key::F;        // read through the touch layer's key emulation
  std::string animatorTrigger = "Attack";  // empty: no trigger
  // True: a press only sets the trigger and starts the cooldown; an animation event hits.
  bool useAnimationEvent = false;
  float hitDelay = 0.12f;  // game seconds from the press to the hit; 0 or less: at once
  float range = 2;         // the hit sphere's centre lies range / 2 ahead of attackOrigin
  float radius = 0.5f;
  int damage = 12;
  int hittableLayers = -1;  // layer mask; -1 is every layer
  bool includeTriggerColliders = false;
  float cooldown = 0.25f;  // least game time between two attacks
  // The equipped weapon's trigger collider; WeaponManager::EquipWeapon replaces it.
  eng::Ref<eng::Collider> playerbatCollidrTrigger;

  // ---- knockback ----
  eng::Ref<eng::AudioSource> slap;         // plays on a wave contact
  eng::Ref<eng::Animator> playerAnimator;  // restarted after a landing
  eng::Ref<ThirdPersonController> controller;
  bool isStunned = false;  // while true wave contacts are ignored; scene data only
  // The stolen worker being carried back; set by the HUD, cleared by a wave contact.
  eng::Ref<CoinGenerator> carriedWorker;
  eng::Ref<eng::Object> angryEmoji;
  eng::Ref<eng::Object> knockbackPoint;
  float knockTime = 0.5f;  // game seconds of the arc

  // Where a carried worker sits; null until RefreshHeadPoint.
  eng::Transform* HeadPoint() const;
  // Makes `point` the carry point; a worker carried on the old one moves onto it.
  void RefreshHeadPoint(eng::Transform* point);
  // Collects the bodies again, rebinds playerAnimator and holds the bodies kinematic.
  void RefreshRagdollBodies();
  // Switches the weapon collider on and offers damage through the sphere query.
  void DoHit();
  void TriggerOff();
  void SetWeaponCollider(eng::Collider* weaponCollider);
  // From a wave contact to the landing.
  bool IsKnockedBack() const { return run->arc.IsRunning(); }

  void OnCreate() override;
  void OnUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();

 private:
  void HoldRagdoll();
  eng::Routine DelayedHit(float delay);
  eng::Routine Knockback(eng::Vec3 landingPoint, float duration);
  void ClearMovementState();
  eng::Routine Recovery();

  struct Runtime {
    double nextReadyTime = 0;  // game time from which the next press is accepted
    eng::Ref<eng::Object> headPoint;
    eng::RoutineHandle arc;
    // The character parts' bodies, collected at creation and held kinematic.
    std::vector<eng::Ref<eng::Rigidbody>> ragdollBodies;
  };
  eng::RunState<Runtime> run;
};
