// Scene queries: ray casts, sphere overlaps and sphere or capsule sweeps over the colliders
// as placed at the last sync (the last step, or SyncTransforms). Closed-form tests for the
// primitives; a triangle mesh takes a ray through Bullet. Sweeps run Bullet's convex cast per
// candidate (what convexSweepTest does after its broadphase) over this module's registry, so
// they see triggers when asked, static colliders moved by code and the same poses as every
// other query; Bullet's own broadphase is only refreshed by a simulation step. Ties in
// distance go to the older collider.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

constexpr float kFarAway = 1e6f;   // an "infinite" ray, kept finite for Bullet
constexpr float kFarSweep = 1e4f;  // conservative advancement loses precision on longer sweeps

// A hit whose normal does not oppose the motion is a graze: a shape touching a convex piece
// (a box, a triangle) and moving along it never enters it. Bullet reports such touches at
// distance 0 when the shapes start in exact contact.
constexpr float kGraze = 1e-4f;

// The nearest hit Bullet reports for one candidate (a convex shape reports one, a mesh one per
// triangle nearer than the best so far), grazes left out.
class NearestSweep : public btCollisionWorld::ConvexResultCallback {
 public:
  explicit NearestSweep(const btVector3& inDir) : dir(inDir) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() > 0) n.normalize();
    if (n.dot(dir) > -kGraze) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    hit = true;
    normal = n;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
  bool hit = false;
  btVector3 normal{0, 1, 0};
  btVector3 point{0, 0, 0};

 private:
  btVector3 dir;
};

// A sweep against a flat square (the ground plane) in closed form: the segment's end nearest
// the plane touches it first. Unknown when the shape already reaches the plane or first
// touches it outside the square (an edge hit), which Bullet then answers.
phys::Overlap SweepFlat(const phys::WorldShape& flat, const btVector3& segA, const btVector3& segB,
                        float radius, const btVector3& dir, float distance, float& outT, btVector3& outNormal,
                        btVector3& outPoint) {
  btVector3 n = flat.basis.getColumn(1);
  float sa = (segA - flat.center).dot(n), sb = (segB - flat.center).dot(n);
  if (sa < 0 && sb < 0) {  // two-sided: take the face towards the shape
    n = -n;
    sa = -sa;
    sb = -sb;
  }
  if (sa < radius || sb < radius) return phys::Overlap::Unknown;
  float approach = -dir.dot(n);
  if (approach < kGraze) return phys::Overlap::No;
  float t = (std::min(sa, sb) - radius) / approach;
  if (t > distance) return phys::Overlap::No;
  auto inside = [&](const btVector3& end) {
    btVector3 q = end + dir * t - n * radius;
    btVector3 local = (q - flat.center) * flat.basis;
    return std::fabs(local.x()) <= flat.half.x() && std::fabs(local.z()) <= flat.half.z();
  };
  // A segment lying parallel to the plane touches it along its length: both ends must land.
  bool level = std::fabs(sa - sb) < 1e-5f;
  const btVector3& lowest = sa <= sb ? segA : segB;
  if (level ? !(inside(segA) && inside(segB)) : !inside(lowest)) return phys::Overlap::Unknown;
  outT = t;
  outNormal = n;
  outPoint = (level ? (segA + segB) * 0.5f : lowest) + dir * t - n * radius;
  return phys::Overlap::Yes;
}

