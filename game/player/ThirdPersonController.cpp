// ThirdPersonController: movement, jumps, ground test, animator parameters, footstep sounds
// and the camera target's turn. See ThirdPersonController.h.
#include "game/player/ThirdPersonController.h"

#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/player/ThirdPersonInputs.h"

namespace {

// Critically damped approach of `target`; `velocity` carries the state between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  // Guards the division below: a smoothing time of zero becomes 0.0001 s, which closes practically
  // the whole gap in one ordinary frame.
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
    // Also reached when current already equals the target and no leftover velocity carries it
    // past; the velocity then ends at zero, so the next call starts from rest.
    output = target;
    velocity = deltaTime > 0 ? (output - target) / deltaTime : 0.0f;
  }
  return output;
}

// The same along the shorter arc between two angles in degrees.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  // Rebases the target to within half a turn of current: from 350 towards 10 the target becomes
  // 370, so the turn covers 20 degrees rather than 340. The result may therefore lie outside 0 to
  // 360.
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
  // If nothing carries the tag, the reference stays empty and Move takes the camera yaw as 0.
  if (!run->_mainCamera) run->_mainCamera = world().FindWithTag(eng::Camera::kMainCameraTag);
}

void ThirdPersonController::OnStart() {
  // Takes over the yaw set in the scene so the first CameraRotation does not swing the view round;
  // the pitch is not read and starts at 0.
  if (CameraTarget) run->targetYaw = CameraTarget->transform().Rotation().EulerAngles().y;

  run->_animator = GetComponent<eng::Animator>();
  run->_hasAnimator = static_cast<bool>(run->_animator);
  run->_controller = GetComponent<eng::CharacterController>();
  run->_input = GetComponent<ThirdPersonInputs>();

  run->_animIDSpeed = eng::Animator::StringToHash("Speed");
  run->_animIDGrounded = eng::Animator::StringToHash("Grounded");
  run->_animIDJump = eng::Animator::StringToHash("Jump");
  run->_animIDFreeFall = eng::Animator::StringToHash("FreeFall");
  run->_animIDMotionSpeed = eng::Animator::StringToHash("MotionSpeed");

  // Scene data may carry any value; the turn speed always starts at 2.
  CameraRotationSpeed = 2.0f;

  // Starts with the full wait, so the first jump needs JumpTimeout of grounded time too.
  run->_jumpTimeoutDelta = JumpTimeout;
  run->_fallTimeoutDelta = FallTimeout;
}

void ThirdPersonController::OnUpdate() {
  // Looked up every frame: a character switch may swap the animator.
  run->_animator = GetComponent<eng::Animator>();
  run->_hasAnimator = static_cast<bool>(run->_animator);

  // The order matters: the jump logic uses the Grounded result of the previous frame, the ground
  // test sees the position before this frame's step, and Move comes last so that a new jump speed
  // already lifts the capsule in the same frame.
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
    // Refilled on the ground, so stepping off a low edge for less than FallTimeout never shows the
    // free fall.
    run->_fallTimeoutDelta = FallTimeout;
    if (run->_hasAnimator) {
      run->_animator->SetBool(run->_animIDJump, false);
      run->_animator->SetBool(run->_animIDFreeFall, false);
    }
    // Keeps the character pressed onto the ground instead of letting the fall speed build.
    if (run->_verticalVelocity < 0.0f) run->_verticalVelocity = -2.0f;
    // The jump flag is not cleared here and the timeout is refilled only in the air, so the launch
    // speed is set again on each frame until the ground test fails.
    if (run->_input && run->_input->jump && run->_jumpTimeoutDelta <= 0.0f) {
      // Launch speed that peaks at JumpHeight, from v² = 2gh: 1.2 units at -15 gives sqrt(36) = 6
      // units/s. Gravity has to be negative, or the root has no real value.
      run->_verticalVelocity = std::sqrt(JumpHeight * -2.0f * Gravity);
      if (run->_hasAnimator) run->_animator->SetBool(run->_animIDJump, true);
    }
    if (run->_jumpTimeoutDelta >= 0.0f) run->_jumpTimeoutDelta -= dt;
  } else {
    // Refilled throughout the air time, so the wait for the next jump counts from the landing.
    run->_jumpTimeoutDelta = JumpTimeout;
    if (run->_fallTimeoutDelta >= 0.0f) {
      run->_fallTimeoutDelta -= dt;
    } else if (run->_hasAnimator) {
      run->_animator->SetBool(run->_animIDFreeFall, true);
    }
    // A press in the air is not kept for the landing.
    if (run->_input) run->_input->jump = false;
  }
  // The limit is positive, so a fall is never capped; it only stops gravity acting on a fast
  // upward speed.
  if (run->_verticalVelocity < run->_terminalVelocity) run->_verticalVelocity += Gravity * dt;
}

