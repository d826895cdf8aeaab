// FigurePose: poses a primitive figure (children "Body", "Head", "LeftArm", "RightArm", optional
// "LeftLeg"/"RightLeg" and a "Weapons" child hanging from the right hand) from the Animator on
// the same object, so a player sees it walk and swing. Limbs swing about their local x axis
// relative to the rest pose captured when they are bound, arms and legs about their top end
// (shoulder, hip; a limb is a primitive two units tall in its own scale); missing limbs are
// skipped. States named "Dance" and a number (the skin screen's "Dance0", "Dance1", ...) dance:
// one of three dances by the number. The animator's avatar, when it has one, says where the
// limbs are (another model under the same object); when the avatar changes, the old limbs go
// back to rest and the new ones are bound. Depends on: core, anim/Animator, anim/Avatar.
#pragma once

#include <memory>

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

  // A copy finds its own limbs at its start.
  struct Runtime {
    Rest limbs[kLimbCount];
    std::weak_ptr<const Avatar> avatar;  // the avatar the limbs were bound through
    bool bound = false;
  };

  Pose PoseOf(const AnimatorStateInfo& state, bool moving) const;
  // Puts the bound limbs back at rest, then finds the limbs through `avatar` (null: the
  // object's own children) and captures their rest pose.
  void Bind(const std::shared_ptr<const Avatar>& avatar);

  RunState<Runtime> run;
};

}  // namespace eng
