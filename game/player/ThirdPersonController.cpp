// ThirdPersonController: movement, jumps, ground test, animator parameters, footstep sounds
// and the camera target's turn. See ThirdPersonController.h.
#include "game/player/ThirdPersonController.h"

#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/core/Registry.h"
#include "game/player/ThirdPersonInputs.h"

namespace {

// Critically damped approach of `target`; `velocity` carries the state between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot: land on the target and stop there.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    velocity = deltaTime > 0 ? (output - target) / deltaTime : 0.0f;
  }
  return output;
}

// The same along the shorter arc between two angles in degrees.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  target = current + eng::math::DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, deltaTime);
}

// Unit length, or zero for a vector too short to have a direction.
eng::Vec3 Direction(eng::Vec3 v) {
  float length = v.Length();
  return length > 1e-5f ? v / length : eng::Vec3{};
}

}  // namespace

void ThirdPersonController::OnCreate() {
  if (!_mainCamera) _mainCamera = world().FindWithTag(eng::Camera::kMainCameraTag);
}

void ThirdPersonController::OnStart() {
  if (CameraTarget) targetYaw = CameraTarget->transform().Rotation().EulerAngles().y;

  _animator = GetComponent<eng::Animator>();
  _hasAnimator = static_cast<bool>(_animator);
  _controller = GetComponent<eng::CharacterController>();
  _input = GetComponent<ThirdPersonInputs>();

  _animIDSpeed = eng::Animator::StringToHash("Speed");
  _animIDGrounded = eng::Animator::StringToHash("Grounded");
  _animIDJump = eng::Animator::StringToHash("Jump");
  _animIDFreeFall = eng::Animator::StringToHash("FreeFall");
  _animIDMotionSpeed = eng::Animator::StringToHash("MotionSpeed");

  // Scene data may carry any value; the turn speed always starts at 2.
  CameraRotationSpeed = 2.0f;

  _jumpTimeoutDelta = JumpTimeout;
  _fallTimeoutDelta = FallTimeout;
}

void ThirdPersonController::OnUpdate() {
  // Looked up every frame: a character switch may swap the animator.
  _animator = GetComponent<eng::Animator>();
  _hasAnimator = static_cast<bool>(_animator);

  JumpAndGravity();
  GroundedCheck();
  Move();
}

void ThirdPersonController::OnLateUpdate() {
  CameraRotation();
}

void ThirdPersonController::JumpAndGravity() {
  float dt = world().time().deltaTime();
  if (Grounded) {
    _fallTimeoutDelta = FallTimeout;
    if (_hasAnimator) {
      _animator->SetBool(_animIDJump, false);
      _animator->SetBool(_animIDFreeFall, false);
    }
    // Keeps the character pressed onto the ground instead of letting the fall speed build.
    if (_verticalVelocity < 0.0f) _verticalVelocity = -2.0f;
    if (_input && _input->jump && _jumpTimeoutDelta <= 0.0f) {
      _verticalVelocity = std::sqrt(JumpHeight * -2.0f * Gravity);
      if (_hasAnimator) _animator->SetBool(_animIDJump, true);
    }
    if (_jumpTimeoutDelta >= 0.0f) _jumpTimeoutDelta -= dt;
  } else {
    _jumpTimeoutDelta = JumpTimeout;
    if (_fallTimeoutDelta >= 0.0f) {
      _fallTimeoutDelta -= dt;
    } else if (_hasAnimator) {
      _animator->SetBool(_animIDFreeFall, true);
    }
    // A press in the air is not kept for the landing.
    if (_input) _input->jump = false;
  }
  // The limit is positive, so a fall is never capped; it only stops gravity acting on a fast
  // upward speed.
  if (_verticalVelocity < _terminalVelocity) _verticalVelocity += Gravity * dt;
}

void ThirdPersonController::GroundedCheck() {
  eng::Vec3 p = transform().Position();
  eng::Vec3 spherePosition{p.x, p.y - GroundedOffset, p.z};
  Grounded = eng::PhysicsSystem::Of(world()).CheckSphere(
      spherePosition, GroundedRadius, static_cast<uint32_t>(GroundLayers), eng::QueryTriggers::Ignore);
  if (_hasAnimator) _animator->SetBool(_animIDGrounded, Grounded);
}

