// AttackSimpleAddon: the attack step, the hit, the wave knockback arc and its recovery.
#include "game/player/AttackSimpleAddon.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"
#include "game/audio/AudioManager.h"
#include "game/economy/CoinGenerator.h"
#include "game/player/IDamageable.h"
#include "game/player/ThirdPersonController.h"
#include "game/player/ThirdPersonInputs.h"

namespace {

eng::Vec3 ClampToBox(eng::Vec3 p, eng::Vec3 half) {
  return {std::clamp(p.x, -half.x, half.x), std::clamp(p.y, -half.y, half.y),
          std::clamp(p.z, -half.z, half.z)};
}

// The point of a collider's shape closest to `p` (p itself when inside). Boxes, spheres and
// capsules are exact; anything else falls back to its world bounds.
eng::Vec3 ClosestPoint(const eng::Collider& c, eng::Vec3 p) {
  const eng::Transform& t = c.transform();
  eng::Vec3 scale = t.LossyScale();
  eng::Vec3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  float maxScale = std::max({absScale.x, absScale.y, absScale.z});
  if (auto* box = dynamic_cast<const eng::BoxCollider*>(&c)) {
    eng::Vec3 local = t.InverseTransformPoint(p) - box->center;
    eng::Vec3 half = box->size * 0.5f;
    return t.TransformPoint(ClampToBox(local, half) + box->center);
  }
  if (auto* sphere = dynamic_cast<const eng::SphereCollider*>(&c)) {
    eng::Vec3 centre = t.TransformPoint(sphere->center);
    eng::Vec3 d = p - centre;
    float r = sphere->radius * maxScale;
    return d.Length() <= r ? p : centre + d.Normalized() * r;
  }
  if (auto* capsule = dynamic_cast<const eng::CapsuleCollider*>(&c)) {
    // A character controller stands along the world's up axis whatever its rotation.
    bool upright = dynamic_cast<const eng::CharacterController*>(&c) != nullptr;
    int axis = upright ? 1 : std::clamp(capsule->direction, 0, 2);
    float axisScale = axis == 0 ? absScale.x : axis == 1 ? absScale.y : absScale.z;
    float r = capsule->radius * (upright ? std::max(absScale.x, absScale.z) : maxScale);
    float halfSegment = std::max(0.0f, capsule->height * axisScale * 0.5f - r);
    eng::Vec3 centre = t.TransformPoint(capsule->center);
    eng::Vec3 dir = upright ? eng::Vec3::Up()
                            : t.TransformDirection(axis == 0   ? eng::Vec3::Right()
                                                   : axis == 1 ? eng::Vec3::Up()
                                                               : eng::Vec3::Forward());
    float along = std::clamp(eng::Vec3::Dot(p - centre, dir), -halfSegment, halfSegment);
    eng::Vec3 onSegment = centre + dir * along;
    eng::Vec3 d = p - onSegment;
    return d.Length() <= r ? p : onSegment + d.Normalized() * r;
  }
  eng::Vec3 lo, hi;
  c.WorldBounds(lo, hi);
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

}  // namespace

eng::Transform* AttackSimpleAddon::HeadPoint() const {
  eng::Object* o = run->headPoint.Get();
  return o ? &o->transform() : nullptr;
}

void AttackSimpleAddon::RefreshHeadPoint(eng::Transform* point) {
  eng::Object* old = run->headPoint.Get();
  run->headPoint = point ? eng::Ref<eng::Object>(&point->object()) : nullptr;
  // A worker riding on the old carry point would vanish with the model it belongs to; the
  // player still carries it, whatever a rebind of the animator reset.
  if (!old || !point || old == &point->object()) return;
  bool carrying = false;
  for (CoinGenerator* worker : old->GetComponentsInChildren<CoinGenerator>(true))
    carrying |= worker->FollowCarryPoint(point);
  if (carrying)
    if (auto* playerAnimator = GetComponent<eng::Animator>()) playerAnimator->SetBool("isPicked", true);
}

void AttackSimpleAddon::OnCreate() {
  if (!attackOrigin) attackOrigin = &object();
  if (!animator) animator = GetComponent<eng::Animator>();
  RefreshRagdollBodies();
}

void AttackSimpleAddon::RefreshRagdollBodies() {
  run->ragdollBodies.clear();
  for (eng::Rigidbody* body : object().GetComponentsInChildren<eng::Rigidbody>(false))
    run->ragdollBodies.emplace_back(body);
  // At creation this restarts an animator that has not run yet, which changes nothing.
  if (playerAnimator) playerAnimator->Rebind();
  HoldRagdoll();
}

void AttackSimpleAddon::HoldRagdoll() {
  // The player's own body, if any, is left as scene data sets it.
  for (const auto& body : run->ragdollBodies)
    if (body && &body->object() != &object()) body->isKinematic = true;
}

void AttackSimpleAddon::OnUpdate() {
  double now = world().time().time();
  // A press during the cooldown is ignored and does not extend it.
  if (now < run->nextReadyTime) return;
  if (!eng::Input::Of(world()).GetKeyDown(attackKey)) return;
  run->nextReadyTime = now + cooldown;
  if (animator && !animatorTrigger.empty()) animator->SetTrigger(animatorTrigger);
  if (useAnimationEvent) return;
  // Each accepted press gets its own pending hit.
  if (hitDelay > 0)
    StartRoutine(DelayedHit(hitDelay));
  else
    DoHit();
}

eng::Routine AttackSimpleAddon::DelayedHit(float delay) {
  co_await eng::WaitSeconds(delay);
  DoHit();
}

void AttackSimpleAddon::DoHit() {
  eng::Collider* weapon = playerbatCollidrTrigger.Get();
  if (!weapon) return;
  // Stays on until TriggerOff; the switched-on "playerBat" collider is the hit enemies feel.
  weapon->SetEnabled(true);

  eng::Object* originObject = attackOrigin ? attackOrigin.Get() : &object();
  const eng::Transform& origin = originObject->transform();
  eng::Vec3 from = origin.Position();
  eng::Vec3 centre = from + origin.Forward() * (range * 0.5f);
  auto triggers = includeTriggerColliders ? eng::QueryTriggers::Collide : eng::QueryTriggers::Ignore;
  auto found = eng::PhysicsSystem::Of(world()).OverlapSphere(centre, radius,
                                                             static_cast<uint32_t>(hittableLayers), triggers);
  // Several colliders of one target each deal damage, as they are found.
  for (eng::Collider* c : found) {
    if (c->IsDestroyed()) continue;  // a previous hit of this swing may have removed it
    auto* target = c->object().GetComponentInParent<IDamageable>();
    if (!target) continue;
    eng::Vec3 toTarget = c->transform().Position() - from;
    eng::Vec3 direction = toTarget.Length() > 1e-5f ? toTarget.Normalized() : eng::Vec3{};
    target->TakeDamage(damage, direction, ClosestPoint(*c, from));
  }
}

void AttackSimpleAddon::TriggerOff() {
  if (playerbatCollidrTrigger) playerbatCollidrTrigger->SetEnabled(false);
}

void AttackSimpleAddon::SetWeaponCollider(eng::Collider* weaponCollider) {
  playerbatCollidrTrigger = weaponCollider;
}

void AttackSimpleAddon::OnTriggerEnter(eng::Collider& other) {
  if (!other.object().CompareTag("Wave") || isStunned) return;
  // One arc at a time: a second wave met during the flight would start an arc from mid-air.
  if (IsKnockedBack()) return;
  if (carriedWorker) {
    carriedWorker->ReturnToOriginalPosition();
    carriedWorker = nullptr;
  }
  if (slap) slap->Play();
  // The device module has no vibration yet; the contact goes on without it.
  if (controller) controller->SetEnabled(false);
  eng::Vec3 landing = knockbackPoint ? knockbackPoint->transform().Position() : transform().Position();
  run->arc = StartRoutine(Knockback(landing, knockTime));
}

eng::Routine AttackSimpleAddon::Knockback(eng::Vec3 landingPoint, float duration) {
  eng::Ref<eng::CharacterController> capsule = GetComponent<eng::CharacterController>();
  float elapsed = 0;
  eng::Vec3 start = transform().Position();
  // The player passes through the scene during the arc.
  if (capsule) capsule->SetEnabled(false);
  while (elapsed < duration) {
    elapsed += world().time().deltaTime();
    float t = elapsed / duration;
    // The sine takes t unclamped: on a last step past 1 the player dips just below the
    // landing point for one frame before landing exactly.
    eng::Vec3 lift{0, std::sin(eng::kPi * t) * kKnockbackHeight, 0};
    transform().SetPosition(start + (landingPoint - start) * eng::math::Clamp01(t) + lift);
    co_await eng::NextFrame();
  }
  transform().SetPosition(landingPoint);
  if (capsule) capsule->SetEnabled(true);
  ClearMovementState();
  StartRoutine(Recovery());
}

void AttackSimpleAddon::ClearMovementState() {
  ThirdPersonController* c = controller.Get();
  if (!c) return;
  c->ResetMotion();
  if (auto* inputs = c->object().GetComponent<ThirdPersonInputs>()) inputs->Clear();
}

eng::Routine AttackSimpleAddon::Recovery() {
  if (playerAnimator) {
    playerAnimator->SetEnabled(true);
    playerAnimator->Rebind();
  }
  if (controller) {
    controller->SetEnabled(true);
    controller->transform().SetPosition(transform().Position());
  }
  if (AudioManager::Instance) AudioManager::Instance->Play("boing", 1);
  HoldRagdoll();
  if (!angryEmoji) co_return;
  angryEmoji->SetActive(true);
  co_await eng::WaitSeconds(kEmojiSeconds);
  if (angryEmoji) angryEmoji->SetActive(false);
}

void AttackSimpleAddon::Register() {
  eng::Registry::Global()
      .Add<AttackSimpleAddon>("AttackSimpleAddon")
      .Field("animator", &AttackSimpleAddon::animator)
      .Field("attackOrigin", &AttackSimpleAddon::attackOrigin)
      .Field("attackKey", &AttackSimpleAddon::attackKey)
      .Field("animatorTrigger", &AttackSimpleAddon::animatorTrigger)
      .Field("useAnimationEvent", &AttackSimpleAddon::useAnimationEvent)
      .Field("hitDelay", &AttackSimpleAddon::hitDelay)
      .Field("range", &AttackSimpleAddon::range)
      .Field("radius", &AttackSimpleAddon::radius)
      .Field("damage", &AttackSimpleAddon::damage)
      .Field("hittableLayers", &AttackSimpleAddon::hittableLayers)
      .Field("includeTriggerColliders", &AttackSimpleAddon::includeTriggerColliders)
      .Field("cooldown", &AttackSimpleAddon::cooldown)
      .Field("playerbatCollidrTrigger", &AttackSimpleAddon::playerbatCollidrTrigger)
      .Field("slap", &AttackSimpleAddon::slap)
      .Field("playerAnimator", &AttackSimpleAddon::playerAnimator)
      .Field("controller", &AttackSimpleAddon::controller)
      .Field("isStunned", &AttackSimpleAddon::isStunned)
      .Field("carriedWorker", &AttackSimpleAddon::carriedWorker)
      .Field("angryEmoji", &AttackSimpleAddon::angryEmoji)
      .Field("knockbackPoint", &AttackSimpleAddon::knockbackPoint)
      .Field("knockTime", &AttackSimpleAddon::knockTime)
      .Op("DoHit", &AttackSimpleAddon::DoHit)
      .Op("TriggerOff", &AttackSimpleAddon::TriggerOff)
      .Op("RefreshRagdollBodies", &AttackSimpleAddon::RefreshRagdollBodies);
}
