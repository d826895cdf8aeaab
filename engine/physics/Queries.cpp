// Scene queries: ray casts and sphere overlaps over the colliders as placed at the last sync
// (the last step, or SyncTransforms). Closed-form tests for the primitives; a triangle mesh
// takes a ray through Bullet. Ties in distance go to the older collider.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

constexpr float kFarAway = 1e6f;  // an "infinite" ray, kept finite for Bullet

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

void PhysicsSystem::SyncTransforms() {
  impl->RefreshSettings();
  impl->SyncAll();
}

}  // namespace eng
