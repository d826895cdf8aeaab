// CharacterController: the push-out, up, side and down passes of a move (see the header for
// the rules), all through capsule sweeps that leave the controller's own capsule out.
// Depends on: PhysicsInternal.h (the registry, the layer matrix, Bullet's contact test for
// the push-out), Physics.h (the sweeps).
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

constexpr int kMaxSlides = 4;
constexpr int kMaxPushes = 4;
constexpr float kTiny = 1e-5f;               // metres: a shorter motion is none
constexpr float kPushTolerance = 0.01f;      // metres inside the skin before a push-out
constexpr float kClearance = 5e-4f;          // left between the grown capsule and a surface
constexpr float kWalkableTolerance = 1e-3f;  // a slope of exactly slopeLimit is walkable

// The deepest contact between the probe capsule and one collider, as the way out for the probe.
class DeepestContact : public btCollisionWorld::ContactResultCallback {
 public:
  explicit DeepestContact(const btCollisionObject* inProbe) : probe(inProbe) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* first, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    float d = cp.getDistance();
    if (d < depth) {
      depth = d;
      // The normal points from the second object to the first.
      out = first->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
  float depth = 0;  // the most negative distance
  btVector3 out{0, 0, 0};

 private:
  const btCollisionObject* probe;
};

// One move's capsule and the sweeps it makes. Sweeps use the capsule grown by the skin, so
// stopping where the grown capsule touches leaves the skin between the capsule and the
// surface, measured square to it whatever the angle of approach.
struct Mover {
  PhysicsSystem& physics;
  const CharacterController& self;
  uint32_t mask = kAllLayers;
  float radius = 0.5f;
  float half = 0.5f;  // half the segment between the caps' centres
  float skin = 0.08f;
  float cosSlope = 0.7071f;

  // The distance the centre can travel along unit `dir`, up to `distance`.
  bool Sweep(Vec3 centre, Vec3 dir, float distance, RaycastHit& hit) const {
    Vec3 axis(0, half, 0);
    if (!physics.CapsuleCast(centre - axis, centre + axis, radius + skin, dir, distance, hit, mask,
                             QueryTriggers::Ignore, &self))
      return false;
    hit.distance = std::clamp(hit.distance - kClearance, 0.0f, distance);
    return true;
  }
  bool Walkable(Vec3 normal) const { return normal.y >= cosSlope - kWalkableTolerance; }
};

// Takes the part of `v` that runs along the new plane `n` and every plane met before it in
// this pass; between two planes only their crease is left.
Vec3 ClipToPlanes(Vec3 v, Vec3 n, Vec3* planes, int& count) {
  Vec3 along = v - n * Vec3::Dot(v, n);
  for (int k = 0; k < count; ++k) {
    if (Vec3::Dot(along, planes[k]) >= -kTiny) continue;
    Vec3 crease = Vec3::Cross(planes[k], n).Normalized();
    along = crease * Vec3::Dot(v, crease);
    for (int j = 0; j < count; ++j)
      if (Vec3::Dot(along, planes[j]) < -kTiny) along = Vec3();
    break;
  }
  if (count < kMaxSlides) planes[count++] = n;
  return along;
}

// Pushes the capsule out of every collider it lies inside (or nearer than the skin), along
// the shortest way, to a skin's distance.
Vec3 PushOut(const Mover& m, PhysicsSystem::Impl& sys, Vec3 centre) {
  const float grown = m.radius + m.skin;
  btCapsuleShape shape(grown, 2 * m.half);
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  const btVector3 extent(grown, m.half + grown, grown);
  for (int pass = 0; pass < kMaxPushes; ++pass) {
    bool pushed = false;
    for (Collider::Impl* c : sys.colliders) {
      if (c->owner == &m.self || !sys.Accepts(*c, m.mask, QueryTriggers::Ignore)) continue;
      btVector3 at = phys::ToBt(centre);
      phys::WorldShape bounds;
      bounds.aabbMin = at - extent;
      bounds.aabbMax = at + extent;
      if (!phys::BoundsOverlap(bounds, c->world)) continue;
      probe.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), at));
      DeepestContact contact(&probe);
      sys.dynamics->contactPairTest(&probe, &c->object, contact);
      if (contact.depth > -kPushTolerance || contact.out.length2() < 1e-12f) continue;
      centre += phys::FromBt(contact.out.normalized()) * (kClearance - contact.depth);
      pushed = true;
    }
    if (!pushed) break;
  }
  return centre;
}

