// AnimationSystem: the controller and avatar loaders and the per-frame update of registered
// animators. Depends on: anim (Animator, Avatar, ControllerFile), core (World), assets/Assets.
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Avatar.h"
#include "engine/anim/ControllerFile.h"
#include "engine/assets/Assets.h"

namespace eng {

AnimationSystem::AnimationSystem(World& inWorld) : world(inWorld) {
  Assets::Of(world).RegisterLoader<AnimatorController>(
      [](Assets& assets, const std::string& name, std::string& error) {
        return LoadAnimatorController(assets, name, error);
      });
  Assets::Of(world).RegisterLoader<Avatar>([](Assets& assets, const std::string& name, std::string& error) {
    return LoadAvatar(assets, name, error);
  });
}

void AnimationSystem::Update(float deltaTime) {
  // Animators enabled by an event during this pass start moving next frame.
  const size_t n = animators.size();
  for (size_t i = 0; i < n; ++i) {
    Animator* a = animators[i].Get();
    if (a && a->IsActiveAndEnabled()) a->Update(deltaTime);
  }
  std::erase_if(animators, [](const Ref<Animator>& r) { return !r; });
}

void AnimationSystem::Register(Animator& animator) {
  Ref<Animator> ref(&animator);
  if (std::find(animators.begin(), animators.end(), ref) == animators.end()) animators.push_back(ref);
}

void AnimationSystem::Unregister(Animator& animator) {
  Ref<Animator> ref(&animator);
  for (auto& r : animators)
    if (r == ref) r.Reset();
}

size_t AnimationSystem::RegisteredCount() const {
  return static_cast<size_t>(std::count_if(animators.begin(), animators.end(),
                                           [](const Ref<Animator>& r) { return static_cast<bool>(r); }));
}

}  // namespace eng