void ThirdPersonController::GroundedCheck() {
  eng::Vec3 p = transform().Position();
  // A negative offset raises the sphere: with -0.14 its centre is 0.14 above the position, and a
  // radius of 0.28 lets it reach 0.14 below.
  eng::Vec3 spherePosition{p.x, p.y - GroundedOffset, p.z};
  // Trigger volumes are ignored, so standing inside one does not count as ground.
  Grounded = eng::PhysicsSystem::Of(world()).CheckSphere(
      spherePosition, GroundedRadius, static_cast<uint32_t>(GroundLayers), eng::QueryTriggers::Ignore);
  if (run->_hasAnimator) run->_animator->SetBool(run->_animIDGrounded, Grounded);
}

void ThirdPersonController::Move() {
  if (!run->_controller || !run->_input) return;
  float dt = world().time().deltaTime();
  eng::Vec2 move = run->_input->move;
  bool hasMove = move.SqrLength() >= 1e-10f;

  float targetSpeed = run->_input->sprint ? SprintSpeed : MoveSpeed;
  if (!hasMove) targetSpeed = 0.0f;

  // Acceleration starts from the speed the capsule reports, not from the _speed requested last
  // frame.
  eng::Vec3 velocity = run->_controller->Velocity();
  float currentHorizontalSpeed = eng::Vec3{velocity.x, 0.0f, velocity.z}.Length();
  const float speedOffset = 0.1f;
  float inputMagnitude = run->_input->analogMovement ? move.Length() : 1.0f;
  // The clamp keeps a long frame from overshooting: at a rate of 10, a frame of 0.1 s or more goes
  // straight to the target.
  float blend = eng::math::Clamp01(dt * SpeedChangeRate);

  if (currentHorizontalSpeed < targetSpeed - speedOffset ||
      currentHorizontalSpeed > targetSpeed + speedOffset) {
    // Covers a share of the gap each frame: from 0 towards 2 at 60 frames per second the blend is
    // about 0.167 and the speed 0.333. A half-pressed analog stick aims for 1 instead.
    run->_speed = currentHorizontalSpeed + (targetSpeed * inputMagnitude - currentHorizontalSpeed) * blend;
    // Three decimals, halves to even (the default rounding mode).
    run->_speed = std::nearbyint(run->_speed * 1000.0f) / 1000.0f;
  } else {
    // Within 0.1 of the target the speed snaps to it, ending the approach that would otherwise
    // only creep closer.
    run->_speed = targetSpeed;
  }

  run->_animationBlend = run->_animationBlend + (targetSpeed - run->_animationBlend) * blend;
  // Cuts off the tail of the decay so the animator gets an exact zero at rest.
  if (run->_animationBlend < 0.01f) run->_animationBlend = 0.0f;

  // Normalised, so the stick's length affects the speed but not the heading.
  eng::Vec3 inputDirection = Direction({move.x, 0.0f, move.y});
  if (hasMove) {
    float cameraYaw = run->_mainCamera ? run->_mainCamera->transform().EulerAngles().y : 0.0f;
    // Yaw is measured from forward: stick fully right gives 90, and with the camera at 30 the
    // target is 120.
    run->_targetRotation = std::atan2(inputDirection.x, inputDirection.z) * eng::kRad2Deg + cameraYaw;
    float rotation = SmoothDampAngle(transform().EulerAngles().y, run->_targetRotation,
                                     run->_rotationVelocity, RotationSmoothTime, dt);
    transform().SetRotation(eng::Quat::Euler(0.0f, rotation, 0.0f));
  }

  // Uses the target yaw, not the smoothed one, so the character travels in the new direction while
  // its body is still turning. Without input the last yaw remains, and the slowing player keeps
  // its course.
  eng::Vec3 targetDirection = eng::Quat::Euler(0.0f, run->_targetRotation, 0.0f) * eng::Vec3::Forward();
  run->_controller->Move(Direction(targetDirection) * (run->_speed * dt) +
                         eng::Vec3{0.0f, run->_verticalVelocity, 0.0f} * dt);

  if (run->_hasAnimator) {
    run->_animator->SetFloat(run->_animIDSpeed, run->_animationBlend);
    run->_animator->SetFloat(run->_animIDMotionSpeed, inputMagnitude);
  }
}

