// Camera: where the 3D world is seen from. The main camera is the Camera on the active object
// tagged "MainCamera" (the follow rig in scene data moves that object), unless a view override
// (a timeline's camera track) names another camera for a while; it looks along its object's
// +z with its +y up. The renderer clears to clearColor before drawing the world.
// Depends on: core (Object, Math), render/Mat4.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Mat4.h"

namespace eng {

class World;

class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;   // metres
  float farClip = 1000;    // metres
  Color clearColor{0.53f, 0.72f, 0.9f, 1};

  // The view override when it is set and enabled on an active object; otherwise the enabled
  // Camera on the first active object tagged MainCamera; nullptr when none.
  static Camera* Main(const World& world);
  // Makes `camera` the one the world is seen through until it is cleared (null) or replaced.
  static void SetViewOverride(World& world, Camera* camera);
  static Camera* ViewOverride(const World& world);

  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  // A world point on a screen of `screenSize` pixels: x, y from the bottom-left corner, z the
  // distance in front of the camera (negative behind it, where x and y mean nothing).
  Vec3 WorldToScreenPoint(Vec3 worldPoint, Vec2 screenSize) const;
};

}  // namespace eng
