// Physics geometry (internal to engine/physics): colliders as world-space shapes, their
// bounding boxes, and exact overlap and ray tests for the primitive pairs that trigger
// volumes and scene queries meet most (spheres, capsules, boxes, flat ground). Pairs with no
// closed-form test here (box-box, capsule-box, anything against a triangle mesh) are left to
// Bullet's narrow phase by the caller. Depends on: Bullet's LinearMath and triangle mesh shape.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>

namespace eng::phys {

enum class ShapeKind : uint8_t { None, Sphere, Capsule, Box, Mesh };

// A collider placed in the world. A flat ground square (MeshCollider.plane) is a Box with a
// zero half height, so it gets the box tests.
struct WorldShape {
  ShapeKind kind = ShapeKind::None;
  btVector3 center{0, 0, 0};  // sphere and box centre, capsule mid-point, mesh origin
  btMatrix3x3 basis = btMatrix3x3::getIdentity();
  btVector3 half{0, 0, 0};  // box half extents along the basis axes
  btVector3 segA{0, 0, 0};  // capsule segment ends (the centres of its caps)
  btVector3 segB{0, 0, 0};
  float radius = 0;                              // sphere and capsule
  const btBvhTriangleMeshShape* mesh = nullptr;  // a triangle mesh, in the basis frame
  btVector3 aabbMin{0, 0, 0};
  btVector3 aabbMax{0, 0, 0};
};

// Fills the bounding box from the shape. `meshMin`/`meshMax` are the mesh's local bounds.
void ComputeBounds(WorldShape& s, const btVector3& meshMin = {0, 0, 0}, const btVector3& meshMax = {0, 0, 0});

inline bool BoundsOverlap(const WorldShape& a, const WorldShape& b) {
  return a.aabbMin.x() <= b.aabbMax.x() && a.aabbMax.x() >= b.aabbMin.x() && a.aabbMin.y() <= b.aabbMax.y() &&
         a.aabbMax.y() >= b.aabbMin.y() && a.aabbMin.z() <= b.aabbMax.z() && a.aabbMax.z() >= b.aabbMin.z();
}

enum class Overlap { No, Yes, Unknown };

// Whether two shapes touch or interpenetrate; Unknown when this pair has no exact test here.
Overlap TestOverlap(const WorldShape& a, const WorldShape& b);

// Whether a sphere touches the shape (every kind has an exact test).
bool SphereOverlaps(const btVector3& center, float radius, const WorldShape& s);

// The first hit of a ray (unit `dir`) within `maxDistance`. A ray that starts inside a shape
// does not hit it. Returns Unknown for meshes, which the caller casts through Bullet.
Overlap RayHit(const WorldShape& s, const btVector3& origin, const btVector3& dir, float maxDistance,
               float& outDistance, btVector3& outNormal);

// Ray against the bounding box: false when it misses within [0, maxDistance].
bool RayHitsBounds(const WorldShape& s, const btVector3& origin, const btVector3& invDir, float maxDistance);

// Squared distance between segments p1q1 and p2q2.
float SegmentSegmentDistanceSq(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                               const btVector3& q2);
// The point of segment ab nearest to p.
btVector3 ClosestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b);
// The point of triangle abc nearest to p.
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);

}  // namespace eng::phys