// Sweeps `shape` (posed by `basis`, centred at `from`) along unit `dir`; `extent` is the
// half size of the shape's bounding box, `segA`/`segB` and `radius` describe it as a capsule
// (equal ends for a sphere).
bool Sweep(const PhysicsSystem::Impl& sys, const btConvexShape& shape, const btMatrix3x3& basis,
           const btVector3& from, const btVector3& dir, float distance, const btVector3& extent,
           const btVector3& segA, const btVector3& segB, float radius, uint32_t layerMask,
           QueryTriggers triggers, const Collider* ignore, RaycastHit& outHit) {
  const btVector3 to = from + dir * distance;
  phys::WorldShape probe;
  probe.aabbMin = from;
  probe.aabbMin.setMin(to);
  probe.aabbMax = from;
  probe.aabbMax.setMax(to);
  probe.aabbMin -= extent;
  probe.aabbMax += extent;
  const btTransform start(basis, from), end(basis, to);
  const Collider::Impl* best = nullptr;
  float bestFraction = 1;
  btVector3 bestNormal(0, 1, 0), bestPoint(0, 0, 0);
  for (const Collider::Impl* c : sys.colliders) {
    if (c->owner == ignore || !sys.Accepts(*c, layerMask, triggers)) continue;
    if (!phys::BoundsOverlap(probe, c->world)) continue;
    float f = 0;
    btVector3 normal, point;
    phys::Overlap flat = phys::Overlap::Unknown;
    if (c->world.kind == phys::ShapeKind::Box && c->world.half.y() == 0) {
      float t = 0;
      flat = SweepFlat(c->world, segA, segB, radius, dir, distance * bestFraction, t, normal, point);
      if (flat == phys::Overlap::No) continue;
      f = t / distance;
    }
    if (flat == phys::Overlap::Unknown) {
      NearestSweep cb(dir);
      // Bullet keeps only strictly nearer hits: let an equal one through for the tie rule.
      cb.m_closestHitFraction = std::nextafter(bestFraction, 2.0f);
      btCollisionWorld::objectQuerySingle(&shape, start, end, const_cast<btCollisionObject*>(&c->object),
                                          c->object.getCollisionShape(), c->object.getWorldTransform(), cb,
                                          0);
      if (!cb.hit) continue;
      f = cb.m_closestHitFraction;
      normal = cb.normal;
      point = cb.point;
    }
    if (!best || f < bestFraction || (f == bestFraction && c->serial < best->serial)) {
      best = c;
      bestFraction = f;
      bestNormal = normal;
      bestPoint = point;
    }
  }
  if (!best) return false;
  if (bestNormal.length2() > 0) bestNormal.normalize();
  outHit.collider = best->owner;
  outHit.distance = bestFraction * distance;
  outHit.point = phys::FromBt(bestPoint);
  outHit.normal = phys::FromBt(bestNormal);
  return true;
}

}  // namespace

