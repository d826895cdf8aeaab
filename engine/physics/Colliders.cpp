// Collider components: their shapes (scaled by the object's world scale) and their place in
// the PhysicsSystem's registry. A collider joins the system in OnEnable and leaves it in
// OnDisable and in its destructor; its Bullet shape is (re)built at the next sync from the
// field values then, so fields set right after AddComponent count.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace phys {
namespace {

float MaxAbs(float a, float b) {
  return std::max(std::fabs(a), std::fabs(b));
}
bool Finite(float v) {
  return std::isfinite(v);
}

}  // namespace

// A CharacterController derives from CapsuleCollider, so it comes out as Capsule here. OnEnable
// stores the answer once per collider, and a class matching none of the four gets None, which
// never yields a shape.
ShapeKind KindOf(const Collider& c) {
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
  if (dynamic_cast<const MeshCollider*>(&c)) return ShapeKind::Mesh;
  return ShapeKind::None;
}

// Gathers the values the shape depends on, world scale included, so that SyncCollider can compare
// them with the stored set and rebuild only on a difference. `kind` must be what KindOf gives for
// `c`, since the casts below are unchecked.
ShapeParams ReadShapeParams(const Collider& c, ShapeKind kind, Vec3 scale) {
  ShapeParams p;
  p.kind = kind;
  p.scale = scale;
  switch (kind) {
    case ShapeKind::Sphere:
      p.a = static_cast<const SphereCollider&>(c).radius;
      break;
    case ShapeKind::Box: {
      Vec3 s = static_cast<const BoxCollider&>(c).size;
      p.a = s.x;
      p.b = s.y;
      p.c = s.z;
      break;
    }
    case ShapeKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      p.a = cap.radius;
      p.b = cap.height;
      p.direction = cap.direction;
      break;
    }
    case ShapeKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      p.plane = m.plane;
      p.a = m.planeSize;
      if (!m.plane) {
        // A mesh is represented by its vertex address and two counts, not by its contents, so
        // values overwritten in place leave these params as they were.
        p.vertexData = m.vertices.data();
        p.vertexCount = m.vertices.size();
        p.indexCount = m.indices.size();
      }
      break;
    }
    case ShapeKind::None:
      break;
  }
  return p;
}

// Builds the scaled shape around the collider's own centre, not yet rotated or moved. False means
// no usable shape: RebuildShape then leaves the collider without one and WorldBounds shrinks to a
// point. The mesh bounds are written only for meshes and planes, so callers set them to zero
// first.
bool LocalShapeOf(const Collider& c, const ShapeParams& p, WorldShape& out, btVector3& meshMin,
                  btVector3& meshMax) {
  out = WorldShape();
  Vec3 s = p.scale;
  switch (p.kind) {
    case ShapeKind::Sphere: {
      // A sphere stays a sphere under uneven scale by taking the largest factor: radius 0.5 with
      // scale (1, -3, 2) gives 1.5.
      float r = p.a * std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
      // Written as !(r > 0) so that NaN is refused along with zero and negative radii.
      if (!(r > 0) || !Finite(r)) return false;
      out.kind = ShapeKind::Sphere;
      out.radius = r;
      return true;
    }
    case ShapeKind::Box: {
      btVector3 half(std::fabs(p.a * s.x) * 0.5f, std::fabs(p.b * s.y) * 0.5f, std::fabs(p.c * s.z) * 0.5f);
      if (!Finite(half.x()) || !Finite(half.y()) || !Finite(half.z())) return false;
      out.kind = ShapeKind::Box;
      out.half = half;
      return true;
    }
    case ShapeKind::Capsule: {
      // A direction outside 0 to 2 falls back to the y axis. RebuildShape repeats this rule and
      // must agree with it, or the segment and Bullet's capsule would lie along different axes.
      int dir = p.direction >= 0 && p.direction <= 2 ? p.direction : 1;
      float sc[3] = {s.x, s.y, s.z};
      float radial = MaxAbs(sc[(dir + 1) % 3], sc[(dir + 2) % 3]);
      float r = p.a * radial;
      float h = p.b * std::fabs(sc[dir]);
      if (!(r > 0) || !Finite(r) || !Finite(h)) return false;
      // Height counts cap to cap, so height 2 with radius 0.5 leaves a half segment of 0.5. With
      // height 0.5 the difference is negative and clamps to 0, leaving a sphere of radius 0.5.
      float halfSegment = std::max(0.0f, h * 0.5f - r);
      btVector3 axis(0, 0, 0);
      axis[dir] = halfSegment;
      out.kind = ShapeKind::Capsule;
      out.radius = r;
      out.segA = -axis;
      out.segB = axis;
      return true;
    }
    case ShapeKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      if (p.plane) {
        btVector3 half(std::fabs(p.a * s.x) * 0.5f, 0, std::fabs(p.a * s.z) * 0.5f);
        if (!Finite(half.x()) || !Finite(half.z())) return false;
        out.kind = ShapeKind::Box;  // a flat square is a box with no height
        out.half = half;
        meshMin = -half;
        meshMax = half;
        return true;
      }
      bool any = false;
      btVector3 lo(0, 0, 0), hi(0, 0, 0);
      const int nv = static_cast<int>(m.vertices.size());
      // Testing i + 2 keeps an unfinished last triangle out and copes with an empty list without
      // unsigned wrap-around.
      for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        int t[3] = {m.indices[i], m.indices[i + 1], m.indices[i + 2]};
        // One bad index drops the whole triangle, as in RebuildShape, so these bounds cover just
        // the triangles Bullet is given.
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= nv || t[1] >= nv || t[2] >= nv) continue;
        for (int k : t) {
          btVector3 v = ToBt(Vec3::Scale(m.vertices[k], s));
          // The first vertex seeds both corners; otherwise a mesh spanning 5 to 7 on an axis would
          // get bounds starting at 0.
          if (!any) lo = hi = v;
          lo.setMin(v);
          hi.setMax(v);
          any = true;
        }
      }
      // With no valid triangle RebuildShape stops early, so Bullet is never asked to build a tree
      // over nothing.
      if (!any) return false;
      out.kind = ShapeKind::Mesh;
      meshMin = lo;
      meshMax = hi;
      return true;
    }
    case ShapeKind::None:
      break;
  }
  return false;
}

}  // namespace phys

