// AutoOptimizer: collecting the components once and the three levels.
#include "game/rendering/AutoOptimizer.h"

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/render/Effects.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/rendering/AutoLODManager.h"

namespace {

// Gathers an object's mesh renderers, particle systems and animators and switches them together
// between detail levels. Creation fills the lists that scene data left empty and then registers
// with AutoLODManager, whose timed check calls the near and far setters; destruction takes the
// object off the manager's list. Each level setter sweeps the lists, skips references that do not
// resolve and ends by choosing the texture filter.
template <typename T>
void CollectIfEmpty(std::vector<eng::Ref<T>>& list, const eng::Object& object) {
  if (!list.empty()) return;
  for (T* c : object.GetComponentsInChildren<T>(true)) list.emplace_back(c);
}

}  // namespace

void AutoOptimizer::OnCreate() {
  CollectIfEmpty(renderers, object());
  CollectIfEmpty(particles, object());
  CollectIfEmpty(animators, object());
  // Registration follows the collecting, so the lists are filled before the manager can ask for a
  // level.
  AutoLODManager::Register(this);
  run->isRegistered = true;
}

void AutoOptimizer::OnDestroy() {
  // The manager's list outlives scene loads, so an entry left behind would stay in it as a dead
  // reference.
  if (run->isRegistered) AutoLODManager::Unregister(this);
  run->isRegistered = false;
}

void AutoOptimizer::SetNearLOD() {
  for (auto& r : renderers)
    if (eng::MeshRenderer* m = r.Get()) {
      m->SetEnabled(true);
      m->shadowCastingMode = eng::ShadowMode::On;
    }
  for (auto& a : animators)
    if (eng::Animator* m = a.Get()) m->SetEnabled(true);
  // The manager asks for the near level again at every check, so a system already playing is left
  // alone.
  for (auto& p : particles)
    if (eng::ParticleSystem* m = p.Get(); m && !m->IsPlaying()) m->Play();
  SetTextureQuality(1.0f);
}

void AutoOptimizer::SetMediumLOD() {
  for (auto& r : renderers)
    if (eng::MeshRenderer* m = r.Get()) m->shadowCastingMode = eng::ShadowMode::ShadowsOnly;
  for (auto& a : animators)
    if (eng::Animator* m = a.Get()) m->SetEnabled(false);
  for (auto& p : particles)
    if (eng::ParticleSystem* m = p.Get(); m && m->IsPlaying()) m->Stop();
  SetTextureQuality(0.6f);
}

void AutoOptimizer::SetFarLOD() {
  for (auto& r : renderers)
    if (eng::MeshRenderer* m = r.Get()) m->SetEnabled(false);
  for (auto& a : animators)
    if (eng::Animator* m = a.Get()) m->SetEnabled(false);
  for (auto& p : particles)
    if (eng::ParticleSystem* m = p.Get(); m && m->IsPlaying()) m->Stop();
  SetTextureQuality(0.3f);
}

void AutoOptimizer::SetTextureQuality(float scale) {
  eng::Textures& store = eng::Textures::Of(world());
  for (auto& r : renderers) {
    eng::MeshRenderer* m = r.Get();
    if (!m || m->material.mainTexture.empty()) continue;
    if (auto texture = store.Get(m->material.mainTexture))
      texture->filterMode = scale < 0.5f ? eng::FilterMode::Point : eng::FilterMode::Bilinear;
  }
}

void AutoOptimizer::Register() {
  eng::Registry::Global()
      .Add<AutoOptimizer>("AutoOptimizer")
      .Field("renderers", &AutoOptimizer::renderers)
      .Field("particles", &AutoOptimizer::particles)
      .Field("animators", &AutoOptimizer::animators);
}
