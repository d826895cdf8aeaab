// Placeholder until the Bullet implementation lands.
#include "engine/physics/Physics.h"

namespace eng {
struct PhysicsSystem::Impl {};
PhysicsSystem::PhysicsSystem(World&) {}
PhysicsSystem::~PhysicsSystem() = default;
void PhysicsSystem::PhysicsStep(float) {}
void Collider::OnEnable() {}
void Collider::OnDisable() {}
Collider::~Collider() = default;
void Rigidbody::OnEnable() {}
void Rigidbody::OnDisable() {}
Rigidbody::~Rigidbody() = default;
void RegisterPhysicsComponents() {}
}  // namespace eng