void PhysicsSystem::Impl::RebuildShape(Collider::Impl& c, const phys::ShapeParams& p) {
  // Out of the dynamics world (and any compound) first: Bullet caches per-shape algorithms.
  SetPlace(c, phys::Place::None);
  // Stored before the shape is attempted, so params that give no shape are not tried again each
  // step, only once they change. Clearing `posed` makes SyncCollider place the new shape.
  c.params = p;
  c.hasParams = true;
  c.posed = false;
  // Released from user to used: the object points at the shape, the shape at the mesh array, and
  // that array into the two vectors.
  c.object.setCollisionShape(nullptr);
  c.shape.reset();
  c.meshArray.reset();
  c.meshVertices.clear();
  c.meshIndices.clear();
  c.meshMin = c.meshMax = btVector3(0, 0, 0);
  if (!phys::LocalShapeOf(*c.owner, p, c.localShape, c.meshMin, c.meshMax)) {
    c.localShape = phys::WorldShape();
    return;
  }
  const phys::WorldShape& l = c.localShape;
  switch (p.kind) {
    case phys::ShapeKind::Sphere:
      c.shape = std::make_unique<btSphereShape>(l.radius);
      break;
    case phys::ShapeKind::Box:
      c.shape = std::make_unique<btBoxShape>(l.half);
      break;
    case phys::ShapeKind::Capsule: {
      // Bullet's capsule height is the distance between the cap centres, so height 2 with radius
      // 0.5 passes 1 here.
      float height = (l.segB - l.segA).length();
      int dir = p.direction >= 0 && p.direction <= 2 ? p.direction : 1;
      if (dir == 0)
        c.shape = std::make_unique<btCapsuleShapeX>(l.radius, height);
      else if (dir == 2)
        c.shape = std::make_unique<btCapsuleShapeZ>(l.radius, height);
      else
        c.shape = std::make_unique<btCapsuleShape>(l.radius, height);
      break;
    }
    case phys::ShapeKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(*c.owner);
      // The local shape of a plane is a flat box, but Bullet gets two real triangles. Their
      // winding makes the normals point up the local y axis.
      if (p.plane) {
        float hx = l.half.x(), hz = l.half.z();
        c.meshVertices = {-hx, 0, -hz, -hx, 0, hz, hx, 0, hz, hx, 0, -hz};
        c.meshIndices = {0, 1, 2, 0, 2, 3};
      } else {
        for (const Vec3& v : m.vertices) {
          // Scale is baked into the vertices, which is why a scale change needs a rebuild.
          // Vertices that no triangle uses are copied too, so the indices keep their meaning.
          Vec3 sv = Vec3::Scale(v, p.scale);
          c.meshVertices.insert(c.meshVertices.end(), {sv.x, sv.y, sv.z});
        }
        const int nv = static_cast<int>(m.vertices.size());
        // Starts with the leftover indices: 7 indices with one bad triangle report 1 + 3 = 4.
        size_t dropped = m.indices.size() % 3;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
          int a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
          if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) {
            dropped += 3;
            continue;
          }
          c.meshIndices.insert(c.meshIndices.end(), {a, b, d});
        }
        if (dropped)
          Log::Warning("MeshCollider on " + c.owner->object().Path() + ": " + std::to_string(dropped) +
                       " indices name no vertex or leave a triangle unfinished; those are skipped");
      }
      // The array keeps pointers into both vectors instead of copying, so they must be filled
      // before this and stay untouched while the shape lives.
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(c.meshVertices.size() / 3), c.meshVertices.data(),
          static_cast<int>(3 * sizeof(float)));
      auto mesh = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      // A borrowed pointer; `c.shape` owns the mesh. A plane leaves it null because it is tested
      // as a box.
      if (!p.plane) c.localShape.mesh = mesh.get();
      c.shape = std::move(mesh);
      break;
    }
    case phys::ShapeKind::None:
      break;
  }
  c.object.setCollisionShape(c.shape.get());
}

