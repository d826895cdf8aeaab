// Mat4: the renderer's 4x4 matrix, column-major as GL takes it. The world is left-handed
// (x right, y up, +z forward), the same handedness as GL's clip space, so a view matrix is
// the plain inverse of the camera's rigid transform and projections need no z flip.
// Depends on: core/Math.h (Vec3, Quat).
#pragma once

#include "engine/core/Math.h"

namespace eng {

class Transform;

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[column * 4 + row]

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(Vec3 t);
  static Mat4 Rotation(Quat q);
  static Mat4 Scale(Vec3 s);
  // Translation * Rotation * Scale.
  static Mat4 Trs(Vec3 t, Quat r, Vec3 s);
  // Vertical field of view in degrees; depth maps near..far to clip -1..1.
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearClip, float farClip);
  // World to the space of an eye at `eye` turned by `rotation` (its +z is the view direction).
  static Mat4 View(Vec3 eye, Quat rotation);

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(Vec4 v) const;
  Vec3 MultiplyPoint(Vec3 p) const;  // w = 1, no divide (affine matrices)
  // The longest of the three basis columns: how much the matrix scales a bounding sphere.
  float MaxScale() const;
  Vec3 Column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }
};

// The object's full world matrix, composing each parent's local TRS (exact under non-uniform
// parent scale, which LossyScale is not).
Mat4 WorldMatrix(const Transform& transform);

}  // namespace eng
