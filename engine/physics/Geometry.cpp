// Exact overlap and ray tests for the primitive shapes; the closest-point routines follow the
// usual textbook constructions (segment-segment, point-triangle, point-box).
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::phys {
namespace {

// Often compared with squared lengths, where it stands for about 0.03 mm.
constexpr float kEpsilon = 1e-9f;

// Half extents of the world-aligned box around a rotated one. Absolute values make each local axis
// add its full reach: a unit half-size cube turned 45 degrees about Y reaches 0.707 + 0.707 =
// 1.414 along X.
btVector3 AbsExtents(const btMatrix3x3& basis, const btVector3& half) {
  btVector3 e;
  for (int i = 0; i < 3; ++i) {
    const btVector3& row = basis[i];
    e[i] = std::fabs(row.x()) * half.x() + std::fabs(row.y()) * half.y() + std::fabs(row.z()) * half.z();
  }
  return e;
}

// A point inside the box comes back unchanged, so its distance is 0. The half sizes must not be
// negative, or the clamp's limits would cross.
btVector3 ClosestInBox(const btVector3& p, const WorldShape& box) {
  btVector3 local = (p - box.center) * box.basis;  // row vector times matrix: basis^T * d
  for (int i = 0; i < 3; ++i) local[i] = std::clamp(local[i], -box.half[i], box.half[i]);
  return box.center + box.basis * local;
}

// Visits the triangles of a mesh near a sphere and stops looking once one touches it.
class SphereTriangleProbe : public btTriangleCallback {
 public:
  // The centre must be in the mesh's local space, the space in which Bullet hands over the
  // triangles.
  SphereTriangleProbe(const btVector3& inCenter, float inRadius)
      : center(inCenter), radiusSq(inRadius * inRadius) {}
  void processTriangle(btVector3* tri, int, int) override {
    // Bullet's callback has no way to end the walk, so the remaining triangles are turned away
    // here cheaply.
    if (hit) return;
    btVector3 q = ClosestOnTriangle(center, tri[0], tri[1], tri[2]);
    if ((q - center).length2() <= radiusSq) hit = true;
  }
  bool hit = false;

 private:
  btVector3 center;
  float radiusSq;
};

// First entry of a ray into a sphere, for an origin outside it.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t) {
  // `d` must have unit length, because the quadratic is solved without its leading factor. From 5
  // m away, straight at a sphere of radius 1: b = -5, cc = 24, disc = 1, so t = 4.
  btVector3 m = o - c;
  float b = m.dot(d);
  float cc = m.length2() - r * r;
  // Outside the sphere and heading away from it; without this test the clamp below would turn a
  // hit behind the origin into one at distance 0.
  if (cc > 0 && b > 0) return false;
  float disc = b * b - cc;
  if (disc < 0) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  return true;
}

}  // namespace

// The centre, basis and segment ends must already be in world space. `meshMin` and `meshMax` are
// local and matter only for a mesh.
void ComputeBounds(WorldShape& s, const btVector3& meshMin, const btVector3& meshMax) {
  switch (s.kind) {
    case ShapeKind::Sphere: {
      btVector3 r(s.radius, s.radius, s.radius);
      s.aabbMin = s.center - r;
      s.aabbMax = s.center + r;
      break;
    }
    case ShapeKind::Capsule: {
      btVector3 r(s.radius, s.radius, s.radius);
      // The caps are spheres around the two segment ends, so boxing the ends and growing that by
      // the radius is exact.
      btVector3 lo = s.segA, hi = s.segA;
      lo.setMin(s.segB);
      hi.setMax(s.segB);
      s.aabbMin = lo - r;
      s.aabbMax = hi + r;
      break;
    }
    case ShapeKind::Box: {
      btVector3 e = AbsExtents(s.basis, s.half);
      s.aabbMin = s.center - e;
      s.aabbMax = s.center + e;
      break;
    }
    case ShapeKind::Mesh: {
      // A mesh need not be centred on its origin, so the middle of its local box is turned and
      // moved separately from the half extents.
      btVector3 localCenter = (meshMin + meshMax) * 0.5f;
      btVector3 e = AbsExtents(s.basis, (meshMax - meshMin) * 0.5f);
      btVector3 c = s.center + s.basis * localCenter;
      s.aabbMin = c - e;
      s.aabbMax = c + e;
      break;
    }
    case ShapeKind::None:
      s.aabbMin = s.aabbMax = s.center;
      break;
  }
}

// A segment of almost no length returns `a`, which avoids dividing by zero; capsules as short as
// spheres come this way.
btVector3 ClosestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  btVector3 ab = b - a;
  float len2 = ab.length2();
  if (len2 < kEpsilon) return a;
  float t = std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Finds the closest pair as fractions `s` and `t` along the first and second segment, each kept
