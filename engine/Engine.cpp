// The engine's own component types, registered once per process, and the World with every
// engine system, added in the order they run within a frame phase.
#include "engine/Engine.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Registry.h"
#include "engine/input/Input.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/timeline/TimelinePlayer.h"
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
    TimelinePlayer::Register();
  });
}

std::unique_ptr<World> CreateWorld(WorldConfig config) {
  RegisterEngineComponents();
  auto world = std::make_unique<World>(config.seed);
  World& w = *world;
  // The loaders of clips, animators and templates register with the store as their systems
  // are made, so it comes first; the World destroys systems last-added first.
  Assets::Install(w, config.assetsDir);
  RegisterMaterialLoader(Assets::Of(w));
  Prefs::Install(w, config.dataDir);
  AudioSystem::Install(w, config.realAudio);
  const ProjectSettings& project = SceneManager::Install(w).Project();
  w.time().fixedDeltaTime = project.fixedStep;
  // Systems run in this order within each phase: after the routines come tweens, then
  // animators (their events), then navigation agents.
  w.AddSystem<PhysicsSystem>(w)->SetLayerCollisions(project.collision);
  w.AddSystem<TweenSystem>(w);
  w.AddSystem<AnimationSystem>(w);
  w.AddSystem<NavigationSystem>(w);
  Input::Of(w);
  services::Services::Of(w);
  return world;
}

}  // namespace eng
