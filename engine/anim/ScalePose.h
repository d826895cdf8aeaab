// ScalePose: grows and shrinks an object through its animator's states, by the scale keys of
// the current state (a popup that pops in when its state plays from the start). The object's
// own scale at start is the rest scale the factor multiplies; a state without keys leaves it
// at rest. Like FigurePose it acts after late update, so the frame's state changes show at
// once. Depends on: core, anim/Animator.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {

class ScalePose : public Component {
 public:
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  struct Runtime {
    Vec3 restScale = Vec3::One();
  };
  RunState<Runtime> run;
};

}  // namespace eng
