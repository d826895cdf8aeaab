// Placeholder until the animator model lands.
#include "engine/anim/Animator.h"

namespace eng {
void Animator::OnEnable() {}
void Animator::OnDisable() {}
void RegisterAnimComponents() {}
}  // namespace eng
