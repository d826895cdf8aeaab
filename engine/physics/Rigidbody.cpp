// Rigidbody: a Bullet rigid body whose shape is the compound of the non-trigger colliders on
// its object and on children without a nearer body. Simulated bodies write their pose back to
// the Transform after each step; a pose changed by code in between teleports them. Kinematic
// bodies follow their Transform (or a MovePosition target) and push simulated ones.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace eng {
namespace {

// Our drag slows a body by 1 / (1 + drag dt) per step; Bullet damps by (1 - d)^dt.
float BulletDamping(float drag, float dt) {
  // The negated tests also send a NaN drag or step to 0. With drag 1 and dt 0.02, a step keeps 1 /
  // 1.02 = 0.9804 of the speed; raised to 1 / dt = 50 that is about 0.37, so the result is about
  // 0.63, and Bullet's (1 - 0.63)^0.02 gives 0.9804 back.
  if (!(drag > 0) || !(dt > 0)) return 0;
  float keep = std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt);
  return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

btTransform PoseOf(const Transform& t) {
  return btTransform(phys::ToBt(t.Rotation().Normalized()), phys::ToBt(t.Position()));
}

bool Near(const btTransform& a, const btTransform& b) {
  constexpr float kTolerance = 1e-6f;
  if ((a.getOrigin() - b.getOrigin()).length2() > kTolerance * kTolerance) return false;
  for (int i = 0; i < 3; ++i)
    if ((a.getBasis()[i] - b.getBasis()[i]).length2() > kTolerance * kTolerance) return false;
  return true;
}

}  // namespace

// ---- the system's side --------------------------------------------------------------------

void PhysicsSystem::Impl::SyncBody(Rigidbody::Impl& b) {
  Rigidbody& rb = *b.owner;
  Rigidbody::Impl::Settings s;
  // The floor keeps a simulated body from reaching Bullet with mass 0, which Bullet takes for
  // static. AddForce uses the same floor.
  s.mass = std::max(rb.mass, 1e-3f);
  s.drag = std::max(rb.drag, 0.0f);
  s.angularDrag = std::max(rb.angularDrag, 0.0f);
  // The damping is derived from the step length, so a changed step must count as a changed setting
  // and rebuild the body.
  s.fixedDelta = fixedDelta;
  s.useGravity = rb.useGravity;
  s.isKinematic = rb.isKinematic;
  s.detectCollisions = rb.detectCollisions;
  s.freezeRotation = rb.freezeRotation;
  s.layer = phys::LayerIndex(rb.object().layer);
  if (!b.hasApplied || !(s == b.applied) || b.compoundDirty) RebuildBody(b, s);

  btRigidBody& body = *b.body;
  Transform& t = rb.transform();
  // The compound's children are placed relative to the pose their Transforms were read at.
  btTransform readPose = PoseOf(t);
  // A simulated body jumps to its target: the Transform moves first, then the comparison with
  // lastPos below passes the jump on to Bullet. A kinematic body keeps its target until WriteBack.
  if (b.hasMoveTarget && !s.isKinematic) {
    t.SetPosition(b.moveTarget);
    b.hasMoveTarget = false;
  }
  btTransform pose = PoseOf(t);
  if (s.isKinematic) {
    // Bullet derives the kinematic velocity from the last pose to this one.
    if (b.hasMoveTarget) pose.setOrigin(phys::ToBt(b.moveTarget));
    // The interpolation transform is left alone here, because it holds the last pose that the
    // velocity is derived from.
    body.setWorldTransform(pose);
  } else if (!b.posed || t.Position() != b.lastPos || !(t.Rotation() == b.lastRot)) {
    // A teleport changes only the pose; linear and angular velocity carry on.
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.activate(true);
    b.lastPos = t.Position();
    b.lastRot = t.Rotation();
  }
  b.posed = true;

  // Children placed by code relative to the body move their part of the compound.
  if (b.compound && b.compound->getNumChildShapes() > 0) {
    // With the body read at x = 5 and a collider at x = 6, the child sits at 1. Had a move target
    // just put the body at 9, the new pose would wrongly give -3.
    btTransform inverse = readPose.inverse();
    bool changed = false;
    for (Collider::Impl* c : b.attached) {
      if (c->place != phys::Place::Compound || c->compoundIndex < 0) continue;
      btTransform rel = inverse * c->object.getWorldTransform();
      if (!Near(rel, b.compound->getChildTransform(c->compoundIndex))) {
        // Passing false puts off the bounds update, which then runs once after the loop however
        // many children moved.
        b.compound->updateChildTransform(c->compoundIndex, rel, false);
        changed = true;
      }
    }
    if (changed) {
      b.compound->recalculateLocalAabb();
      // A sleeping body's bounds are not refreshed by the step.
      if (b.inWorld) dynamics->updateSingleAabb(b.body.get());
    }
  }
}

