// PlayerHitReaction: what an enemy's blow does to the player. An enemy weapon's trigger tagged
// `hitTag` that touches the player shoves it a short way, away from the enemy, over
// `shoveTime` (through the capsule controller, so walls and fences still hold), with the hit
// sound and a vibration; for `recoverTime` after the shove further blows are ignored, so the
// player has time to act between them. The movement controller is off during the shove only.
// Waves keep their own tag and the attack add-on's knockback arc; this is the melee hit.
// Depends on: engine core, physics (CharacterController), audio, device; game/player
// ThirdPersonController.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"

namespace eng {
class AudioSource;
class Collider;
}  // namespace eng
class ThirdPersonController;

class PlayerHitReaction : public eng::Component {
 public:
  std::string hitTag = "EnemyWeapon";
  float shoveDistance = 1.6f;  // metres along the ground
  float shoveTime = 0.25f;     // game seconds
  float recoverTime = 0.8f;    // game seconds after the shove during which blows are ignored
  eng::Ref<ThirdPersonController> controller;  // the one on this object when left empty
  eng::Ref<eng::AudioSource> hitSound;

  // From a blow to the end of its recovery.
  bool IsReacting() const;

  void OnCreate() override;
  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();

 private:
  eng::Routine Shove(eng::Vec3 direction);

  struct Runtime {
    eng::RoutineHandle shove;
  };
  eng::RunState<Runtime> run;
};
