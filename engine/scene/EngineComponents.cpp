// The engine's own component types, registered once per process, and the systems every World
// gets, in the order they run within a frame phase.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Registry.h"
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
  world.AddSystem<PhysicsSystem>(world);
  world.AddSystem<NavigationSystem>(world);
}

}  // namespace eng
