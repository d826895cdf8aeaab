// FigurePose: poses a primitive figure (children "Body", "Head", "LeftArm", "RightArm", optional
// "LeftLeg"/"RightLeg" and a "Weapons" child hanging from the right hand) from the Animator on
// the same object, so a player sees it walk and swing. Limbs swing about their local x axis
// relative to the rest pose captured at start; missing limbs are skipped. Depends on: core,
// anim/Animator.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/RunState.h"

namespace eng {

struct AnimatorStateInfo;

class FigurePose : public Component {
 public:
  float swingDegrees = 35;    // arm and leg swing either side of rest while walking
  float bobHeight = 0.05f;    // body lift at each step
  float attackDegrees = 110;  // right arm (and weapons) strike arc at the middle of an attack

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  enum Limb { kBody, kHead, kLeftArm, kRightArm, kLeftLeg, kRightLeg, kWeapons, kLimbCount };

  struct Rest {
    Ref<Object> object;
    Vec3 localPosition;
    Quat localRotation;
  };

  // Swing angles (degrees about local x) and body lift of one state.
  struct Pose {
    float leftArm = 0, rightArm = 0, leftLeg = 0, rightLeg = 0, lift = 0;
  };

  Pose PoseOf(const AnimatorStateInfo& state, bool moving) const;

  // The limbs found at the start; a copy (Instantiate) finds its own at its start.
  struct Runtime {
    Rest limbs[kLimbCount];
  };
  RunState<Runtime> run;
};

}  // namespace eng
