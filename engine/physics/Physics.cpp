// PhysicsSystem: the registry of colliders and bodies, the fixed step (sync, simulate, write
// back, trigger pairs) and trigger event delivery.
//
// Trigger events, as built:
//  - Each step the overlapping pairs are found afresh (sweep and exact narrow phase), sorted
//    by the colliders' creation order and diffed against the previous step's; all enters and
//    exits of the step are collected first and then delivered, exits before enters.
//  - A pair qualifies when both colliders are enabled on active objects, at least one is a
//    trigger and their layers collide. Bodies are not needed: two static colliders pair too.
//  - Each side is every component of the collider's object, and of its rigid body's object
//    when that is another one, that is not destroyed and whose object is active (disabled
//    components included). A side is told of an exit only if it was told of the enter.
//  - A collider that is disabled, switched off or destroyed sends the exits it owes at once,
//    from its OnDisable; the receiver rule above keeps them from a side whose object is off.
//  - A collider disabled or destroyed during delivery gets no pending enter afterwards.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/core/Registry.h"

namespace eng {
namespace {

// Physical (non-trigger) pairs in the dynamics world obey the layer matrix as well.
class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const phys::LayerMasks& inLayers) : layers(inLayers) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return phys::LayersCollide(layers, a->getUserIndex(), b->getUserIndex());
  }

 private:
  const phys::LayerMasks& layers;
};

// Bullet's narrow phase as a yes/no answer: any point at or below zero distance.
class TouchResult : public btCollisionWorld::ContactResultCallback {
 public:
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= 0) touching = true;
    return 0;
  }
  bool touching = false;
};

}  // namespace

// ---- construction -------------------------------------------------------------------------

PhysicsSystem::Impl::Impl(PhysicsSystem& inOwner, World& inWorld) : owner(inOwner), world(inWorld) {
  layers.fill(0xffffffffu);
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  filter = std::make_unique<LayerFilter>(layers);
  dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                       config.get());
  dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
  // Bounds of active bodies only: static objects sleep and get theirs when posed (PoseCollider).
  dynamics->setForceUpdateAllAabbs(false);
  dynamics->setGravity(phys::ToBt(owner.gravity));
  gravityApplied = owner.gravity;
}

PhysicsSystem::Impl::~Impl() {
  // Bullet wants every object out of the world before the world goes.
  for (Collider::Impl* c : all) {
    if (c->place == phys::Place::Static) dynamics->removeCollisionObject(&c->object);
    c->place = phys::Place::None;
    c->registered = false;
    c->body = nullptr;
    c->system = nullptr;
  }
  for (Rigidbody::Impl* b : allBodies) {
    if (b->inWorld) dynamics->removeRigidBody(b->body.get());
    b->inWorld = false;
    b->registered = false;
    b->attached.clear();
    b->system = nullptr;
  }
}

PhysicsSystem::PhysicsSystem(World& world) : impl(std::make_unique<Impl>(*this, world)) {}
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(World& world) {
  return *world.GetSystem<PhysicsSystem>();
}

void PhysicsSystem::SetLayerCollisions(const std::vector<uint32_t>& matrix) {
  auto& layers = impl->layers;
  for (size_t i = 0; i < layers.size(); ++i) layers[i] = i < matrix.size() ? matrix[i] : 0xffffffffu;
}

void PhysicsSystem::PhysicsStep(float fixedDelta) {
  impl->Step(fixedDelta);
}

// ---- collider registry --------------------------------------------------------------------

void PhysicsSystem::Impl::Adopt(Collider::Impl& c) {
  c.system = this;
  c.allIndex = all.size();
  all.push_back(&c);
  c.object.setUserPointer(&c);
  c.object.setFriction(0.6f);
  c.object.setRestitution(0);
}

void PhysicsSystem::Impl::Register(Collider::Impl& c) {
  if (c.registered) return;
  c.registered = true;
  c.index = colliders.size();
  colliders.push_back(&c);
  c.needsResolve = true;
  c.posed = false;
  c.live = false;
  c.parentSeen = nullptr;
  sapDirty = true;
}