void ThirdPersonController::CameraRotation() {
  // The threshold is compared with a squared length, so 0.01 means a look input of 0.1.
  if (run->_input && run->_input->look.SqrLength() >= _threshold && !LockCameraPosition) {
    // The look axes are per-frame deltas already, so no frame-time factor.
    run->targetYaw += run->_input->look.x * CameraRotationSpeed;
    run->targetPitch -= run->_input->look.y * CameraRotationSpeed;
  }
  // The limits span the whole float range, so only the wrap step has an effect on yaw.
  run->targetYaw =
      ClampAngle(run->targetYaw, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
  run->targetPitch = ClampAngle(run->targetPitch, BottomClamp, TopClamp);
  // Written every frame, even when locked or without input. The override is added after the clamp
  // and can take the pitch past TopClamp or BottomClamp.
  if (CameraTarget)
    CameraTarget->transform().SetRotation(
        eng::Quat::Euler(run->targetPitch + CameraAngleOverride, run->targetYaw, 0.0f));
}

float ThirdPersonController::ClampAngle(float lfAngle, float lfMin, float lfMax) {
  // 370 becomes 10, but 800 only becomes 440; exactly 360 is left alone.
  if (lfAngle < -360.0f) lfAngle += 360.0f;
  if (lfAngle > 360.0f) lfAngle -= 360.0f;
  return eng::math::Clamp(lfAngle, lfMin, lfMax);
}

float ThirdPersonController::CurrentClipWeight() const {
  // Only the current state raises events; during a cross-fade it carries the fade's weight.
  eng::Animator* animator = GetComponent<eng::Animator>();
  // Without an animator the weight counts as full, so the sounds still play.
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
  // The list is known not to be empty here; a single entry may still be null, which is checked
  // before playing.
  int index = world().random().Range(0, static_cast<int>(FootstepAudioClips.size()));
  const auto& clip = FootstepAudioClips[static_cast<size_t>(index)];
  if (!clip) return;
  // The point is the capsule's centre brought into world space, or the object's position without a
  // capsule.
  eng::Vec3 feet =
      run->_controller ? transform().TransformPoint(run->_controller->center) : transform().Position();
  eng::AudioSystem::Of(world()).PlayClipAtPoint(clip, feet, FootstepAudioVolume);
}

void ThirdPersonController::OnLand(float clipWeight) {
  if (clipWeight <= 0.5f || !LandingAudioClip) return;
  eng::Vec3 feet =
      run->_controller ? transform().TransformPoint(run->_controller->center) : transform().Position();
  // The landing shares the footstep volume; there is no separate setting.
  eng::AudioSystem::Of(world()).PlayClipAtPoint(LandingAudioClip, feet, FootstepAudioVolume);
}

void ThirdPersonController::Register() {
  using T = ThirdPersonController;
  // The casts on the last two operations pick the overloads without arguments, since the bare
  // names would be ambiguous.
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
