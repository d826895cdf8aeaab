// FigurePose: walk swing, body bob, attack strike, carry and knock-out for primitive figures,
// read from the Animator's current state (and the state fading out, so cross-fades ease
// instead of snapping), and the skin screen's dances. Depends on: core, anim/Animator,
// anim/Avatar.
#include "engine/anim/FigurePose.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/World.h"

namespace eng {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kMovingSpeed = 0.1f;  // the controllers' Idle/Walk threshold
constexpr float kCarryBlendSeconds = 0.2f;
// A figure on its back rests on its body and arms, not its middle line.
constexpr float kLyingLift = 0.22f;

// Moves `value` towards `target` at a rate that covers the whole way in `seconds`.
float Approach(float value, float target, float seconds, float dt) {
  if (seconds <= 0) return target;
  float step = dt / seconds;
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

bool IsMoveState(const AnimatorStateInfo& state) {
  return state.IsName("Walk") || state.IsName("Run");
}

// "Dance" followed by a number picks one of the dances; the number is the skin's index, so
// neighbouring skins dance differently. -1 for any other state.
int DanceOf(const AnimatorStateInfo& state) {
  constexpr std::string_view kPrefix = "Dance";
  std::string_view name = state.name;
  if (name.substr(0, kPrefix.size()) != kPrefix) return -1;
  int number = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return 0;
    number = (number * 10 + (c - '0')) % 1000;
  }
  return number % 3;
}

}  // namespace

void FigurePose::OnStart() {
  auto* animator = GetComponent<Animator>();
  Bind(animator ? animator->avatar : nullptr);
}

void FigurePose::Bind(const std::shared_ptr<const Avatar>& avatar) {
  for (Rest& rest : run->limbs)
    if (Object* o = rest.object.Get()) {
      o->transform().localPosition = rest.localPosition;
      o->transform().localRotation = rest.localRotation;
    }
  for (int i = 0; i < kLimbCount; ++i) {
    Object* found = nullptr;
    if (avatar) {
      found = object().Find(avatar->PathOf(kLimbNames[i]));
    } else {
      for (Object* child : object().Children())
        if (child->name == kLimbNames[i]) {
          found = child;
          break;
        }
    }
    Rest& rest = run->limbs[i];
    rest = Rest{};
    if (!found) continue;
    const Transform& t = found->transform();
    rest = Rest{Ref<Object>(found), t.localPosition, t.localRotation,
                t.localPosition + t.localRotation * Vec3{0, t.localScale.y, 0}};
  }
  // The weapons hang from the right hand, so they turn about the right shoulder (the models
  // stand at the object's origin, so the shoulder reads the same in the weapons' parent).
  run->limbs[kWeapons].pivot = run->limbs[kRightArm].object ? run->limbs[kRightArm].pivot
                                                            : run->limbs[kWeapons].localPosition;
  run->avatar = avatar;
  run->bound = true;
}

FigurePose::Pose FigurePose::PoseOf(const AnimatorStateInfo& state, bool moving) const {
  Pose pose;
  if (int dance = DanceOf(state); dance >= 0) {
    // Negative angles lift an arm forward and up. Two beats per state cycle.
    const float beat = std::sin(2 * kTwoPi * state.normalizedTime);
    switch (dance) {
      case 0:  // both arms up, waving in turn
        pose.leftArm = -150 + 25 * beat;
        pose.rightArm = -150 - 25 * beat;
        pose.lift = 2 * bobHeight * std::fabs(beat);
        break;
      case 1:  // marching on the spot, fists pumping
        pose.leftArm = -70 - 50 * beat;
        pose.rightArm = -70 + 50 * beat;
        pose.leftLeg = 30 * beat;
        pose.rightLeg = -30 * beat;
        pose.lift = bobHeight * std::fabs(beat);
        break;
      default:  // hops with both arms swinging up together
        pose.leftArm = pose.rightArm = -90 - 60 * beat;
        pose.lift = 4 * bobHeight * std::fabs(beat);
        break;
    }
    return pose;
  }
  if (state.IsName("Attack")) {
    // Forward and down through the arc at mid-state and back by its end, so leaving the state
    // lands on rest; the other limbs keep walking if the figure moves while it strikes.
    pose.rightArm = attackDegrees * std::sin(0.5f * kTwoPi * std::clamp(state.normalizedTime, 0.0f, 1.0f));
    if (!moving) return pose;
    Pose walk = PoseOf(AnimatorStateInfo{.name = "Walk", .normalizedTime = state.normalizedTime}, true);
    walk.rightArm = pose.rightArm;
    return walk;
  }
  if (!moving) return pose;
  float phase = std::sin(kTwoPi * state.normalizedTime);
  pose.leftArm = swingDegrees * phase;
  pose.rightArm = -pose.leftArm;
  pose.leftLeg = -pose.leftArm;  // each leg swings against the arm on its side
  pose.rightLeg = pose.leftArm;
  pose.lift = bobHeight * std::fabs(phase);  // highest as each foot passes under the body
  return pose;
}