void PhysicsSystem::Impl::Unregister(Collider::Impl& c, bool notify) {
  if (!c.registered) return;
  c.registered = false;
  colliders[c.index] = colliders.back();
  colliders[c.index]->index = c.index;
  colliders.pop_back();
  c.live = false;
  sapDirty = true;

  // The exits this collider owes: its current pairs, and exits of this step not yet sent.
  // The body objects are taken before Detach forgets them.
  if (c.pairCount > 0) {
    size_t first = owed.size();
    for (const Pair& p : current)
      if ((p.a == &c || p.b == &c) && notify && (p.toldA || p.toldB))
        owed.push_back(MakeEvent(p, p.toldA, p.toldB));
    std::sort(owed.begin() + static_cast<std::ptrdiff_t>(first), owed.end(),
              [](const PendingEvent& x, const PendingEvent& y) { return x.pair < y.pair; });
    std::erase_if(current, [&](const Pair& p) {
      if (p.a != &c && p.b != &c) return false;
      --p.a->pairCount;
      --p.b->pairCount;
      return true;
    });
    Reindex();
  }
  for (PendingEvent& e : exits)
    if ((e.pair.a == &c || e.pair.b == &c) && (e.toA || e.toB)) {
      if (notify) owed.push_back(e);
      e.toA = e.toB = false;
    }
  SetPlace(c, phys::Place::None);
  Detach(c);
  if (notify) DrainOwed();
}

void PhysicsSystem::Impl::Forget(Collider::Impl& c) {
  Unregister(c, false);
  // Nothing pending may name a collider that is going away.
  for (auto* list : {&exits, &enters, &owed})
    for (PendingEvent& e : *list)
      if (e.pair.a == &c || e.pair.b == &c) e.toA = e.toB = false;
  all[c.allIndex] = all.back();
  all[c.allIndex]->allIndex = c.allIndex;
  all.pop_back();
  c.system = nullptr;
}

bool PhysicsSystem::Impl::Gone(const Collider::Impl& c) {
  return !c.registered || c.owner->IsDestroyed() || c.owner->object().IsDestroyed();
}

// ---- body registry ------------------------------------------------------------------------

void PhysicsSystem::Impl::Adopt(Rigidbody::Impl& b) {
  b.system = this;
  b.allIndex = allBodies.size();
  allBodies.push_back(&b);
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &b.empty);
  info.m_friction = 0.6f;
  info.m_restitution = 0;
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b);
}

void PhysicsSystem::Impl::Register(Rigidbody::Impl& b) {
  if (b.registered) return;
  b.registered = true;
  b.index = bodies.size();
  bodies.push_back(&b);
  b.compoundDirty = true;
  b.hasApplied = false;
  b.posed = false;
  attachmentsDirty = true;
}

void PhysicsSystem::Impl::Unregister(Rigidbody::Impl& b) {
  if (!b.registered) return;
  b.registered = false;
  bodies[b.index] = bodies.back();
  bodies[b.index]->index = b.index;
  bodies.pop_back();
  if (b.inWorld) dynamics->removeRigidBody(b.body.get());
  b.inWorld = false;
  for (Collider::Impl* c : b.attached) {
    c->body = nullptr;
    c->needsResolve = true;
    if (c->place == phys::Place::Compound) c->place = phys::Place::None;
    c->compoundIndex = -1;
  }
  b.attached.clear();
  b.body->setCollisionShape(&b.empty);
  b.compound.reset();
  b.compoundDirty = true;
  attachmentsDirty = true;
}

void PhysicsSystem::Impl::Forget(Rigidbody::Impl& b) {
  Unregister(b);
  allBodies[b.allIndex] = allBodies.back();
  allBodies[b.allIndex]->allIndex = b.allIndex;
  allBodies.pop_back();
  b.system = nullptr;
}

// ---- the step -----------------------------------------------------------------------------

void PhysicsSystem::Impl::Step(float inFixedDelta) {
  fixedDelta = inFixedDelta;
  RefreshSettings();
  SyncAll();
  if (!bodies.empty()) {
    dynamics->stepSimulation(inFixedDelta, 0, inFixedDelta);
    WriteBack();
  }
  FindTouching();
  Diff();
  Dispatch();
}

