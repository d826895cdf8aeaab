// CharacterController: an upright capsule moved by code through the physical colliders with
// our own sweep and slide (Bullet's convex casts through PhysicsSystem::CapsuleCast). It slides
// along walls, climbs steps up to `stepOffset`, stands on slopes up to `slopeLimit`, never
// tunnels however far one move goes, passes through triggers and obeys the layer collision
// matrix of its object's layer.
//
// The controller is itself a capsule collider (not a trigger, without a body), so trigger
// volumes see a walking character and send OnTriggerEnter/Exit to both sides, ray casts and
// sweeps hit it and other controllers are blocked by it. Its own moves leave it out.
//
// How a move works, as built:
//  - Start: a capsule lying inside a collider, or more than 1 cm inside its skin (a teleport,
//    something placed on it), is pushed out along the shortest way, in up to four passes.
//  - Up: the upward part of the motion; a grounded character walking (not jumping) also lifts
//    by stepOffset, which is what lets it climb steps and ramps.
//  - Side: the horizontal part, sliding along whatever it meets (up to four slides). Every
//    surface met here counts as a wall, so a move never climbs more than the lift: a walkable
//    ramp is climbed while its rise over one move stays under stepOffset (up to 18 m/s on 45
//    degrees at 60 frames a second with the defaults).
//  - Down: the lift and the downward part. A character grounded before the move also looks
//    stepOffset (plus the rise of a slope at slopeLimit over the move) further down and snaps
//    onto walkable ground found there, so walking down stairs or a slope stays grounded.
//    Walkable ground stops the fall; a steeper surface is slid down.
//  - A lifted move that ends on no walkable ground (against a steep slope, off a ledge) is made
//    again without the lift, so the lift never ratchets the character up a steep slope.
//  - The capsule keeps skinWidth between itself and what it touches, measured square to the
//    surface (the sweeps use the capsule grown by the skin).
// Depends on: Physics.h (the collider registry and sweeps), core.
#pragma once

#include <cstdint>

#include "engine/physics/Physics.h"

namespace eng {

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
  return a = a | b;
}
// Whether `flags` holds any of `which`.
constexpr bool HasAny(CollisionFlags flags, CollisionFlags which) {
  return (flags & which) != CollisionFlags::None;
}

// `center`, `radius` and `height` (cap to cap) are the capsule's, in the object's local space
// and scaled like a CapsuleCollider's; the capsule always stands along the world's up axis.
// Setting the Transform teleports the character; its next Move pushes it out of anything it
// landed in. Other colliders are seen as placed at the last physics step (or SyncTransforms).
class CharacterController : public CapsuleCollider {
 public:
  float slopeLimit = 45;           // degrees: steeper ground is not walkable
  float stepOffset = 0.3f;         // metres: the highest step climbed while walking
  float skinWidth = 0.08f;         // metres kept between the capsule and what it touches
  float minMoveDistance = 0.001f;  // a shorter motion does not move (a push-out still happens)

  CharacterController();

  // Moves the object by `motion` (metres, world space) and reports what it touched. Does
  // nothing and returns None while the controller is disabled or its object is off.
  CollisionFlags Move(Vec3 motion);
  // Moves horizontally at `speed` (metres per second, y ignored) for this frame's delta, with
  // gravity building up while airborne; returns IsGrounded().
  bool SimpleMove(Vec3 speed);

  // Whether the last move ended on walkable ground (a motion shorter than minMoveDistance
  // keeps the previous answer).
  bool IsGrounded() const { return moveState->grounded; }
  // The last move's displacement over the frame's delta time (zero for a zero delta); a push
  // out of other colliders is not part of it.
  Vec3 Velocity() const { return moveState->velocity; }
  // What the last move touched.
  CollisionFlags Flags() const { return moveState->flags; }

  void OnEnable() override;

 private:
  // What the last moves left; a copy (Instantiate) starts standing still.
  struct MoveState {
    bool grounded = false;
    Vec3 velocity;
    CollisionFlags flags = CollisionFlags::None;
    Vec3 fallVelocity;  // gravity built up by SimpleMove
  };
  RunState<MoveState> moveState;
};

}  // namespace eng