// within 0 to 1. The result is squared so that callers can compare it with a squared radius and
// need no root.
float SegmentSegmentDistanceSq(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                               const btVector3& q2) {
  btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  float s = 0, t = 0;
  if (a <= kEpsilon && e <= kEpsilon) return r.length2();
  if (a <= kEpsilon) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = d1.dot(r);
    if (e <= kEpsilon) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = d1.dot(d2);
      float denom = a * e - b * b;
      // Parallel segments have no single closest pair, so `s` starts at 0 and the end checks below
      // settle it. Take x from 0 to 2 at y = 0 against x from 5 to 7 at y = 1: t comes out as -2.5
      // and is set to 0, s becomes 1, and the result is 9 + 1 = 10.
      s = denom > kEpsilon ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // Once `t` is moved to an end of the second segment, the old `s` is no longer the closest,
      // so it is found again for that end.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

// Decides which part of the triangle faces `p`: a corner, an edge or the interior. The order
// counts, since each later test assumes the earlier regions are ruled out.
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  // d1 - d3 is the squared length of `ab`, so the quotient is how far along that edge the closest
  // point lies.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float sum = va + vb + vc;
  if (std::fabs(sum) < kEpsilon) return a;  // degenerate triangle
  float denom = 1.0f / sum;
  // The point projects inside the triangle; `vb` and `vc` over the sum are the weights of corners
  // `b` and `c`.
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Touching counts as overlap. For round shapes the radii are added, which reduces the test to a
// point against a centre or a segment.
bool SphereOverlaps(const btVector3& center, float radius, const WorldShape& s) {
  switch (s.kind) {
    case ShapeKind::Sphere: {
      float r = radius + s.radius;
      return (center - s.center).length2() <= r * r;
    }
    case ShapeKind::Capsule: {
      float r = radius + s.radius;
      return (center - ClosestOnSegment(center, s.segA, s.segB)).length2() <= r * r;
    }
    case ShapeKind::Box:
      return (center - ClosestInBox(center, s)).length2() <= radius * radius;
    case ShapeKind::Mesh: {
      if (!s.mesh) return false;
      // Only rotation and translation are undone. The scale is already in the mesh's vertices, so
      // the radius can be used as it is.
      btVector3 local = (center - s.center) * s.basis;
      btVector3 r(radius, radius, radius);
      SphereTriangleProbe probe(local, radius);
      // The box around the sphere limits the walk to nearby triangles. The test is against the
      // surface: a small sphere wholly within a closed mesh touches no triangle and gives No.
      s.mesh->processAllTriangles(&probe, local - r, local + r);
      return probe.hit;
    }
    case ShapeKind::None:
      break;
  }
  return false;
}

Overlap TestOverlap(const WorldShape& a, const WorldShape& b) {
  // Ordering the pair halves the cases. The None and Sphere checks look at `a` alone, which needs
  // those kinds to come first in the enum. Equal kinds are not swapped, so this recurses at most
  // once.
  if (a.kind > b.kind) return TestOverlap(b, a);
  if (a.kind == ShapeKind::None) return Overlap::No;
  if (a.kind == ShapeKind::Sphere) return SphereOverlaps(a.center, a.radius, b) ? Overlap::Yes : Overlap::No;
  if (a.kind == ShapeKind::Capsule && b.kind == ShapeKind::Capsule) {
    float r = a.radius + b.radius;
    return SegmentSegmentDistanceSq(a.segA, a.segB, b.segA, b.segB) <= r * r ? Overlap::Yes : Overlap::No;
  }
  // Pairs such as capsule and box are not settled here. Unknown is not a miss and must not be
  // treated as one.
  return Overlap::Unknown;
}

// `invDir` holds the reciprocals of the direction, infinite where a component is 0. The ray's
// range is cut down slab by slab. It starts at 0, so bounds behind the origin miss and an origin
// inside them passes.
bool RayHitsBounds(const WorldShape& s, const btVector3& origin, const btVector3& invDir, float maxDistance) {
  float tmin = 0, tmax = maxDistance;
  for (int i = 0; i < 3; ++i) {
    // For a zero component, an origin between the planes gives -infinity and +infinity and cuts
    // nothing; one outside gives the same infinity twice, which empties the range.
    float t1 = (s.aabbMin[i] - origin[i]) * invDir[i];
    float t2 = (s.aabbMax[i] - origin[i]) * invDir[i];
    if (std::isnan(t1) || std::isnan(t2)) {
      // Parallel to this slab and on its boundary plane: inside when the origin is.
      if (origin[i] < s.aabbMin[i] || origin[i] > s.aabbMax[i]) return false;
      continue;
    }
    tmin = std::max(tmin, std::min(t1, t2));
    tmax = std::min(tmax, std::max(t1, t2));
    if (tmin > tmax) return false;
  }
  return true;
}

// `dir` must have unit length so that `outDistance` is a true distance. Both outputs are written
// only with Yes. A ray that starts inside a shape does not hit it.
Overlap RayHit(const WorldShape& s, const btVector3& origin, const btVector3& dir, float maxDistance,
               float& outDistance, btVector3& outNormal) {
  switch (s.kind) {
    case ShapeKind::Sphere: {
      if ((origin - s.center).length2() < s.radius * s.radius) return Overlap::No;
      float t;
      if (!RaySphere(origin, dir, s.center, s.radius, t) || t > maxDistance) return Overlap::No;
      outDistance = t;
      outNormal = (origin + dir * t - s.center).normalized();
      return Overlap::Yes;
    }
    case ShapeKind::Box: {
      // In the box's own axes the faces become plain slabs. Rotation keeps lengths, so distances
      // found here hold in world space.
      btVector3 o = (origin - s.center) * s.basis;
      btVector3 d = dir * s.basis;
      bool inside = true;
      for (int i = 0; i < 3; ++i) inside = inside && std::fabs(o[i]) <= s.half[i];
      if (inside) return Overlap::No;
      float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
      int axis = -1;
      float sign = 1;
      for (int i = 0; i < 3; ++i) {
        // A ray along the slab never crosses its planes: it misses if it starts outside them, and
        // otherwise this axis sets no limit.
        if (std::fabs(d[i]) < kEpsilon) {
          if (std::fabs(o[i]) > s.half[i]) return Overlap::No;
          continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-s.half[i] - o[i]) * inv, t2 = (s.half[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        float faceSign = d[i] > 0 ? -1.0f : 1.0f;  // the entered face looks back along the ray
        // The ray is inside once it has entered all slabs, so the last entry gives the distance
        // and face. With half sizes 1, origin (-3, -2, 0) and direction (0.8, 0.6, 0), X is
        // entered at 2.5 and Y at about 1.67: the hit is at 2.5 on the -X face.
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
          sign = faceSign;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return Overlap::No;
      }
      if (axis < 0 || tmin < 0 || tmin > maxDistance) return Overlap::No;
      btVector3 n(0, 0, 0);
      n[axis] = sign;
      outDistance = tmin;
      outNormal = s.basis * n;
      return Overlap::Yes;
    }
    case ShapeKind::Capsule: {
      float r2 = s.radius * s.radius;
      if ((origin - ClosestOnSegment(origin, s.segA, s.segB)).length2() < r2) return Overlap::No;
      float best = std::numeric_limits<float>::infinity();
      btVector3 bestNormal(0, 1, 0);
      btVector3 axis = s.segB - s.segA;
      float len2 = axis.length2();
      if (len2 > kEpsilon) {
        btVector3 m = origin - s.segA;
        // Dropping the parts along the axis turns the side into a circle met by a flat ray.
        // `dPerp` is shorter than 1 for a slanted ray, so this quadratic keeps its leading factor
        // `qa`.
        btVector3 dPerp = dir - axis * (dir.dot(axis) / len2);
        btVector3 mPerp = m - axis * (m.dot(axis) / len2);
        float qa = dPerp.length2(), qb = mPerp.dot(dPerp), qc = mPerp.length2() - r2;
        float disc = qb * qb - qa * qc;
        // A ray along the axis can only enter through a cap, and `qa` near 0 would spoil the
        // division.
        if (qa > kEpsilon && disc >= 0) {
          float t = (-qb - std::sqrt(disc)) / qa;
          float along = (m + dir * t).dot(axis) / len2;
          // The quadratic describes an endless cylinder; entries beyond the segment's ends are
          // left to the caps.
          if (t >= 0 && along >= 0 && along <= 1) {
            best = t;
            bestNormal = (mPerp + dPerp * t) / s.radius;
          }
        }
      }
      // Whole spheres serve as caps, since the nearest entry wins. For ends at y = -0.5 and 0.5
      // with radius 0.5, a ray from (-3, 0, 0) along X meets the side at 2.5 and the spheres at 3,
      // so the side's normal is kept.
      for (const btVector3* cap : {&s.segA, &s.segB}) {
        float t;
        if (RaySphere(origin, dir, *cap, s.radius, t) && t < best) {
          best = t;
          bestNormal = (origin + dir * t - *cap) / s.radius;
        }
      }
      if (best > maxDistance) return Overlap::No;
      outDistance = best;
      outNormal = bestNormal.normalized();
      return Overlap::Yes;
    }
    case ShapeKind::Mesh:
      // No triangle is tested here; as in TestOverlap, Unknown leaves the answer open.
      return Overlap::Unknown;
    case ShapeKind::None:
      break;
  }
  return Overlap::No;
}

}  // namespace eng::phys