bool PhysicsSystem::Impl::Accepts(const Collider::Impl& c, uint32_t layerMask, QueryTriggers triggers) const {
  if (!c.live || !c.posed || Gone(c)) return false;
  if (!((layerMask >> c.layer) & 1u)) return false;
  return !(c.trigger && triggers == QueryTriggers::Ignore);
}

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& outHit,
                            uint32_t layerMask, QueryTriggers triggers) {
  Vec3 dir = direction.Normalized();
  if (dir == Vec3() || !(maxDistance > 0)) return false;
  float limit = std::min(maxDistance, kFarAway);
  btVector3 o = phys::ToBt(origin), d = phys::ToBt(dir);
  btVector3 inv(1.0f / d.x(), 1.0f / d.y(), 1.0f / d.z());
  const Collider::Impl* best = nullptr;
  float bestDistance = limit;
  btVector3 bestNormal(0, 1, 0);
  for (const Collider::Impl* c : impl->colliders) {
    if (!impl->Accepts(*c, layerMask, triggers)) continue;
    if (!phys::RayHitsBounds(c->world, o, inv, bestDistance)) continue;
    float t = 0;
    btVector3 n;
    phys::Overlap r = phys::RayHit(c->world, o, d, bestDistance, t, n);
    if (r == phys::Overlap::Unknown) {
      btVector3 to = o + d * bestDistance;
      btCollisionWorld::ClosestRayResultCallback cb(o, to);
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), o),
                                      btTransform(btQuaternion::getIdentity(), to),
                                      const_cast<btCollisionObject*>(&c->object),
                                      c->object.getCollisionShape(), c->object.getWorldTransform(), cb);
      if (!cb.hasHit()) continue;
      t = cb.m_closestHitFraction * bestDistance;
      n = cb.m_hitNormalWorld.normalized();
    } else if (r == phys::Overlap::No) {
      continue;
    }
    if (!best || t < bestDistance || (t == bestDistance && c->serial < best->serial)) {
      best = c;
      bestDistance = t;
      bestNormal = n;
    }
  }
  if (!best) return false;
  outHit.collider = best->owner;
  outHit.distance = bestDistance;
  outHit.point = origin + dir * bestDistance;
  outHit.normal = phys::FromBt(bestNormal);
  return true;
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) {
  std::vector<Collider*> out;
  if (!(radius >= 0)) return out;
  btVector3 c = phys::ToBt(center);
  btVector3 r(radius, radius, radius);
  phys::WorldShape probe;
  probe.aabbMin = c - r;
  probe.aabbMax = c + r;
  std::vector<const Collider::Impl*> hits;
  for (const Collider::Impl* col : impl->colliders) {
    if (!impl->Accepts(*col, layerMask, triggers)) continue;
    if (!phys::BoundsOverlap(probe, col->world)) continue;
    if (phys::SphereOverlaps(c, radius, col->world)) hits.push_back(col);
  }
  std::sort(hits.begin(), hits.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
  out.reserve(hits.size());
  for (const Collider::Impl* h : hits) out.push_back(h->owner);
  return out;
}

bool PhysicsSystem::CheckSphere(Vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  if (!(radius >= 0)) return false;
  btVector3 c = phys::ToBt(center);
  btVector3 r(radius, radius, radius);
  phys::WorldShape probe;
  probe.aabbMin = c - r;
  probe.aabbMax = c + r;
  for (const Collider::Impl* col : impl->colliders)
    if (impl->Accepts(*col, layerMask, triggers) && phys::BoundsOverlap(probe, col->world) &&
        phys::SphereOverlaps(c, radius, col->world))
      return true;
  return false;
}

bool PhysicsSystem::CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                                RaycastHit& outHit, uint32_t layerMask, QueryTriggers triggers,
                                const Collider* ignore) {
  Vec3 dir = direction.Normalized();
  if (dir == Vec3() || !(maxDistance > 0) || !(radius > 0)) return false;
  Vec3 axis = point2 - point1;
  float length = axis.Length();
  if (!std::isfinite(length) || !std::isfinite(radius)) return false;
  btVector3 from = phys::ToBt((point1 + point2) * 0.5f);
  float distance = std::min(maxDistance, kFarSweep);
  if (length < 1e-6f) {
    btSphereShape sphere(radius);
    return Sweep(*impl, sphere, btMatrix3x3::getIdentity(), from, phys::ToBt(dir), distance,
                 btVector3(radius, radius, radius), from, from, radius, layerMask, triggers, ignore, outHit);
  }
  // Bullet's capsule lies along its local y: turn y onto the capsule's axis.
  btQuaternion turn = shortestArcQuat(btVector3(0, 1, 0), phys::ToBt(axis / length));
  btCapsuleShape capsule(radius, length);
  btVector3 half = phys::ToBt(axis * 0.5f).absolute() + btVector3(radius, radius, radius);
  return Sweep(*impl, capsule, btMatrix3x3(turn), from, phys::ToBt(dir), distance, half, phys::ToBt(point1),
               phys::ToBt(point2), radius, layerMask, triggers, ignore, outHit);
}

bool PhysicsSystem::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                               RaycastHit& outHit, uint32_t layerMask, QueryTriggers triggers,
                               const Collider* ignore) {
  return CapsuleCast(origin, origin, radius, direction, maxDistance, outHit, layerMask, triggers, ignore);
}

void PhysicsSystem::SyncTransforms() {
  impl->RefreshSettings();
  impl->SyncAll();
}

}  // namespace eng
