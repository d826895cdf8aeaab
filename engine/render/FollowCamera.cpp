// FollowCamera: the camera rig and the system that moves it. See FollowCamera.h.
#include "engine/render/FollowCamera.h"

#include <cmath>

#include "engine/core/Registry.h"

namespace eng {

Vec3 FollowCamera::DesiredPosition(const Transform& targetTransform, Vec3 offset, float distance) {
  return targetTransform.Position() + targetTransform.Rotation() * (offset + Vec3{0, 0, -distance});
}

Object* FollowCamera::ResolveTarget() {
  if (target) return target.Get();
  if (targetTag.empty()) return nullptr;
  Object* tagged = world().FindWithTag(targetTag);
  if (!tagged) return nullptr;
  Object* found = targetPath.empty() ? tagged : tagged->Find(targetPath);
  // Kept so the lookup runs once per target, not every frame.
  if (found) target = Ref<Object>(found);
  return found;
}

void FollowCamera::Follow(float unscaledDelta) {
  Object* followed = ResolveTarget();
  if (!followed) return;
  const Transform& t = followed->transform();
  Vec3 desired = DesiredPosition(t, shoulderOffset, cameraDistance);
  Vec3 position = desired;
  if (damping > 0 && unscaledDelta > 0) {
    float k = 1.0f - std::exp(-unscaledDelta / damping);
    position = Vec3::Lerp(transform().Position(), desired, k);
  }
  transform().SetPosition(position);
  transform().SetRotation(t.Rotation());
}

void FollowCamera::OnEnable() {
  if (auto* system = world().GetSystem<FollowCameraSystem>()) {
    system->Add(this);
  } else {
    // Worlds built by the engine may not carry the system yet; it is added between frames,
    // never while the World walks its system list, and then collects the rigs enabled so far.
    World* w = &world();
    w->Post([w] {
      if (w->GetSystem<FollowCameraSystem>()) return;
      auto* system = w->AddSystem<FollowCameraSystem>(*w);
      for (FollowCamera* rig : w->FindObjectsOfType<FollowCamera>())
        if (rig->IsActiveAndEnabled()) system->Add(rig);
    });
  }
  Follow(0);
}

void FollowCamera::OnDisable() {
  if (auto* system = world().GetSystem<FollowCameraSystem>()) system->Remove(this);
}

void FollowCameraSystem::Add(FollowCamera* rig) {
  Ref<FollowCamera> ref(rig);
  for (const auto& r : rigs)
    if (r == ref) return;
  rigs.push_back(ref);
}

void FollowCameraSystem::Remove(FollowCamera* rig) {
  Ref<FollowCamera> ref(rig);
  std::erase_if(rigs, [&](const Ref<FollowCamera>& r) { return r == ref; });
}

void FollowCameraSystem::LateUpdate(float unscaledDelta) {
  std::erase_if(rigs, [](const Ref<FollowCamera>& r) { return !r; });
  for (const auto& rig : rigs)
    if (rig && rig->IsActiveAndEnabled()) rig->Follow(unscaledDelta);
}

void FollowCamera::Register() {
  Registry::Global()
      .Add<FollowCamera>("FollowCamera")
      .Field("target", &FollowCamera::target)
      .Field("targetTag", &FollowCamera::targetTag)
      .Field("targetPath", &FollowCamera::targetPath)
      .Field("cameraDistance", &FollowCamera::cameraDistance)
      .Field("shoulderOffset", &FollowCamera::shoulderOffset)
      .Field("damping", &FollowCamera::damping);
}

}  // namespace eng
