// The engine's own component types, registered once per process, and the systems every World
// gets, in the order they run within a frame phase.
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Registry.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiComponents.h"

namespace eng {

void RegisterEngineComponents() {
  RegisterOnce("engine", [] {
    RegisterAudioComponents();
    RegisterUiComponents();
    RegisterRenderComponents();
    RegisterPhysicsComponents();
    RegisterNavComponents();
    RegisterAnimComponents();
  });
}

void AddEngineSystems(World& world) {
  // Systems run in this order within each phase: after the routines come tweens, then
  // animators (their events), then navigation agents.
  world.AddSystem<PhysicsSystem>(world);
  world.AddSystem<TweenSystem>(world);
  world.AddSystem<AnimationSystem>(world);
  world.AddSystem<NavigationSystem>(world);
  RegisterMaterialLoader(world.assets());
}

}  // namespace eng
