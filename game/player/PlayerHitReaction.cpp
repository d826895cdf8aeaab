// PlayerHitReaction: the short shove of an enemy's blow and the pause after it.
#include "game/player/PlayerHitReaction.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/physics/CharacterController.h"
#include "engine/core/Registry.h"
#include "game/player/ThirdPersonController.h"

bool PlayerHitReaction::IsReacting() const {
  return run->shove.IsRunning();
}

void PlayerHitReaction::OnCreate() {
  if (!controller) controller = GetComponent<ThirdPersonController>();
}

void PlayerHitReaction::OnTriggerEnter(eng::Collider& other) {
  if (hitTag.empty() || !other.object().CompareTag(hitTag) || IsReacting()) return;
  // Away from the enemy that swings the weapon (the weapon's root), along the ground; straight
  // back when it stands exactly on the player.
  eng::Vec3 away = transform().Position() - other.object().Root()->transform().Position();
  away.y = 0;
  if (away.SqrLength() < 1e-6f) away = -transform().Forward();
  away.y = 0;
  if (away.SqrLength() < 1e-6f) away = -eng::Vec3::Forward();
  if (hitSound) hitSound->Play();
  eng::Device::Of(world()).Vibrate();
  run->shove = StartRoutine(Shove(away.Normalized()));
}

eng::Routine PlayerHitReaction::Shove(eng::Vec3 direction) {
  eng::Ref<eng::CharacterController> capsule = GetComponent<eng::CharacterController>();
  eng::Ref<ThirdPersonController> mover = controller;
  const bool wasOn = mover && mover->IsEnabled();
  if (wasOn) mover->SetEnabled(false);
  float elapsed = 0, moved = 0;
  while (elapsed < shoveTime) {
    elapsed += world().time().deltaTime();
    // Fast at first, easing out: the blow lands, then the player stumbles to a stop.
    float t = std::min(1.0f, elapsed / std::max(shoveTime, 1e-4f));
    float along = shoveDistance * (1 - (1 - t) * (1 - t));
    if (capsule && capsule->IsActiveAndEnabled())
      capsule->Move(direction * (along - moved) + eng::Vec3::Up() * -0.05f);
    moved = along;
    co_await eng::NextFrame();
  }
  if (wasOn && mover) mover->SetEnabled(true);
  co_await eng::WaitSeconds(recoverTime);
}

void PlayerHitReaction::Register() {
  eng::Registry::Global()
      .Add<PlayerHitReaction>("PlayerHitReaction")
      .Field("hitTag", &PlayerHitReaction::hitTag)
      .Field("shoveDistance", &PlayerHitReaction::shoveDistance)
      .Field("shoveTime", &PlayerHitReaction::shoveTime)
      .Field("recoverTime", &PlayerHitReaction::recoverTime)
      .Field("controller", &PlayerHitReaction::controller)
      .Field("hitSound", &PlayerHitReaction::hitSound);
}