// ---- Collider -----------------------------------------------------------------------------

uint64_t Collider::NextSerial() {
  // Process-wide so colliders copied between Worlds still order by creation; main thread only.
  static uint64_t next = 0;
  return ++next;
}

void Collider::OnEnable() {
  // The impl is made on the first enable and kept through later disables. In a world without a
  // PhysicsSystem it stays null, and the next enable tries again.
  if (!run->impl) {
    PhysicsSystem* system = world().GetSystem<PhysicsSystem>();
    if (!system) return;
    run->impl = new Impl();
    run->impl->owner = this;
    run->impl->serial = run->serial;
    run->impl->kind = phys::KindOf(*this);
    // Adopt sets the impl's `system`, which the check below relies on before registering.
    system->impl->Adopt(*run->impl);
  }
  if (run->impl->system) run->impl->system->Register(*run->impl);
}

void Collider::OnDisable() {
  // Passing true delivers the owed exits during this call, so callbacks can run before it returns.
  if (run->impl && run->impl->system) run->impl->system->Unregister(*run->impl, true);
}

Collider::~Collider() {
  if (!run->impl) return;
  // Forget sends no events and removes the raw pointers the system holds, so it has to precede the
  // delete. `system` is null if the PhysicsSystem went first.
  if (run->impl->system) run->impl->system->Forget(*run->impl);
  delete run->impl;
  run->impl = nullptr;
}

// Walks up from the collider's own object, so the nearest active and enabled body wins. It
// searches on each call and does not wait for a sync.
Rigidbody* Collider::AttachedRigidbody() const {
  for (const Object* o = &object(); o; o = o->Parent())
    for (const auto& c : o->Components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->IsActiveAndEnabled()) return rb;
  return nullptr;
}

// Works from the current Transform and fields, not the pose of the last sync, so it also answers
// for a collider that was never enabled.
void Collider::WorldBounds(Vec3& outMin, Vec3& outMax) const {
  const Transform& t = transform();
  Vec3 scale = t.LossyScale();
  phys::ShapeKind kind = run->impl ? run->impl->kind : phys::KindOf(*this);
  phys::ShapeParams p = phys::ReadShapeParams(*this, kind, scale);
  phys::WorldShape w;
  btVector3 meshMin(0, 0, 0), meshMax(0, 0, 0);
  btMatrix3x3 basis(phys::ToBt(t.Rotation().Normalized()));
  // The centre is scaled, then rotated, then moved: centre (0, 1, 0) at scale 2 lies 2 units along
  // the object's own up axis.
  btVector3 origin = phys::ToBt(t.Position()) + basis * phys::ToBt(Vec3::Scale(scale, center));
  if (!phys::LocalShapeOf(*this, p, w, meshMin, meshMax)) {
    outMin = outMax = phys::FromBt(origin);
    return;
  }
  if (w.kind == phys::ShapeKind::Mesh) {
    // Exact bounds from the vertices, for navigation builds.
    const auto& m = static_cast<const MeshCollider&>(*this);
    btVector3 lo = origin, hi = origin;
    bool any = false;
    for (int i : m.indices) {
      if (i < 0 || i >= static_cast<int>(m.vertices.size())) continue;
      btVector3 v = origin + basis * phys::ToBt(Vec3::Scale(m.vertices[i], scale));
      if (!any) lo = hi = v;
      lo.setMin(v);
      hi.setMax(v);
      any = true;
    }
    outMin = phys::FromBt(lo);
    outMax = phys::FromBt(hi);
    return;
  }
  // LocalShapeOf leaves the segment ends relative to the centre, while ComputeBounds takes a shape
  // placed in the world, so centre, basis and ends are set first, as in PoseCollider.
  btVector3 segA = w.segA, segB = w.segB;
  w.center = origin;
  w.basis = basis;
  w.segA = origin + basis * segA;
  w.segB = origin + basis * segB;
  phys::ComputeBounds(w, meshMin, meshMax);
  outMin = phys::FromBt(w.aabbMin);
  outMax = phys::FromBt(w.aabbMax);
}

}  // namespace eng
