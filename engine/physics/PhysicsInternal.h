// Physics internals shared by the module's source files: the per-collider and per-body state
// behind Collider::Impl and Rigidbody::Impl, and the system that owns the Bullet world.
//
// Layout of the simulation:
//  - Every enabled collider has a Bullet shape and a btCollisionObject posed at its world pose.
//  - Non-trigger colliders without a rigid body are static objects in the dynamics world;
//    non-trigger colliders of a body are children of the body's compound shape. Triggers are
//    not in the dynamics world at all: they never push anything.
//  - Trigger pairs come from our own sweep over every collider's bounds, per pair of layers
//    that collide, and an exact narrow phase (closed-form for the primitive pairs, Bullet's
//    contactPairTest for the rest), so static triggers moved by code cost no broadphase
//    upkeep. A pair of colliders neither of which changed since the last step keeps its
//    answer without a test.
//  - A collider whose transform chain (its object's and its parents' local values) did not
//    change is not posed again, so standing colliders cost a comparison per step. Bullet
//    updates the bounds of moving bodies only; static objects get theirs when we pose them.
// The registries hold raw pointers: a collider or body removes itself in OnDisable and in
// its destructor, so an entry never outlives its component.
// Depends on: Physics.h, Geometry.h, Bullet.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/physics/Geometry.h"
#include "engine/physics/Physics.h"

namespace eng {

namespace phys {

inline btVector3 ToBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

using LayerMasks = std::array<uint32_t, 32>;

inline int LayerIndex(int layer) {
  return layer >= 0 && layer < 32 ? layer : 0;
}
inline bool LayersCollide(const LayerMasks& m, int a, int b) {
  return ((m[a] >> b) & (m[b] >> a) & 1u) != 0;
}

// What a collider's Bullet shape was built from; a change rebuilds it.
struct ShapeParams {
  ShapeKind kind = ShapeKind::None;
  float a = 0, b = 0, c = 0;  // sphere: radius; box: size; capsule: radius, height; plane: size
  int direction = 1;
  bool plane = false;
  Vec3 scale = Vec3::One();
  const void* vertexData = nullptr;
  size_t vertexCount = 0;
  size_t indexCount = 0;
  bool operator==(const ShapeParams&) const = default;
};

enum class Place { None, Static, Compound };

ShapeKind KindOf(const Collider& c);
ShapeParams ReadShapeParams(const Collider& c, ShapeKind kind, Vec3 scale);
// The collider's shape in its own frame (centre at the origin); false when it has none (a
// zero radius, a mesh with no triangles). `meshMin`/`meshMax` receive a mesh's local bounds.
bool LocalShapeOf(const Collider& c, const ShapeParams& p, WorldShape& out, btVector3& meshMin,
                  btVector3& meshMax);

}  // namespace phys

struct Collider::Impl {
  PhysicsSystem::Impl* system = nullptr;
  Collider* owner = nullptr;
  uint64_t serial = 0;
  phys::ShapeKind kind = phys::ShapeKind::None;
  bool registered = false;
  size_t index = 0;     // in the system's registry while registered
  size_t allIndex = 0;  // in the system's list of every collider state

  // The Bullet shape and its source data.
  phys::ShapeParams params;
  bool hasParams = false;
  std::vector<float> meshVertices;  // scaled, three floats per vertex
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;  // read by the mesh shape
  std::unique_ptr<btCollisionShape> shape;
  phys::WorldShape localShape;  // the shape in the collider's own frame
  btVector3 meshMin{0, 0, 0}, meshMax{0, 0, 0};
  btCollisionObject object;

  // The pose read at the last sync and the shape placed there.
  bool posed = false;
  Vec3 pos, scaleSeen = Vec3::One(), centerSeen;
  Quat rot;
  Object* parentSeen = nullptr;
  // The local values of the object and its parents the pose was read from; a deeper chain
  // is read afresh every step.
  struct Link {
    const Object* object;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  static constexpr int kChainDepth = 6;
  Link chain[kChainDepth];
  int chainLength = 0;  // 0: none recorded
  // Changed in a way trigger pairs can see (pose, shape, layer, trigger flag, taking part)
  // since the pairs were last found.
  bool changed = true;
  bool changedNow = true;  // `changed` as this step's pair search saw it
  phys::WorldShape world;
  bool live = false;  // has a shape and takes part in pairs and queries
  bool trigger = false;
  int layer = 0;

  // Where the shape sits in the dynamics world.
  Rigidbody::Impl* body = nullptr;  // the nearest enabled body on the object or a parent
  bool needsResolve = true;
  phys::Place place = phys::Place::None;
  int compoundIndex = -1;

  uint32_t pairCount = 0;  // current overlapping pairs that name this collider
};

struct Rigidbody::Impl {
  PhysicsSystem::Impl* system = nullptr;
  Rigidbody* owner = nullptr;
  bool registered = false;
  size_t index = 0;

  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;
  std::vector<Collider::Impl*> attached;  // every collider whose nearest body this is
  bool compoundDirty = true;
  bool inWorld = false;

  struct Settings {
    float mass = 0, drag = 0, angularDrag = 0, fixedDelta = 0;
    bool useGravity = false, isKinematic = false, detectCollisions = false, freezeRotation = false;
    int layer = 0;
    bool operator==(const Settings&) const = default;
  } applied;
  bool hasApplied = false;
  size_t allIndex = 0;