void ThirdPersonController::Move() {
  if (!_controller || !_input) return;
  float dt = world().time().deltaTime();
  eng::Vec2 move = _input->move;
  bool hasMove = move.SqrLength() >= 1e-10f;

  float targetSpeed = _input->sprint ? SprintSpeed : MoveSpeed;
  if (!hasMove) targetSpeed = 0.0f;

  eng::Vec3 velocity = _controller->Velocity();
  float currentHorizontalSpeed = eng::Vec3{velocity.x, 0.0f, velocity.z}.Length();
  const float speedOffset = 0.1f;
  float inputMagnitude = _input->analogMovement ? move.Length() : 1.0f;
  float blend = eng::math::Clamp01(dt * SpeedChangeRate);

  if (currentHorizontalSpeed < targetSpeed - speedOffset ||
      currentHorizontalSpeed > targetSpeed + speedOffset) {
    _speed = currentHorizontalSpeed + (targetSpeed * inputMagnitude - currentHorizontalSpeed) * blend;
    // Three decimals, halves to even (the default rounding mode).
    _speed = std::nearbyint(_speed * 1000.0f) / 1000.0f;
  } else {
    _speed = targetSpeed;
  }

  _animationBlend = _animationBlend + (targetSpeed - _animationBlend) * blend;
  if (_animationBlend < 0.01f) _animationBlend = 0.0f;

  eng::Vec3 inputDirection = Direction({move.x, 0.0f, move.y});
  if (hasMove) {
    float cameraYaw = _mainCamera ? _mainCamera->transform().EulerAngles().y : 0.0f;
    _targetRotation = std::atan2(inputDirection.x, inputDirection.z) * eng::kRad2Deg + cameraYaw;
    float rotation = SmoothDampAngle(transform().EulerAngles().y, _targetRotation, _rotationVelocity,
                                     RotationSmoothTime, dt);
    transform().SetRotation(eng::Quat::Euler(0.0f, rotation, 0.0f));
  }

  eng::Vec3 targetDirection = eng::Quat::Euler(0.0f, _targetRotation, 0.0f) * eng::Vec3::Forward();
  _controller->Move(Direction(targetDirection) * (_speed * dt) +
                    eng::Vec3{0.0f, _verticalVelocity, 0.0f} * dt);

  if (_hasAnimator) {
    _animator->SetFloat(_animIDSpeed, _animationBlend);
    _animator->SetFloat(_animIDMotionSpeed, inputMagnitude);
  }
}

void ThirdPersonController::CameraRotation() {
  if (_input && _input->look.SqrLength() >= _threshold && !LockCameraPosition) {
    // The look axes are per-frame deltas already, so no frame-time factor.
    targetYaw += _input->look.x * CameraRotationSpeed;
    targetPitch -= _input->look.y * CameraRotationSpeed;
  }
  targetYaw = ClampAngle(targetYaw, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
  targetPitch = ClampAngle(targetPitch, BottomClamp, TopClamp);
  if (CameraTarget)
    CameraTarget->transform().SetRotation(
        eng::Quat::Euler(targetPitch + CameraAngleOverride, targetYaw, 0.0f));
}

float ThirdPersonController::ClampAngle(float lfAngle, float lfMin, float lfMax) {
  if (lfAngle < -360.0f) lfAngle += 360.0f;
  if (lfAngle > 360.0f) lfAngle -= 360.0f;
  return eng::math::Clamp(lfAngle, lfMin, lfMax);
}

float ThirdPersonController::CurrentClipWeight() const {
  // Only the current state raises events; during a cross-fade it carries the fade's weight.
  eng::Animator* animator = GetComponent<eng::Animator>();
  return animator ? animator->GetTransitionWeight() : 1.0f;
}

void ThirdPersonController::OnFootstep() {
  OnFootstep(CurrentClipWeight());
}
void ThirdPersonController::OnLand() {
  OnLand(CurrentClipWeight());
}

void ThirdPersonController::OnFootstep(float clipWeight) {
  if (clipWeight <= 0.5f || FootstepAudioClips.empty()) return;
  int index = world().random().Range(0, static_cast<int>(FootstepAudioClips.size()));
  const auto& clip = FootstepAudioClips[static_cast<size_t>(index)];
  if (!clip) return;
  eng::Vec3 feet = _controller ? transform().TransformPoint(_controller->center) : transform().Position();
  eng::AudioSystem::Of(world()).PlayClipAtPoint(clip, feet, FootstepAudioVolume);
}

void ThirdPersonController::OnLand(float clipWeight) {
  if (clipWeight <= 0.5f || !LandingAudioClip) return;
  eng::Vec3 feet = _controller ? transform().TransformPoint(_controller->center) : transform().Position();
  eng::AudioSystem::Of(world()).PlayClipAtPoint(LandingAudioClip, feet, FootstepAudioVolume);
}

void ThirdPersonController::Register() {
  using T = ThirdPersonController;
  eng::Registry::Global()
      .Add<T>("ThirdPersonController")
      .Field("MoveSpeed", &T::MoveSpeed)
      .Field("SprintSpeed", &T::SprintSpeed)
      .Field("RotationSmoothTime", &T::RotationSmoothTime)
      .Field("SpeedChangeRate", &T::SpeedChangeRate)
      .Field("LandingAudioClip", &T::LandingAudioClip)
      .Field("FootstepAudioClips", &T::FootstepAudioClips)
      .Field("FootstepAudioVolume", &T::FootstepAudioVolume)
      .Field("JumpHeight", &T::JumpHeight)
      .Field("Gravity", &T::Gravity)
      .Field("JumpTimeout", &T::JumpTimeout)
      .Field("FallTimeout", &T::FallTimeout)
      .Field("Grounded", &T::Grounded)
      .Field("GroundedOffset", &T::GroundedOffset)
      .Field("GroundedRadius", &T::GroundedRadius)
      .Field("GroundLayers", &T::GroundLayers)
      .Field("CameraTarget", &T::CameraTarget)
      .Field("TopClamp", &T::TopClamp)
      .Field("BottomClamp", &T::BottomClamp)
      .Field("CameraAngleOverride", &T::CameraAngleOverride)
      .Field("LockCameraPosition", &T::LockCameraPosition)
      .Field("CameraRotationSpeed", &T::CameraRotationSpeed)
      .Op("SetRotationSpeed", &T::SetRotationSpeed)
      .Op("OnFootstep", static_cast<void (T::*)()>(&T::OnFootstep))
      .Op("OnLand", static_cast<void (T::*)()>(&T::OnLand));
}
