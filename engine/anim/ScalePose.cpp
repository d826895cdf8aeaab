// ScalePose: the current state's scale factor on the rest scale. Depends on: anim/Animator.
#include "engine/anim/ScalePose.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"

namespace eng {

void ScalePose::OnStart() {
  run->restScale = transform().localScale;
}

void ScalePose::OnLateUpdate() {
  auto* animator = GetComponent<Animator>();
  if (!animator || !animator->controller) return;
  AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo();
  int index = animator->controller->FindState(info.name);
  if (index < 0) return;
  float t = info.normalizedTime;
  t = info.loop ? t - std::floor(t) : std::clamp(t, 0.0f, 1.0f);
  transform().localScale = run->restScale * animator->controller->states[index].ScaleAt(t);
}

}  // namespace eng
