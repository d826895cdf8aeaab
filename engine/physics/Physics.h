// Physics: colliders, trigger volumes, rigid bodies and scene queries over Bullet.
// Colliders follow their objects' transforms every physics step; simulated (non-kinematic)
// bodies write their pose back. Trigger enter/exit are diffed per physics step from the real
// (narrow-phase) overlapping pairs and sent to the components of both objects, for
// trigger-trigger pairs too. Layers and their collision matrix come from assets/project.json.
//
// Trigger rules, as built:
//  - A pair of enabled colliders on active objects whose layers collide and of which at least
//    one is a trigger overlaps or not; no rigid body is needed (static against static counts).
//  - Each physics step collects its enters and exits first, then delivers them: exits before
//    enters, in the colliders' creation order. Each side is every component of the collider's
//    object (and of its rigid body's object) that is not destroyed and whose object is active,
//    disabled components included.
//  - Disabling, switching off or destroying a collider sends the exits it owes from its
//    OnDisable: at once for a disable or switch-off, at the frame's flush for a destroy (or in
//    a physics step before it). Its own side hears them only while its object is active.
//  - A collider enabled (or created) inside a volume enters at the next step.
// Depends on: core, Bullet (in the .cpp files and PhysicsInternal.h only).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "engine/core/World.h"

namespace eng {

class Rigidbody;
class PhysicsSystem;

// The largest size, radius, height or centre offset (in metres, any axis) scene data may give a
// collider: a kilometre-scale map needs a tenth of it.
inline constexpr float kMaxColliderExtent = 10000.0f;

enum class QueryTriggers { Ignore, Collide };
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// The base of every collider. Enabled = the component's enabled flag. `center` is in the
// object's local space; sizes are scaled by the object's world scale.
class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center;

  // The rigid body on this object or a parent, if any; a collider without one is static.
  Rigidbody* AttachedRigidbody() const;
  // The world-space bounding box (for navigation mesh builds and debugging).
  void WorldBounds(Vec3& outMin, Vec3& outMax) const;

  void OnEnable() override;
  void OnDisable() override;
  ~Collider() override;

  // Physics internals (PhysicsInternal.h).
  struct Impl;

 private:
  friend class PhysicsSystem;
  friend class CharacterController;
  static uint64_t NextSerial();
  // A copy (Instantiate) takes the data, never the simulation state: it registers with the
  // physics system on its own and comes later in creation order.
  struct Runtime {
    Impl* impl = nullptr;
    uint64_t serial = NextSerial();  // creation order: the order of query results and events
  };
  RunState<Runtime> run;
};

class BoxCollider : public Collider {
 public:
  Vec3 size = Vec3::One();
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
};

// Axis along the object's local x (0), y (1) or z (2).
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
};

// A static triangle mesh in the object's local space; or, with `plane` set, a flat square of
// `planeSize` metres centred on the object (the ground). A new vertex or index list (or a
// resize) is picked up at the next step; values edited in place need a disable and enable.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle
  bool plane = false;
  float planeSize = 10.0f;
};

class Rigidbody : public Component {
 public:
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool detectCollisions = true;
  bool freezeRotation = false;

  Vec3 Velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 v);
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // Kinematic bodies move to this pose at the next step (pushing simulated ones on the way);
  // a simulated body is placed there before the next step.
  void MovePosition(Vec3 position);

  void OnEnable() override;
  void OnDisable() override;
  ~Rigidbody() override;

  // Physics internals (PhysicsInternal.h).
  struct Impl;

 private:
  friend class PhysicsSystem;
  // A copy (Instantiate) takes the data, never the velocity or other simulation state: it
  // registers with the physics system on its own.
  struct Runtime {
    Impl* impl = nullptr;
  };
  RunState<Runtime> run;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

constexpr uint32_t kAllLayers = 0xffffffffu;

// The World's physics; added to every World by the engine. Queries see colliders as of the
// last step (or as placed since, for static ones moved in code: call SyncTransforms()).
class PhysicsSystem : public WorldSystem {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;
  static PhysicsSystem& Of(World& world);

  Vec3 gravity{0, -9.81f, 0};

  // The nearest hit; a ray that starts inside a collider does not hit that one.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& outHit,
               uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  // Colliders whose shapes touch the sphere, in the colliders' creation order.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  bool CheckSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::Ignore);
  // Sweeps: the shape moves along `direction` up to `maxDistance` and reports the first
  // collider it meets: the distance travelled, the point on that collider and its surface
  // normal there (facing the shape). A shape that starts touching or inside a collider hits
  // it at distance 0 if it moves into it, and misses it if it moves away or along its
  // surface. Triggers never block a sweep unless asked for. `ignore` leaves one collider out
  // (a character controller's own capsule). Ties in distance go to the older collider. The
  // capsule runs from the centre of one cap (`point1`) to the other (`point2`); equal points
  // make a sphere.
  bool CapsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                   RaycastHit& outHit, uint32_t layerMask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::Ignore, const Collider* ignore = nullptr);
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& outHit,
                  uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore,
                  const Collider* ignore = nullptr);
  // Pushes every collider's transform to the simulation now.
  void SyncTransforms();
  // Which layers collide: bit b of entry a set when layers a and b do (all of them by default).
  // The engine's assembly passes the project settings' matrix.
  void SetLayerCollisions(const std::vector<uint32_t>& matrix);

  void PhysicsStep(float fixedDelta) override;

  struct Impl;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;
  std::unique_ptr<Impl> impl;
};

// Registers this module's component types (called by the engine's registration).
void RegisterPhysicsComponents();

}  // namespace eng