  bool posed = false;
  Vec3 lastPos;  // the pose written back (or read) at the last step
  Quat lastRot;
  bool hasMoveTarget = false;
  Vec3 moveTarget;
};

struct PhysicsSystem::Impl {
  Impl(PhysicsSystem& inOwner, World& inWorld);
  ~Impl();
  // The simulation state behind a collider (null until it is first enabled).
  static const Collider::Impl* StateOf(const Collider& c) { return c.run->impl; }

  // ---- registry ----
  void Adopt(Collider::Impl& c);
  void Register(Collider::Impl& c);
  // Takes the collider out of the simulation; with `notify`, sends the exits it owes now.
  void Unregister(Collider::Impl& c, bool notify);
  void Forget(Collider::Impl& c);  // the collider's destructor
  void Adopt(Rigidbody::Impl& b);
  void Register(Rigidbody::Impl& b);
  void Unregister(Rigidbody::Impl& b);
  void Forget(Rigidbody::Impl& b);

  // ---- step ----
  void Step(float fixedDelta);
  void RefreshSettings();
  void SyncAll();
  void SyncCollider(Collider::Impl& c);
  void PoseCollider(Collider::Impl& c, Vec3 pos, Quat rot, Vec3 scale, Vec3 center);
  static void RecordChain(Collider::Impl& c);
  static bool ChainUnchanged(const Collider::Impl& c);
  void Resolve(Collider::Impl& c);
  void Detach(Collider::Impl& c);
  void SetPlace(Collider::Impl& c, phys::Place place);
  void RebuildShape(Collider::Impl& c, const phys::ShapeParams& p);
  void SyncBody(Rigidbody::Impl& b);
  void RebuildBody(Rigidbody::Impl& b, const Rigidbody::Impl::Settings& s);
  void WriteBack();
  void FindTouching();
  struct SapEntry;
  void SweepLayers(const std::vector<SapEntry>& a, size_t liveA, const std::vector<SapEntry>& b,
                   size_t liveB);
  void Candidate(const SapEntry& e, const SapEntry& f);
  bool Touching(Collider::Impl& a, Collider::Impl& b);
  void Diff();
  void Dispatch();

  // ---- events ----
  struct Pair {
    uint64_t sa = 0, sb = 0;  // serials, sa < sb
    Collider::Impl* a = nullptr;
    Collider::Impl* b = nullptr;
    bool toldA = false, toldB = false;  // the enter reached that side
    uint32_t seen = 0;                  // the diff's stamp: still touching this step
    bool operator<(const Pair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
  };
  struct PendingEvent {
    Pair pair;
    bool toA = false, toB = false;  // sides still to be told
    Ref<Object> bodyA, bodyB;       // the sides' rigid body objects when the event arose
  };
  PendingEvent MakeEvent(const Pair& p, bool toA, bool toB) const;
  Pair* FindCurrent(const Pair& key);
  void Deliver(Collider::Impl& self, const Ref<Object>& bodyObject, Collider::Impl& other, bool enter,
               const Pair* enterKey);
  void DeliverToObject(Object& o, Collider::Impl& other, bool enter, const Pair* enterKey);
  bool EnterStillDue(const Pair& key);
  void DrainOwed();
  static bool Gone(const Collider::Impl& c);

  // ---- queries ----
  bool Accepts(const Collider::Impl& c, uint32_t layerMask, QueryTriggers triggers) const;

  PhysicsSystem& owner;
  World& world;
  phys::LayerMasks layers{};
  Vec3 gravityApplied{0, 0, 0};
  float fixedDelta = 1.0f / 60.0f;

  // Bullet, in construction order.
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btOverlapFilterCallback> filter;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics;

  std::vector<Collider::Impl*> colliders;  // registered
  std::vector<Collider::Impl*> all;        // every collider state made for this system
  std::vector<Rigidbody::Impl*> bodies;    // registered
  std::vector<Rigidbody::Impl*> allBodies;
  bool attachmentsDirty = false;

  // The sweep runs along the axis on which the colliders spread most (a road of walkers
  // along z would make an x sweep quadratic); the others are tested per candidate. Each layer
  // has its own list, so colliders of layers that never pair (walkers among walkers) are
  // never candidates.
  struct SapEntry {
    float lo, hi;              // on the sweep axis
    float lo1, hi1, lo2, hi2;  // on the other two
    Collider::Impl* c;
    bool trigger;
    bool changed;
  };
  struct SapLayer {
    std::vector<SapEntry> entries;  // kept sorted by `lo` from step to step; live ones first
    size_t live = 0;
    bool anyTrigger = false;
    bool anyChanged = false;
  };
  SapLayer sap[32];
  bool sapDirty = true;
  bool sapUnsorted = true;  // rebuilt or the axis changed: a full sort, not an insertion sort
  int sapAxis = 0;
  phys::LayerMasks layersPaired{};  // the layer matrix the current pairs were found with

  std::vector<Pair> touching;  // this step, in sweep order
  std::vector<Pair> fresh;     // this step's pairs that were not touching before
  std::vector<Pair> current;   // overlapping as of the last diff, indexed by `slots`
  std::vector<Pair> merged;
  std::vector<uint32_t> slots;  // open addressing over `current`: index + 1, 0 for empty
  uint32_t stamp = 0;
  void Reindex();
  std::vector<PendingEvent> exits;
  std::vector<PendingEvent> enters;
  std::vector<PendingEvent> owed;  // exits sent by Unregister, delivered in order
  size_t owedCursor = 0;
  bool draining = false;
};

}  // namespace eng