// Takes the body out of the world, applies the settings and adds it again, since Bullet fixes the
// collision group and mask on adding. Until the end b.applied still holds the previous settings. A
// body with mass needs its compound by the inertia step, so its first rebuild must come with
// compoundDirty set.
void PhysicsSystem::Impl::RebuildBody(Rigidbody::Impl& b, const Rigidbody::Impl::Settings& s) {
  btRigidBody& body = *b.body;
  if (b.inWorld) dynamics->removeRigidBody(&body);
  b.inWorld = false;
  btTransform pose = PoseOf(b.owner->transform());

  if (b.compoundDirty) {
    auto compound = std::make_unique<btCompoundShape>();
    btTransform inverse = pose.inverse();
    for (Collider::Impl* c : b.attached) {
      if (c->place != phys::Place::Compound || !c->shape) continue;
      c->compoundIndex = compound->getNumChildShapes();
      compound->addChildShape(inverse * c->object.getWorldTransform(), c->shape.get());
    }
    // The body is pointed at the new shape before the old compound is released below, so it never
    // refers to a freed one.
    body.setCollisionShape(compound->getNumChildShapes() > 0 ? compound.get()
                                                             : static_cast<btCollisionShape*>(&b.empty));
    b.compound = std::move(compound);
    b.compoundDirty = false;
  }

  float mass = s.isKinematic ? 0 : s.mass;
  btVector3 inertia(0, 0, 0);
  if (mass > 0) {
    // Without shapes there is nothing to derive inertia from, so a mass of 2 gets 0.2 about each
    // axis, as a solid ball of radius 0.5 would.
    if (b.compound->getNumChildShapes() > 0)
      b.compound->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (0.1f * mass);
  }
  body.setMassProps(mass, inertia);
  // Read after setMassProps, which itself changes the static flag according to the mass.
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (s.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT;
  body.setCollisionFlags(flags);
  body.setAngularFactor(s.freezeRotation ? 0.0f : 1.0f);
  // A zero angular factor only blocks new spin; what the body already has must be cleared.
  if (s.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
  body.setDamping(BulletDamping(s.drag, s.fixedDelta), BulletDamping(s.angularDrag, s.fixedDelta));
  if (s.useGravity) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  } else {
    // The flag stops addRigidBody from setting the world's gravity again, but gravity set earlier
    // would remain without the reset to zero.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.updateInertiaTensor();
  body.setUserIndex(s.layer);
  // Other setting changes keep Bullet's pose. On a switch to or from kinematic both transforms are
  // set, so no velocity arises from a stale pose.
  if (!b.posed || s.isKinematic != b.applied.isKinematic) {
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.lastPos = b.owner->transform().Position();
    b.lastRot = b.owner->transform().Rotation();
  }

  int group = s.isKinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter;
  int mask = s.isKinematic ? btBroadphaseProxy::AllFilter ^
                                 (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter)
                           : btBroadphaseProxy::AllFilter;
  // Bullet pairs two objects only if each one's mask admits the other's group, so an empty mask
  // here is enough to stop all contacts.
  if (!s.detectCollisions) mask = 0;
  dynamics->addRigidBody(&body, group, mask);
  // After adding: the world puts bodies it takes for static to sleep.
  body.forceActivationState(DISABLE_DEACTIVATION);
  b.inWorld = true;
  b.applied = s;
  b.hasApplied = true;
}

void PhysicsSystem::Impl::WriteBack() {
  for (size_t i = 0; i < bodies.size(); ++i) {
    Rigidbody::Impl& b = *bodies[i];
    if (!b.inWorld) continue;
    Transform& t = b.owner->transform();
    bool moved = false;
    if (!b.applied.isKinematic) {
      const btTransform& tr = b.body->getWorldTransform();
      t.SetPosition(phys::FromBt(tr.getOrigin()));
      t.SetRotation(phys::FromBt(tr.getRotation()));
      moved = true;
    } else if (b.hasMoveTarget) {
      // SyncBody gave Bullet this target before the step; the Transform catches up only now.
      t.SetPosition(b.moveTarget);
      moved = true;
    }
    b.hasMoveTarget = false;
    if (!moved) continue;
    // Read back from the Transform rather than from Bullet, because SyncBody compares exactly and
    // any rounding in between would look like a teleport.
    b.lastPos = t.Position();
    b.lastRot = t.Rotation();
    // The body's colliders, triggers included, move with it before trigger pairs are found.
    for (Collider::Impl* c : b.attached) {
      Transform& ct = c->owner->transform();
      PoseCollider(*c, ct.Position(), ct.Rotation(), c->scaleSeen, c->centerSeen);
    }
  }
}

// ---- Rigidbody ----------------------------------------------------------------------------

void Rigidbody::OnEnable() {
  // The Impl is made on the first enable that finds a PhysicsSystem and is kept through OnDisable,
  // so velocities can still be read and set while disabled.
  if (!run->impl) {
    PhysicsSystem* system = world().GetSystem<PhysicsSystem>();
    if (!system) return;
    run->impl = new Impl();
    run->impl->owner = this;
    system->impl->Adopt(*run->impl);
  }
  if (run->impl->system) run->impl->system->Register(*run->impl);
}

void Rigidbody::OnDisable() {
  if (run->impl && run->impl->system) run->impl->system->Unregister(*run->impl);
}

Rigidbody::~Rigidbody() {
  if (!run->impl) return;
  // The system works with raw pointers to the Impl, so it must forget this one before the delete.
  if (run->impl->system) run->impl->system->Forget(*run->impl);
  delete run->impl;
  run->impl = nullptr;
}

Vec3 Rigidbody::Velocity() const {
  return run->impl ? phys::FromBt(run->impl->body->getLinearVelocity()) : Vec3();
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (!run->impl) return;
  run->impl->body->setLinearVelocity(phys::ToBt(v));
  run->impl->body->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
  return run->impl ? phys::FromBt(run->impl->body->getAngularVelocity()) : Vec3();
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
  if (!run->impl || freezeRotation) return;
  run->impl->body->setAngularVelocity(phys::ToBt(v));
  run->impl->body->activate(true);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!run->impl || isKinematic) return;
  btRigidBody& body = *run->impl->body;
  btVector3 f = phys::ToBt(force);
  float m = std::max(mass, 1e-3f);
  // With mass 2, a value of 10 and a step of 0.02, Force adds 0.1 to the speed, Acceleration 0.2,
  // Impulse 5 and VelocityChange 10. The last two show in Velocity() at once, the first two after
  // the step.
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(f);  // over the next step
      break;
    case ForceMode::Acceleration:
      body.applyCentralForce(f * m);
      break;
    case ForceMode::Impulse:
      body.setLinearVelocity(body.getLinearVelocity() + f / m);
      break;
    case ForceMode::VelocityChange:
      body.setLinearVelocity(body.getLinearVelocity() + f);
      break;
  }
  body.activate(true);
}

void Rigidbody::MovePosition(Vec3 position) {
  if (!run->impl) {
    transform().SetPosition(position);
    return;
  }
  // Only stored here; a later call before the next sync replaces the target.
  run->impl->hasMoveTarget = true;
  run->impl->moveTarget = position;
}

}  // namespace eng
