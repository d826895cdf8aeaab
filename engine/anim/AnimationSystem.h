// AnimationSystem: the World's animation phase. It loads animator controllers and avatars as assets
// (assets/animators/<name>.json, assets/avatars/<name>.json) and, each frame after the routines, updates
// every enabled Animator on an active object by the frame's scaled delta, in the order they were enabled.
// Animators register themselves on enable and leave on disable, so a disabled animator (or
// one on an inactive object) does not advance. Depends on: core (World), anim/Animator.h,
// assets/Assets.
#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace eng {

class AnimationSystem : public WorldSystem {
 public:
  explicit AnimationSystem(World& world);

  void Update(float deltaTime) override;

  // Called by Animator::OnEnable / OnDisable.
  void Register(Animator& animator);
  void Unregister(Animator& animator);
  // Animators that the next Update will advance (tests, debugging).
  size_t RegisteredCount() const;

 private:
  World& world;
  // Unregister only clears an entry, so an event that disables an animator mid-update does
  // not move the list under the loop; cleared and dead entries are dropped after it.
  std::vector<Ref<Animator>> animators;
};

}  // namespace eng