void PhysicsSystem::Impl::RefreshSettings() {
  if (owner.gravity != gravityApplied) {
    dynamics->setGravity(phys::ToBt(owner.gravity));
    gravityApplied = owner.gravity;
  }
}

void PhysicsSystem::Impl::SyncAll() {
  if (attachmentsDirty) {
    for (Collider::Impl* c : colliders) c->needsResolve = true;
    attachmentsDirty = false;
  }
  for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
  for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i]);
}

void PhysicsSystem::Impl::Resolve(Collider::Impl& c) {
  c.needsResolve = false;
  Rigidbody::Impl* found = nullptr;
  if (!bodies.empty())
    for (Object* o = &c.owner->object(); o && !found; o = o->Parent())
      for (const auto& comp : o->Components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get());
            rb && rb->run->impl && rb->run->impl->registered) {
          found = rb->run->impl;
          break;
        }
  if (found == c.body) return;
  Detach(c);
  if (found) {
    c.body = found;
    found->attached.push_back(&c);
    found->compoundDirty = true;
  }
}

void PhysicsSystem::Impl::Detach(Collider::Impl& c) {
  if (!c.body) return;
  if (c.place == phys::Place::Compound) SetPlace(c, phys::Place::None);
  std::erase(c.body->attached, &c);
  c.body = nullptr;
}