// The side pass: every surface is a wall here (its normal laid flat), so the height stays.
Vec3 SlideSideways(const Mover& m, Vec3 centre, Vec3 motion, CollisionFlags& got) {
  Vec3 remaining = motion;
  Vec3 planes[kMaxSlides];
  int count = 0;
  for (int i = 0; i < kMaxSlides; ++i) {
    float len = remaining.Length();
    if (len < kTiny) break;
    Vec3 dir = remaining / len;
    RaycastHit hit;
    if (!m.Sweep(centre, dir, len, hit)) {
      centre += remaining;
      break;
    }
    float travel = hit.distance;
    centre += dir * travel;
    got |= CollisionFlags::Sides;
    Vec3 wall = Vec3(hit.normal.x, 0, hit.normal.z).Normalized();
    if (wall == Vec3()) break;
    Vec3 left = ClipToPlanes(dir * (len - travel), wall, planes, count);
    if (Vec3::Dot(left, motion) <= 0) break;  // never back against the intended motion
    remaining = left;
  }
  return centre;
}

// The down pass: `drop` metres down, then up to `snap` more onto walkable ground only.
// Walkable ground stops it; steeper surfaces are slid down.
Vec3 SlideDown(const Mover& m, Vec3 centre, float drop, float snap, CollisionFlags& got, bool& ground) {
  Vec3 remaining(0, -drop, 0);
  float extra = snap;
  Vec3 planes[kMaxSlides];
  int count = 0;
  for (int i = 0; i < kMaxSlides; ++i) {
    float len = remaining.Length();
    if (len + extra < kTiny) break;
    Vec3 dir = len >= kTiny ? remaining / len : Vec3(0, -1, 0);
    float reach = len + extra;
    RaycastHit hit;
    if (!m.Sweep(centre, dir, reach, hit)) {
      centre += remaining;
      break;
    }
    float travel = hit.distance;
    bool walkable = m.Walkable(hit.normal);
    if (travel > len && !walkable) {  // only the snap would reach it
      centre += remaining;
      break;
    }
    centre += dir * travel;
    got |= CollisionFlags::Below;
    if (walkable) {
      ground = true;
      break;
    }
    extra = 0;
    Vec3 left = ClipToPlanes(dir * std::max(len - travel, 0.0f), hit.normal, planes, count);
    if (Vec3::Dot(left, remaining) <= 0) break;
    remaining = left;
  }
  return centre;
}

struct Outcome {
  Vec3 centre;
  CollisionFlags got = CollisionFlags::None;
  bool ground = false;
};

// The up, side and down passes from `from`: `lift` is the step lift, `snap` how much further
// down walkable ground is looked for.
Outcome Attempt(const Mover& m, Vec3 from, Vec3 motion, float lift, float snap) {
  Outcome o;
  o.centre = from;
  float rise = std::max(motion.y, 0.0f) + lift;
  float lifted = 0;
  if (rise >= kTiny) {
    RaycastHit hit;
    float travel = rise;
    if (m.Sweep(o.centre, Vec3::Up(), rise, hit)) {
      travel = hit.distance;
      if (motion.y > 0) o.got |= CollisionFlags::Above;
    }
    o.centre.y += travel;
    if (lift > 0) lifted = travel;
  }
  Vec3 horizontal(motion.x, 0, motion.z);
  if (horizontal.Length() >= kTiny) o.centre = SlideSideways(m, o.centre, horizontal, o.got);
  float drop = lifted + std::max(-motion.y, 0.0f);
  o.centre = SlideDown(m, o.centre, drop, snap, o.got, o.ground);
  return o;
}

}  // namespace

