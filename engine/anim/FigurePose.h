// FigurePose: poses a primitive figure (children "Body", "Head", "LeftArm", "RightArm", optional
// "LeftLeg"/"RightLeg" and a "Weapons" child hanging from the right hand) from the Animator on
// the same object, so a player sees it walk, strike, carry, fall and dance. Arms and legs turn
// about their local x axis at their top end (shoulder, hip; a limb is a primitive two units tall
// in its own scale), relative to the rest pose captured when they are bound; the weapons move
// with the right hand. Missing limbs are skipped. The animator's avatar, when it has one, says
// where the limbs are (another model under the same object, standing at its origin); when the
// avatar changes, the old limbs go back to rest and the new ones are bound.
//   - walking: arms and legs swing, the body bobs;
//   - "Attack": the right arm and weapons strike;
//   - states named "Dance" and a number (the skin screen's "Dance0", "Dance1", ...): one of
//     three dances by the number;
//   - carrying (the bool `carryParameter` set, or a state named "Carry"): both arms held up;
//   - knocked out (the Animator switched off, as the enemies do while they lie limp): the
//     whole figure tips onto its back over `fallSeconds` and stands up again over
//     `riseSeconds` once the Animator is back on.
// Blends between poses run on scaled time, so a paused world holds the pose. Depends on: core,
// anim/Animator, anim/Avatar.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/RunState.h"

namespace eng {

struct AnimatorStateInfo;
struct Avatar;

class FigurePose : public Component {
 public:
  // The limbs by name, in pose order; avatars map these names.
  static constexpr const char* kLimbNames[] = {"Body",    "Head",     "LeftArm", "RightArm",
                                               "LeftLeg", "RightLeg", "Weapons"};

  float swingDegrees = 35;    // arm and leg swing either side of rest while walking
  float bobHeight = 0.05f;    // body lift at each step
  float attackDegrees = 110;  // right arm (and weapons) strike arc at the middle of an attack
  std::string carryParameter = "isPicked";
  float carryDegrees = 165;  // both arms raised to hold a load on the head
  // Off for figures whose animator is switched off for other reasons (hidden in a pool).
  bool fallWhenAnimatorOff = true;
  float fallSeconds = 0.35f;
  float riseSeconds = 0.3f;

  void OnStart() override;
  void OnLateUpdate() override;

  // 0 standing .. 1 lying flat, as last posed.
  float Down() const { return run->down; }

 private:
  enum Limb { kBody, kHead, kLeftArm, kRightArm, kLeftLeg, kRightLeg, kWeapons, kLimbCount };

  struct Rest {
    Ref<Object> object;
    Vec3 localPosition;
    Quat localRotation;
    Vec3 pivot;  // the top end in the parent's space: shoulders and hips turn about it
  };

  // Swing angles (degrees about local x) and body lift of one state.
  struct Pose {
    float leftArm = 0, rightArm = 0, leftLeg = 0, rightLeg = 0, lift = 0;
  };

  // A copy finds its own limbs at its start.
  struct Runtime {
    Rest limbs[kLimbCount];
    std::weak_ptr<const Avatar> avatar;  // the avatar the limbs were bound through
    bool bound = false;
    float down = 0;   // knocked-out blend
    float carry = 0;  // arms-up blend
  };

  Pose PoseOf(const AnimatorStateInfo& state, bool moving) const;
  // Puts the bound limbs back at rest, then finds the limbs through `avatar` (null: the
  // object's own children) and captures their rest pose.
  void Bind(const std::shared_ptr<const Avatar>& avatar);

  RunState<Runtime> run;
};

}  // namespace eng
