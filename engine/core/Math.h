// Math: the small vector, quaternion and colour types every module shares.
// Units are metres and seconds, y is up, angles in the API are degrees unless a name says
// radians. Euler angles apply z, then x, then y (roll, pitch, yaw), so a yaw of 90 turns +z
// (forward) into +x (right). Depends on: the standard library only.
#pragma once

#include <algorithm>
#include <cmath>

namespace eng {

// The standard trigonometric functions work in radians, so AngleAxis multiplies by kDeg2Rad on the
// way in and Angle by kRad2Deg on the way out.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float inX, float inY) : x(inX), y(inY) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  float SqrLength() const { return x * x + y * y; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  // Compares exactly, so results that differ only by rounding are unequal.
  constexpr bool operator==(const Vec3&) const = default;

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  Vec3 Normalized() const {
    float l = Length();
    // A vector no longer than 1e-6 gives zero instead of a division by almost nothing, so callers
    // must cope with a result of length 0 as well as 1.
    return l > 1e-6f ? *this / l : Vec3{};
  }
  static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    // Argument order sets the sign: Cross(Up, Forward) is Right, and swapping the two gives
    // -Right.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
  static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Unlike math::Lerp, t is not clamped: 1.5 lands half the distance beyond b.
  static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
  static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float l = d.Length();
    // Returning target itself prevents overshoot and lets callers test arrival with ==. The
    // tiny-length test keeps a zero length out of the division below even when maxDelta is
    // negative.
    if (l <= maxDelta || l < 1e-9f) return target;
    return current + d / l * maxDelta;
  }
  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// A rotation with vector part (x, y, z) and scalar part w. Rotating a vector assumes unit length;
// rounding in long chains of products erodes it, and Normalized() restores it.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat Identity() { return {}; }
  static Quat AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    // A quaternion holds half the angle: 90 degrees about up gives (0, 0.707, 0, 0.707).
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }
  // z, then x, then y.
  static Quat Euler(float xDeg, float yDeg, float zDeg) {
    // Products act from right to left, so the z factor stands last to be applied first.
    return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
  }
  static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }

  // a * b turns by b first, then by a; swapping the operands generally gives another rotation.
  constexpr Quat operator*(Quat b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    // Gives the same result as q * v * q^-1 for a unit q, using two cross products. Yaw 90 on (0,
    // 0, 1): t is (1.414, 0, 0), t * w is (1, 0, 0) and Cross(u, t) is (0, 0, -1), which sum with
    // v to (1, 0, 0).
    Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
  }
  constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
  Quat Inverse() const {
    // Dividing by the squared length makes this correct for non-unit quaternions too; at unit
    // length Conjugate() gives the same without dividing. All zeros yields identity.
    float n = x * x + y * y + z * z + w * w;
    return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : Identity();
  }
  Quat Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > 1e-9f ? Quat{x / n, y / n, z / n, w / n} : Identity();
  }
  static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Angle(Quat a, Quat b) {
    // q and -q are the same rotation, hence fabs. Rounding can push the dot product above 1, where
    // acos returns NaN, hence min. The dot is the cosine of half the angle: 0.707 gives 45,
    // doubled to 90.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
  }
  static Quat Slerp(Quat a, Quat b, float t);
  static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
  // Rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  // Euler angles in degrees, each in [0, 360), inverse of Euler().
  Vec3 EulerAngles() const;
};

// Defaults to opaque white. Lerp blends alpha as well and does not clamp t.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float inR, float inG, float inB, float inA = 1) : r(inR), g(inG), b(inB), a(inA) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color Lerp(Color p, Color q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
  }
};

namespace math {
// The upper bound is applied last, so hi wins if lo is greater.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// Wraps an angle in degrees into (-180, 180].
inline float DeltaAngle(float current, float target) {
  // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough. From
  // 350 to 10 the difference -340 becomes 20; exactly -180 becomes 180.
  float d = std::fmod(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}
inline bool Approximately(float a, float b) {
  // The tolerance is absolute (1e-6) for magnitudes up to 1 and relative above that: near 1000 it
  // is about 0.001.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
}  // namespace math

}  // namespace eng