CharacterController::CharacterController() {
  // Upright and solid whatever the capsule fields say.
  direction = 1;
  isTrigger = false;
}

void CharacterController::OnEnable() {
  direction = 1;
  isTrigger = false;
  Collider::OnEnable();
}

CollisionFlags CharacterController::Move(Vec3 motion) {
  if (!IsActiveAndEnabled() || IsDestroyed()) return CollisionFlags::None;
  PhysicsSystem* physics = world().GetSystem<PhysicsSystem>();
  if (!physics) return CollisionFlags::None;
  direction = 1;
  isTrigger = false;

  Transform& t = transform();
  const Vec3 scale = t.LossyScale();
  Mover m{*physics, *this};
  m.radius = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
  float fullHeight = height * std::fabs(scale.y);
  if (!(m.radius > 0) || !std::isfinite(m.radius) || !std::isfinite(fullHeight) || !std::isfinite(motion.x) ||
      !std::isfinite(motion.y) || !std::isfinite(motion.z)) {
    Log::Warning("CharacterController on " + object().Path() + ": no usable capsule or motion; not moved");
    return CollisionFlags::None;
  }
  m.half = std::max(0.0f, 0.5f * fullHeight - m.radius);
  m.skin = std::clamp(skinWidth, 0.001f, m.radius);
  m.cosSlope = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad);
  const phys::LayerMasks& layers = physics->impl->layers;
  const int own = phys::LayerIndex(object().layer);
  m.mask = 0;
  for (int b = 0; b < 32; ++b)
    if (phys::LayersCollide(layers, own, b)) m.mask |= 1u << b;

  const Vec3 offset = t.Rotation() * Vec3::Scale(scale, center);
  const Vec3 start = t.Position() + offset;
  const Vec3 from = PushOut(m, *physics->impl, start);
  Vec3 centre = from;
  const float dt = world().time().deltaTime();

  CollisionFlags got = CollisionFlags::None;
  if (motion.Length() >= std::max(minMoveDistance, kTiny)) {
    const float sideways = Vec3(motion.x, 0, motion.z).Length();
    const bool walking = moveState->grounded && motion.y <= 0;
    float lift = walking && sideways >= kTiny ? std::max(stepOffset, 0.0f) : 0.0f;
    float snap = 0;
    if (walking)
      snap = std::max(stepOffset, 0.0f) + sideways * std::tan(std::clamp(slopeLimit, 0.0f, 89.0f) * kDeg2Rad);
    Outcome o = Attempt(m, from, motion, lift, snap);
    // A lift that found no ground to set down on (a steep slope, a ledge) would let the
    // character ratchet up what it may not climb: the move is made again without it.
    if (lift > 0 && !o.ground) o = Attempt(m, from, motion, 0, snap);
    centre = o.centre;
    got = o.got;
    moveState->grounded = o.ground;
    moveState->velocity = dt > 0 ? (centre - from) / dt : Vec3();
  } else {
    moveState->velocity = Vec3();
  }
  moveState->flags = got;

  if (centre != start) {
    t.SetPosition(t.Position() + (centre - start));
    // Other queries and controllers this frame see where the character went.
    if (run->impl && run->impl->system && run->impl->registered) run->impl->system->SyncCollider(*run->impl);
  }
  return got;
}

bool CharacterController::SimpleMove(Vec3 speed) {
  if (!IsActiveAndEnabled() || IsDestroyed()) return false;
  PhysicsSystem* physics = world().GetSystem<PhysicsSystem>();
  const Vec3 gravity = physics ? physics->gravity : Vec3(0, -9.81f, 0);
  const float dt = world().time().deltaTime();
  if (moveState->grounded) moveState->fallVelocity = Vec3();
  moveState->fallVelocity += gravity * dt;
  Move(Vec3(speed.x, 0, speed.z) * dt + moveState->fallVelocity * dt);
  if (moveState->grounded)
    moveState->fallVelocity = Vec3();
  else if (HasAny(moveState->flags, CollisionFlags::Above) && moveState->fallVelocity.y > 0)
    moveState->fallVelocity.y = 0;
  return moveState->grounded;
}

}  // namespace eng
