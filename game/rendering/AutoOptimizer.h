// AutoOptimizer: an object that is switched down when the player is far from it. It collects
// its renderers, particle effects and animators once, at creation (lists that scene data filled
// are kept as they are), and joins AutoLODManager's list until it is destroyed. The levels:
//   near:   renderers enabled and casting shadows, animators on, stopped effects played again,
//           main textures bilinear;
//   medium: renderers cast shadows only, animators off, effects stopped, bilinear (nothing in
//           the game applies it);
//   far:    renderers off, animators off, effects stopped, main textures point-filtered.
// A level is not remembered: it is what the last call left on the components. A texture's
// filter belongs to the texture, so every object that shares it follows the last call.
// Depends on: engine core, render (MeshRenderer, ParticleSystem, Texture), anim (Animator).
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {
class MeshRenderer;
class ParticleSystem;
class Animator;
}  // namespace eng

class AutoOptimizer : public eng::Component {
 public:
  std::vector<eng::Ref<eng::MeshRenderer>> renderers;
  std::vector<eng::Ref<eng::ParticleSystem>> particles;
  std::vector<eng::Ref<eng::Animator>> animators;

  void OnCreate() override;
  void OnDestroy() override;

  void SetNearLOD();
  void SetMediumLOD();
  void SetFarLOD();

  static void Register();

 private:
  struct Runtime {
    bool isRegistered = false;
  };

  void SetTextureQuality(float scale);

  eng::RunState<Runtime> run;
};
