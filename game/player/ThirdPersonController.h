// ThirdPersonController: the player's movement and camera controller. Every frame it applies
// jumps and its own gravity, tests for ground with a small sphere at the feet, walks or
// sprints the capsule character controller along the stick direction relative to the main
// camera's yaw while turning the character smoothly towards it, and drives the animator's
// "Speed", "MotionSpeed", "Grounded", "Jump" and "FreeFall". After every frame's updates it
// turns the camera target by the look input; the follow camera tracks that target. Footstep
// and landing sounds come from animation events.
// Other components write MoveSpeed (speed upgrades), switch the controller off and on
// (knockback, return home, rope swing) and stop its fall and turn after a knockback
// (ResetMotion).
// Depends on: engine core, input (through ThirdPersonInputs), physics (CharacterController,
// sphere test), anim, audio; ThirdPersonInputs.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {
class Animator;
class CharacterController;
}  // namespace eng

class ThirdPersonInputs;

class ThirdPersonController : public eng::Component {
 public:
  // ---- settings (scene data) ----
  float MoveSpeed = 2.0f;            // units/s; written by the speed upgrades
  float SprintSpeed = 5.335f;        // units/s while sprinting; fixed, upgrades do not touch it
  float RotationSmoothTime = 0.12f;  // s
  float SpeedChangeRate = 10.0f;     // 1/s: acceleration, deceleration and animation blend
  std::shared_ptr<eng::AudioClip> LandingAudioClip;
  std::vector<std::shared_ptr<eng::AudioClip>> FootstepAudioClips;
  float FootstepAudioVolume = 0.5f;
  float JumpHeight = 1.2f;        // units
  float Gravity = -15.0f;         // units/s², the controller's own
  float JumpTimeout = 0.5f;       // s of grounded time before the next jump
  float FallTimeout = 0.15f;      // s in the air before "FreeFall"
  bool Grounded = true;           // result of the last ground test
  float GroundedOffset = -0.14f;  // the test sphere sits this much below the position
  float GroundedRadius = 0.28f;
  int GroundLayers = 0;  // layer mask; empty: never grounded
  eng::Ref<eng::Object> CameraTarget;
  float TopClamp = 70.0f;      // degrees, largest pitch (looking down)
  float BottomClamp = -30.0f;  // degrees, smallest pitch (looking up)
  float CameraAngleOverride = 0.0f;
  bool LockCameraPosition = false;
  float CameraRotationSpeed = 2.0f;  // degrees per unit of look input; reset on the first frame

  // ---- run-time state (other components use the operations; tests read it) ----
  struct Runtime {
    float targetYaw = 0;
    float targetPitch = 0;
    float _speed = 0;
    float _animationBlend = 0;
    float _targetRotation = 0;
    float _rotationVelocity = 0;  // zeroed by ResetMotion
    float _verticalVelocity = 0;  // zeroed by ResetMotion
    float _terminalVelocity = 53.0f;
    float _jumpTimeoutDelta = 0;
    float _fallTimeoutDelta = 0;
    int _animIDSpeed = 0;
    int _animIDGrounded = 0;
    int _animIDJump = 0;
    int _animIDFreeFall = 0;
    int _animIDMotionSpeed = 0;
    eng::Ref<eng::Animator> _animator;
    eng::Ref<eng::CharacterController> _controller;
    eng::Ref<ThirdPersonInputs> _input;
    eng::Ref<eng::Object> _mainCamera;
    bool _hasAnimator = false;
  };
  eng::RunState<Runtime> run;

  // Smallest squared length of the look input that turns the camera target.
  static constexpr float _threshold = 0.01f;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

  // For a control bound in scene data; 0 freezes the camera turn.
  void SetRotationSpeed(float newSpeed) { CameraRotationSpeed = newSpeed; }
  // Stops the fall and the smoothed turn (after a knockback's landing).
  void ResetMotion() {
    run->_verticalVelocity = 0;
    run->_rotationVelocity = 0;
  }

  // Animation events. The no-argument forms take the weight of the animator's current state,
  // the only one that raises events; a clip weight of 0.5 or less plays nothing.
  void OnFootstep();
  void OnLand();
  void OnFootstep(float clipWeight);
  void OnLand(float clipWeight);

  // One wrap step (±360 once, not a modulo) and a clamp to [lfMin, lfMax].
  static float ClampAngle(float lfAngle, float lfMin, float lfMax);

  static void Register();

 private:
  void JumpAndGravity();
  void GroundedCheck();
  void Move();
  void CameraRotation();
  float CurrentClipWeight() const;
};