void PhysicsSystem::Impl::SetPlace(Collider::Impl& c, phys::Place place) {
  if (c.place == place) return;
  if (c.place == phys::Place::Static) dynamics->removeCollisionObject(&c.object);
  if (c.place == phys::Place::Compound && c.body) c.body->compoundDirty = true;
  c.place = place;
  c.compoundIndex = -1;
  if (place == phys::Place::Static) {
    c.object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    c.object.setUserIndex(c.layer);
    dynamics->addCollisionObject(&c.object, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    c.object.setActivationState(ISLAND_SLEEPING);
  }
  if (place == phys::Place::Compound && c.body) c.body->compoundDirty = true;
}

void PhysicsSystem::Impl::SyncCollider(Collider::Impl& c) {
  Collider& col = *c.owner;
  Object& o = col.object();
  Transform& t = o.transform();
  if (o.Parent() != c.parentSeen) {
    c.parentSeen = o.Parent();
    c.needsResolve = true;
  }
  if (c.needsResolve) Resolve(c);

  // A collider standing still costs this comparison: its world pose is not derived again.
  const bool still = c.posed && ChainUnchanged(c);
  Vec3 scale = still ? c.scaleSeen : t.LossyScale();
  phys::ShapeParams p = phys::ReadShapeParams(col, c.kind, scale);
  bool rebuilt = false;
  if (!c.hasParams || !(p == c.params)) {
    RebuildShape(c, p);
    rebuilt = true;
  }
  if (rebuilt || !still || col.center != c.centerSeen) {
    Vec3 pos = t.Position();
    Quat rot = t.Rotation();
    if (rebuilt || !c.posed || pos != c.pos || !(rot == c.rot) || col.center != c.centerSeen ||
        scale != c.scaleSeen)
      PoseCollider(c, pos, rot, scale, col.center);
    RecordChain(c);
  }

  int layer = phys::LayerIndex(o.layer);
  bool layerChanged = layer != c.layer;
  bool live = c.shape && !Gone(c) && (!c.body || c.body->owner->detectCollisions);
  if (layerChanged || col.isTrigger != c.trigger || live != c.live) c.changed = true;
  if (layerChanged) sapDirty = true;  // it moves to another layer's list
  c.trigger = col.isTrigger;
  c.layer = layer;
  c.live = live;

  phys::Place want = (!c.shape || c.trigger) ? phys::Place::None
                     : c.body                ? phys::Place::Compound
                                             : phys::Place::Static;
  if (want == phys::Place::Static && c.place == phys::Place::Static && layerChanged)
    SetPlace(c, phys::Place::None);  // re-entered below so the broadphase filters it afresh
  SetPlace(c, want);
}

void PhysicsSystem::Impl::RecordChain(Collider::Impl& c) {
  c.chainLength = 0;
  const Object* o = &c.owner->object();
  for (int k = 0; o; ++k, o = o->Parent()) {
    if (k == Collider::Impl::kChainDepth) {
      c.chainLength = 0;
      return;
    }
    const Transform& t = o->transform();
    c.chain[k] = {o, t.localPosition, t.localRotation, t.localScale};
    c.chainLength = k + 1;
  }
}

bool PhysicsSystem::Impl::ChainUnchanged(const Collider::Impl& c) {
  if (c.chainLength == 0) return false;
  // Bit for bit: a value written again unchanged counts as unchanged.
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  const Object* o = &c.owner->object();
  for (int k = 0; k < c.chainLength; ++k, o = o->Parent()) {
    const Collider::Impl::Link& link = c.chain[k];
    if (o != link.object) return false;
    const Transform& t = o->transform();
    if (!same(t.localPosition, link.position) || !same(t.localRotation, link.rotation) ||
        !same(t.localScale, link.scale))
      return false;
  }
  return o == nullptr;  // not put under a parent since
}

void PhysicsSystem::Impl::PoseCollider(Collider::Impl& c, Vec3 pos, Quat rot, Vec3 scale, Vec3 center) {
  c.changed = true;
  c.pos = pos;
  c.rot = rot;
  c.scaleSeen = scale;
  c.centerSeen = center;
  c.posed = true;
  btMatrix3x3 basis(phys::ToBt(rot.Normalized()));
  btVector3 origin = phys::ToBt(pos) + basis * phys::ToBt(Vec3::Scale(scale, center));
  phys::WorldShape& w = c.world;
  w = c.localShape;
  w.center = origin;
  w.basis = basis;
  if (w.kind == phys::ShapeKind::Capsule) {
    w.segA = origin + basis * c.localShape.segA;
    w.segB = origin + basis * c.localShape.segB;
  }
  phys::ComputeBounds(w, c.meshMin, c.meshMax);
  c.object.setWorldTransform(btTransform(basis, origin));
  if (c.place == phys::Place::Static) dynamics->updateSingleAabb(&c.object);
}

// ---- trigger pairs ------------------------------------------------------------------------

void PhysicsSystem::Impl::FindTouching() {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  ++stamp;
  if (sapDirty) {
    for (SapLayer& l : sap) l.entries.clear();
    for (Collider::Impl* c : colliders)
      sap[c->layer].entries.push_back({kInf, -kInf, 0, 0, 0, 0, c, false, true});
    sapDirty = false;
    sapUnsorted = true;
  }
  // A new layer matrix may end or begin any pair.
  const bool matrixChanged = layers != layersPaired;
  layersPaired = layers;

  const int a0 = sapAxis, a1 = (sapAxis + 1) % 3, a2 = (sapAxis + 2) % 3;
  double sum[3] = {0, 0, 0}, sumSq[3] = {0, 0, 0};
  size_t liveCount = 0;
  for (SapLayer& l : sap) {
    l.live = 0;
    l.anyTrigger = l.anyChanged = false;
    for (SapEntry& e : l.entries) {
      Collider::Impl& c = *e.c;
      c.changedNow = c.changed || matrixChanged;
      c.changed = false;
      e.changed = c.changedNow;
      e.trigger = c.trigger;
      if (!c.live) {
        e.lo = kInf;
        e.hi = -kInf;
        continue;
      }
      const btVector3& lo = c.world.aabbMin;
      const btVector3& hi = c.world.aabbMax;
      e.lo = lo[a0];
      e.hi = hi[a0];
      e.lo1 = lo[a1];
      e.hi1 = hi[a1];
      e.lo2 = lo[a2];
      e.hi2 = hi[a2];
      for (int k = 0; k < 3; ++k) {
        double mid = 0.5 * (static_cast<double>(lo[k]) + hi[k]);
        sum[k] += mid;
        sumSq[k] += mid * mid;
      }
      ++liveCount;
      ++l.live;
      l.anyTrigger |= c.trigger;
      l.anyChanged |= e.changed;
    }
    std::vector<SapEntry>& list = l.entries;
    if (sapUnsorted) {
      std::sort(list.begin(), list.end(), [](const SapEntry& x, const SapEntry& y) { return x.lo < y.lo; });
    } else {
      // Nearly sorted from the last step: insertion sort is close to linear.
      for (size_t i = 1; i < list.size(); ++i) {
        if (!(list[i - 1].lo > list[i].lo)) continue;
        SapEntry e = list[i];
        size_t j = i;
        while (j > 0 && list[j - 1].lo > e.lo) {
          list[j] = list[j - 1];
          --j;
        }
        list[j] = e;
      }
    }
  }
  sapUnsorted = false;

  // Pairs of colliders neither of which changed still touch; the search looks only at pairs
  // with a changed side.
  for (Pair& p : current)
    if (!p.a->changedNow && !p.b->changedNow) p.seen = stamp;
  touching.clear();
  for (int a = 0; a < 32; ++a) {
    if (!sap[a].live) continue;
    for (int b = a; b < 32; ++b) {
      if (!sap[b].live || !(sap[a].anyTrigger || sap[b].anyTrigger) ||
          !(sap[a].anyChanged || sap[b].anyChanged) || !phys::LayersCollide(layers, a, b))
        continue;
      if (a == b) {
        const std::vector<SapEntry>& list = sap[a].entries;
        const size_t n = sap[a].live;  // the live entries sort first
        for (size_t i = 0; i < n; ++i)
          for (size_t j = i + 1; j < n && list[j].lo <= list[i].hi; ++j) Candidate(list[i], list[j]);
      } else {
        SweepLayers(sap[a].entries, sap[a].live, sap[b].entries, sap[b].live);
      }
    }
  }

  // The next step sweeps along the widest spread, with some hysteresis against flapping.
  if (liveCount > 1) {
    double spread[3];
    for (int k = 0; k < 3; ++k) {
      double mean = sum[k] / static_cast<double>(liveCount);
      spread[k] = sumSq[k] / static_cast<double>(liveCount) - mean * mean;
    }
    int best = static_cast<int>(std::max_element(spread, spread + 3) - spread);
    if (best != sapAxis && spread[best] > 1.5 * spread[sapAxis]) {
      sapAxis = best;
      sapUnsorted = true;
    }
  }
}

// Two sorted lists swept together: each pair is met once, by the side that starts first.
void PhysicsSystem::Impl::SweepLayers(const std::vector<SapEntry>& a, size_t liveA,
                                      const std::vector<SapEntry>& b, size_t liveB) {
  size_t i = 0, j = 0;
  while (i < liveA && j < liveB) {
    if (a[i].lo <= b[j].lo) {
      for (size_t k = j; k < liveB && b[k].lo <= a[i].hi; ++k) Candidate(a[i], b[k]);
      ++i;
    } else {
      for (size_t k = i; k < liveA && a[k].lo <= b[j].hi; ++k) Candidate(b[j], a[k]);
      ++j;
    }
  }
}

void PhysicsSystem::Impl::Candidate(const SapEntry& e, const SapEntry& f) {
  // One branch for the whole test: most candidates fail it, and unpredictably.
  bool candidate = (e.trigger | f.trigger) & (e.changed | f.changed) & (f.lo1 <= e.hi1) & (f.hi1 >= e.lo1) &
                   (f.lo2 <= e.hi2) & (f.hi2 >= e.lo2);
  if (!candidate || !Touching(*e.c, *f.c)) return;
  Pair p;
  p.a = e.c;
  p.b = f.c;
  if (p.a->serial > p.b->serial) std::swap(p.a, p.b);
  p.sa = p.a->serial;
  p.sb = p.b->serial;
  touching.push_back(p);
}

bool PhysicsSystem::Impl::Touching(Collider::Impl& a, Collider::Impl& b) {
  phys::Overlap r = phys::TestOverlap(a.world, b.world);
  if (r != phys::Overlap::Unknown) return r == phys::Overlap::Yes;
  TouchResult result;
  dynamics->contactPairTest(&a.object, &b.object, result);
  return result.touching;
}

PhysicsSystem::Impl::PendingEvent PhysicsSystem::Impl::MakeEvent(const Pair& p, bool toA, bool toB) const {
  PendingEvent e;
  e.pair = p;
  e.toA = toA;
  e.toB = toB;
  if (p.a->body) e.bodyA = Ref<Object>(&p.a->body->owner->object());
  if (p.b->body) e.bodyB = Ref<Object>(&p.b->body->owner->object());
  return e;
}

void PhysicsSystem::Impl::Diff() {
  // Most pairs persist from step to step: each is looked up (or was kept by FindTouching
  // without a test), nothing large is sorted.
  fresh.clear();
  for (const Pair& t : touching) {
    if (Pair* p = FindCurrent(t))
      p->seen = stamp;
    else
      fresh.push_back(t);
  }
  merged.clear();
  exits.clear();
  enters.clear();
  for (const Pair& p : current) {
    if (p.seen == stamp) {
      merged.push_back(p);
      continue;
    }
    --p.a->pairCount;
    --p.b->pairCount;
    if (p.toldA || p.toldB) exits.push_back(MakeEvent(p, p.toldA, p.toldB));
  }
  for (Pair p : fresh) {
    p.seen = stamp;
    ++p.a->pairCount;
    ++p.b->pairCount;
    merged.push_back(p);
    enters.push_back(MakeEvent(p, true, true));
  }
  current.swap(merged);
  Reindex();
  // Delivery follows the colliders' creation order, whatever order the sweep found them in.
  auto byPair = [](const PendingEvent& x, const PendingEvent& y) { return x.pair < y.pair; };
  std::sort(exits.begin(), exits.end(), byPair);
  std::sort(enters.begin(), enters.end(), byPair);
}

namespace {
size_t PairHash(uint64_t sa, uint64_t sb) {
  uint64_t h = sa * 0x9E3779B97F4A7C15ull + sb * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(h ^ (h >> 31));
}
}  // namespace

void PhysicsSystem::Impl::Reindex() {
  size_t capacity = 256;
  while (capacity < current.size() * 2) capacity *= 2;
  if (slots.size() != capacity)
    slots.assign(capacity, 0);
  else
    std::fill(slots.begin(), slots.end(), 0u);
  const size_t mask = capacity - 1;
  for (size_t i = 0; i < current.size(); ++i) {
    size_t h = PairHash(current[i].sa, current[i].sb) & mask;
    while (slots[h]) h = (h + 1) & mask;
    slots[h] = static_cast<uint32_t>(i + 1);
  }
}

PhysicsSystem::Impl::Pair* PhysicsSystem::Impl::FindCurrent(const Pair& key) {
  if (slots.empty()) return nullptr;
  const size_t mask = slots.size() - 1;
  for (size_t h = PairHash(key.sa, key.sb) & mask; slots[h]; h = (h + 1) & mask) {
    Pair& p = current[slots[h] - 1];
    if (p.sa == key.sa && p.sb == key.sb) return &p;
  }
  return nullptr;
}

bool PhysicsSystem::Impl::EnterStillDue(const Pair& key) {
  return FindCurrent(key) && !Gone(*key.a) && !Gone(*key.b);
}

void PhysicsSystem::Impl::Dispatch() {
  // Callbacks may disable, destroy or create colliders: Unregister clears what it takes over
  // from these lists and no entry is added while they are walked.
  for (size_t i = 0; i < exits.size(); ++i) {
    if (exits[i].toA) {
      exits[i].toA = false;
      PendingEvent e = exits[i];
      Deliver(*e.pair.a, e.bodyA, *e.pair.b, false, nullptr);
    }
    if (exits[i].toB) {
      exits[i].toB = false;
      PendingEvent e = exits[i];
      Deliver(*e.pair.b, e.bodyB, *e.pair.a, false, nullptr);
    }
  }
  for (size_t i = 0; i < enters.size(); ++i) {
    PendingEvent e = enters[i];
    if (!e.toA || !EnterStillDue(e.pair)) continue;
    FindCurrent(e.pair)->toldA = true;
    Deliver(*e.pair.a, e.bodyA, *e.pair.b, true, &e.pair);
    if (!enters[i].toB || !EnterStillDue(e.pair)) continue;
    FindCurrent(e.pair)->toldB = true;
    Deliver(*e.pair.b, e.bodyB, *e.pair.a, true, &e.pair);
  }
  exits.clear();
  enters.clear();
}

void PhysicsSystem::Impl::Deliver(Collider::Impl& self, const Ref<Object>& bodyObject, Collider::Impl& other,
                                  bool enter, const Pair* enterKey) {
  Object& own = self.owner->object();
  DeliverToObject(own, other, enter, enterKey);
  if (Object* b = bodyObject.Get(); b && b != &own) DeliverToObject(*b, other, enter, enterKey);
}

void PhysicsSystem::Impl::DeliverToObject(Object& o, Collider::Impl& other, bool enter,
                                          const Pair* enterKey) {
  // Components added by a callback joined after the event arose: they are not told.
  const size_t n = o.Components().size();
  for (size_t i = 0; i < n && i < o.Components().size(); ++i) {
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    if (enterKey && !EnterStillDue(*enterKey)) return;
    Component* comp = o.Components()[i].get();
    if (comp->IsDestroyed()) continue;
    // A contact in a component's first frame comes before the frame's start phase; its
    // OnStart runs first, as it would have before any update.
    o.world().StartEarly(*comp);
    if (comp->IsDestroyed() || !o.ActiveInHierarchy()) continue;
    if (enter)
      comp->OnTriggerEnter(*other.owner);
    else
      comp->OnTriggerExit(*other.owner);
  }
}

void PhysicsSystem::Impl::DrainOwed() {
  if (draining) return;  // the outer drain delivers what nested calls add
  draining = true;
  while (owedCursor < owed.size()) {
    size_t i = owedCursor++;
    if (owed[i].toA) {
      owed[i].toA = false;
      PendingEvent e = owed[i];
      Deliver(*e.pair.a, e.bodyA, *e.pair.b, false, nullptr);
    }
    if (owed[i].toB) {
      owed[i].toB = false;
      PendingEvent e = owed[i];
      Deliver(*e.pair.b, e.bodyB, *e.pair.a, false, nullptr);
    }
  }
  owed.clear();
  owedCursor = 0;
  draining = false;
}

// ---- registration -------------------------------------------------------------------------

void RegisterPhysicsComponents() {
  RegisterOnce("engine.physics", [] {
    Registry& r = Registry::Global();
    // Sizes and offsets past these make no sense in a scene and overflow what is built from
    // them (the navigation grid, Bullet's bounds).
    const FieldRange size{0, kMaxColliderExtent};
    const FieldRange offset{-kMaxColliderExtent, kMaxColliderExtent};
    r.Add<BoxCollider>("BoxCollider")
        .Field("isTrigger", &BoxCollider::isTrigger)
        .Field("center", &BoxCollider::center, offset)
        .Field("size", &BoxCollider::size, size);
    r.Add<SphereCollider>("SphereCollider")
        .Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center, offset)
        .Field("radius", &SphereCollider::radius, size);
    r.Add<CapsuleCollider>("CapsuleCollider")
        .Field("isTrigger", &CapsuleCollider::isTrigger)
        .Field("center", &CapsuleCollider::center, offset)
        .Field("radius", &CapsuleCollider::radius, size)
        .Field("height", &CapsuleCollider::height, size)
        .Field("direction", &CapsuleCollider::direction);
    r.Add<MeshCollider>("MeshCollider")
        .Field("isTrigger", &MeshCollider::isTrigger)
        .Field("center", &MeshCollider::center, offset)
        .Field("vertices", &MeshCollider::vertices)
        .Field("indices", &MeshCollider::indices)
        .Field("plane", &MeshCollider::plane)
        .Field("planeSize", &MeshCollider::planeSize, size);
    r.Add<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("detectCollisions", &Rigidbody::detectCollisions)
        .Field("freezeRotation", &Rigidbody::freezeRotation);
    r.Add<CharacterController>("CharacterController")
        .Field("center", &CharacterController::center, offset)
        .Field("height", &CharacterController::height, size)
        .Field("radius", &CharacterController::radius, size)
        .Field("slopeLimit", &CharacterController::slopeLimit)
        .Field("stepOffset", &CharacterController::stepOffset)
        .Field("skinWidth", &CharacterController::skinWidth)
        .Field("minMoveDistance", &CharacterController::minMoveDistance);
  });
}

}  // namespace eng
