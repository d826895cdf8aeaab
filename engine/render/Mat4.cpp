// Mat4 construction and products.
#include "engine/render/Mat4.h"

#include <cmath>

#include "engine/core/Object.h"

namespace eng {

// Builds column-major matrices and combines them. Each builder starts from the default identity
// and writes just the entries that differ, so the bottom row stays 0, 0, 0, 1 except in
// Perspective. In a product the right operand acts first, an order that WorldMatrix depends on
// when it chains parents.
Mat4 Mat4::Translation(Vec3 t) {
  Mat4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

// Expects a unit quaternion and does not check; Trs and View normalize theirs before calling.
Mat4 Mat4::Rotation(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Mat4 r;
  r.m[0] = 1 - 2 * (y * y + z * z);
  r.m[1] = 2 * (x * y + z * w);
  r.m[2] = 2 * (x * z - y * w);
  r.m[4] = 2 * (x * y - z * w);
  r.m[5] = 1 - 2 * (x * x + z * z);
  r.m[6] = 2 * (y * z + x * w);
  r.m[8] = 2 * (x * z + y * w);
  r.m[9] = 2 * (y * z - x * w);
  r.m[10] = 1 - 2 * (x * x + y * y);
  return r;
}

Mat4 Mat4::Scale(Vec3 s) {
  Mat4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

Mat4 Mat4::Trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 r = Rotation(q.Normalized());
  // Scaling whole columns equals multiplying by Scale on the right, so scale acts before rotation.
  for (int i = 0; i < 3; ++i) {
    r.m[i] *= s.x;
    r.m[4 + i] *= s.y;
    r.m[8 + i] *= s.z;
  }
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
  float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
  Mat4 r;
  r.m[0] = f / aspect;
  r.m[5] = f;
  // With near 1 and far 3 this is 2 and m[14] is -3: z = 1 gives (2 - 3) / 1 = -1, z = 3 gives (6
  // - 3) / 3 = 1. Near and far must differ.
  r.m[10] = (farClip + nearClip) / (farClip - nearClip);
  r.m[11] = 1;  // clip w = view z: the eye looks along +z
  r.m[14] = -2 * farClip * nearClip / (farClip - nearClip);
  r.m[15] = 0;
  return r;
}

Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float nearClip, float farClip) {
  Mat4 r;
  r.m[0] = 2 / (right - left);
  r.m[5] = 2 / (top - bottom);
  r.m[10] = 2 / (farClip - nearClip);
  // Shifts the box's center to 0: for left 0 and right 10, x = 10 maps to 0.2 * 10 - 1 = 1.
  r.m[12] = -(right + left) / (right - left);
  r.m[13] = -(top + bottom) / (top - bottom);
  r.m[14] = -(farClip + nearClip) / (farClip - nearClip);
  return r;
}

Mat4 Mat4::View(Vec3 eye, Quat rotation) {
  // Inverse of a rigid transform: transpose the rotation, rotate the negated translation.
  Mat4 r = Rotation(rotation.Normalized().Conjugate());
  // r holds no translation yet, so this only rotates. An unrotated eye at z = -5 gives t.z = 5,
  // placing the world origin 5 ahead.
  Vec3 t = r.MultiplyPoint(-eye);
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
          m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
          m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

float Mat4::MaxScale() const {
  // Comparing squared lengths leaves a single square root to take.
  return std::sqrt(std::max({Column(0).SqrLength(), Column(1).SqrLength(), Column(2).SqrLength()}));
}

// Recurses up to the root on each call and caches nothing, so the cost grows with the depth of the
// hierarchy.
Mat4 WorldMatrix(const Transform& transform) {
  Mat4 local = Mat4::Trs(transform.localPosition, transform.localRotation, transform.localScale);
  const Transform* parent = transform.Parent();
  return parent ? WorldMatrix(*parent) * local : local;
}

}  // namespace eng
