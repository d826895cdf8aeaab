// Camera: main-camera lookup and its matrices.
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/World.h"

namespace eng {

namespace {

// The World's view override; made on first use.
struct CameraView : WorldSystem {
  Ref<Camera> camera;
};

}  // namespace

void Camera::SetViewOverride(World& world, Camera* camera) {
  CameraView* view = world.GetSystem<CameraView>();
  // Clearing an override that was never set returns here, so no system is added just to hold null.
  if (!view && !camera) return;
  if (!view) view = world.AddSystem<CameraView>();
  view->camera = camera;
}

Camera* Camera::ViewOverride(const World& world) {
  const CameraView* view = world.GetSystem<CameraView>();
  return view ? view->camera.Get() : nullptr;
}

Camera* Camera::Main(const World& world) {
  // A disabled or inactive override is skipped but stays set, so it takes over again once enabled.
  if (Camera* camera = ViewOverride(world); camera && camera->IsActiveAndEnabled()) return camera;
  for (Object* o : world.AllObjects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy() || o->tag != kMainCameraTag) continue;
    // A tagged object without an enabled Camera doesn't end the search; a later one may still
    // match.
    if (Camera* camera = o->GetComponent<Camera>(); camera && camera->IsEnabled()) return camera;
  }
  return nullptr;
}

Mat4 Camera::ViewMatrix() const {
  return Mat4::View(transform().Position(), transform().Rotation());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  // Guard the data against values that would make a singular projection.
  float nearC = std::max(nearClip, 1e-4f);
  // Equal planes would make the depth range zero and divide by it; near 0.3 with far 0.1 gives far
  // 0.3003.
  float farC = std::max(farClip, nearC * 1.001f);
  float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  return Mat4::Perspective(fov, aspect > 0 ? aspect : 1, nearC, farC);
}

Vec3 Camera::WorldToScreenPoint(Vec3 worldPoint, Vec2 screenSize) const {
  float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1;
  Vec4 clip = (ProjectionMatrix(aspect) * ViewMatrix()) * Vec4{worldPoint.x, worldPoint.y, worldPoint.z, 1};
  // Dividing by a w near zero would blow up, and a negative w would mirror the point.
  if (clip.w <= 1e-6f) return {0, 0, clip.w};
  // Maps -1..1 to pixels: x/w of 0.5 on an 800-pixel width gives 0.75 * 800 = 600.
  return {(clip.x / clip.w * 0.5f + 0.5f) * screenSize.x, (clip.y / clip.w * 0.5f + 0.5f) * screenSize.y,
          clip.w};
}

}  // namespace eng