void FigurePose::OnLateUpdate() {
  auto* animator = GetComponent<Animator>();
  if (!animator) return;
  // The avatar was swapped (another character became current): pose the new model.
  if (!run->bound || run->avatar.lock() != animator->avatar) Bind(animator->avatar);
  if (!animator->controller) return;
  AnimatorStateInfo current = animator->GetCurrentAnimatorStateInfo();
  if (current.name.empty()) return;
  Runtime& r = *run;
  const float dt = world().time().deltaTime();

  // A figure whose animator is off lies limp: it keeps no walk or strike.
  const bool knockedOut = fallWhenAnimatorOff && !animator->IsEnabled();
  r.down = Approach(r.down, knockedOut ? 1.0f : 0.0f, knockedOut ? fallSeconds : riseSeconds, dt);
  Pose pose;
  if (!knockedOut) {
    float speed = animator->HasParameter("Speed") ? animator->GetFloat("Speed") : 0.0f;
    pose = PoseOf(current, IsMoveState(current) || speed > kMovingSpeed);
    if (animator->IsInTransition()) {
      // The state fading out moves by its own name only: Speed already describes the new state.
      AnimatorStateInfo previous = animator->GetPreviousAnimatorStateInfo();
      Pose from = PoseOf(previous, IsMoveState(previous));
      float w = std::clamp(animator->GetTransitionWeight(), 0.0f, 1.0f);
      auto mix = [w](float a, float b) { return a + (b - a) * w; };
      pose = {mix(from.leftArm, pose.leftArm), mix(from.rightArm, pose.rightArm),
              mix(from.leftLeg, pose.leftLeg), mix(from.rightLeg, pose.rightLeg), mix(from.lift, pose.lift)};
    }
    const bool carrying = current.IsName("Carry") ||
                          (!carryParameter.empty() && animator->HasParameter(carryParameter) &&
                           animator->GetBool(carryParameter));
    r.carry = Approach(r.carry, carrying ? 1.0f : 0.0f, kCarryBlendSeconds, dt);
    // Raised forwards over the head; a strike still shows on the right arm.
    pose.leftArm += (-carryDegrees - pose.leftArm) * r.carry;
    if (!current.IsName("Attack")) pose.rightArm += (-carryDegrees - pose.rightArm) * r.carry;
  }

  // Onto its back about the feet, resting on the ground rather than through it.
  const Quat tilt = Quat::AngleAxis(-90 * r.down, Vec3::Right());
  const Vec3 rise = Vec3::Up() * (kLyingLift * r.down);
  // A limb's swing about its own x axis at rest, whatever its rest rotation.
  auto swingOf = [&](int limb, float degrees) {
    const Quat& rest = r.limbs[limb].localRotation;
    return rest * Quat::AngleAxis(degrees, Vec3::Right()) * rest.Inverse();
  };
  auto place = [&](int limb, const Quat& swing, Vec3 lift) {
    const Rest& rest = r.limbs[limb];
    Object* o = rest.object.Get();
    if (!o) return;
    Vec3 position = rest.pivot + swing * (rest.localPosition - rest.pivot) + lift;
    o->transform().localPosition = tilt * position + rise;
    o->transform().localRotation = tilt * (swing * rest.localRotation);
  };
  const Quat rightArm = swingOf(kRightArm, pose.rightArm);
  place(kLeftArm, swingOf(kLeftArm, pose.leftArm), {});
  place(kRightArm, rightArm, {});
  place(kWeapons, rightArm, {});  // held in the right hand
  place(kLeftLeg, swingOf(kLeftLeg, pose.leftLeg), {});
  place(kRightLeg, swingOf(kRightLeg, pose.rightLeg), {});
  place(kBody, Quat(), Vec3::Up() * pose.lift);
  place(kHead, Quat(), Vec3::Up() * pose.lift);  // the head sits on the body
}

}  // namespace eng
