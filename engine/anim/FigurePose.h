// FigurePose: poses a primitive figure (children "Body", "Head", "LeftArm", "RightArm", optional
// "LeftLeg"/"RightLeg" and a "Weapons" child hanging from the right hand) from the Animator on
// the same object, so a player sees it walk and swing. Limbs swing about their local x axis
// relative to the rest pose captured at start, arms and legs about their top end (shoulder,
// hip; a limb is a primitive two units tall in its own scale); missing limbs are skipped. States named "Dance"
// and a number (the skin screen's "Dance0", "Dance1", ...) dance: one of three dances by the
// number. Depends on: core, anim/Animator.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace eng {

struct AnimatorStateInfo;

class FigurePose : public Component {
 public:
  float swingDegrees = 35;    // arm and leg swing either side of rest while walking
  float bobHeight = 0.05f;    // body lift at each step
  float attackDegrees = 110;  // right arm (and weapons) strike arc at the middle of an attack

  FigurePose() = default;
  // A copy takes the data fields; it finds its own limbs at its start.
  FigurePose(const FigurePose& other)
      : Component(other),
        swingDegrees(other.swingDegrees),
        bobHeight(other.bobHeight),
        attackDegrees(other.attackDegrees) {}

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  enum Limb { kBody, kHead, kLeftArm, kRightArm, kLeftLeg, kRightLeg, kWeapons, kLimbCount };

  struct Rest {
    Ref<Object> object;
    Vec3 localPosition;
    Quat localRotation;
    // From the limb's top end (shoulder, hip) to its centre, in the limb's own scaled frame:
    // arms and legs swing about their top end.
    Vec3 hang;
  };

  // Swing angles (degrees about local x) and body lift of one state.
  struct Pose {
    float leftArm = 0, rightArm = 0, leftLeg = 0, rightLeg = 0, lift = 0;
  };

  Pose PoseOf(const AnimatorStateInfo& state, bool moving) const;

  Rest limbs[kLimbCount];
};

}  // namespace eng
