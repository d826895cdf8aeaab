// Effects: the small visual components the renderer draws beside meshes.
//   - ParticleSystem: points emitted from the object in an upward cone, simulated on scaled
//     time in OnUpdate (so a paused world freezes them), drawn as round, soft-edged sprites
//     whose colour runs from `color` to `endColor` over their life. In the world they face the
//     camera; on a UI object (one with a UIRect) they live in canvas units around the rect's
//     centre, the cone pointing up the screen, and draw with the canvas.
//   - LineRenderer: a polyline in world space, drawn as thin unlit boxes between points.
//   - Outline: makes the object's MeshRenderer draw a flat, slightly larger copy of its mesh
//     behind it (front faces culled), so the object reads as highlighted.
// Depends on: core (Component, RunState, World's time and random source).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {

class ParticleSystem : public Component {
 public:
  struct Particle {
    Vec3 position, velocity;  // world space, or canvas units from the rect's centre on a UI object
    float age = 0;
  };

  bool playOnEnable = true;
  bool loop = true;
  float duration = 1;  // seconds of emission per play when not looping
  float rate = 10;     // particles per second while playing
  float lifetime = 1;  // seconds
  float startSpeed = 2;    // metres (canvas units on a UI object) per second
  float startSize = 0.2f;  // metres (canvas units on a UI object) across
  Color color;
  // With colorOverLife a particle's colour (alpha too) moves from `color` to `endColor` over
  // its lifetime; without, it keeps `color`.
  bool colorOverLife = false;
  Color endColor{1, 1, 1, 0};
  float gravity = 0;  // metres (canvas units) per second squared, downwards
  int maxParticles = 100;

  void OnEnable() override;
  // Drops the live particles and stops.
  void OnDisable() override;
  void OnUpdate() override;

  // Starts emitting from the beginning of the duration; live particles stay.
  void Play();
  // Stops emitting; live particles finish their lifetime.
  void Stop();
  // Emits `count` particles now (up to maxParticles alive), playing or not.
  void Emit(int count);

  bool IsPlaying() const { return run->playing; }
  int AliveCount() const { return static_cast<int>(run->particles.size()); }
  const std::vector<Particle>& Particles() const { return run->particles; }
  // Whether the particles live in canvas units (the object has a UIRect).
  bool InCanvas() const;
  // A particle's colour at its age.
  Color ColorAt(const Particle& p) const;

  static void Register();

 private:
  void Spawn();

  // A copy (Instantiate) takes the settings, not the live particles.
  struct Runtime {
    std::vector<Particle> particles;
    bool playing = false;
    float elapsed = 0;    // seconds since Play
    float emitCarry = 0;  // fractional particles owed from earlier frames
  };
  RunState<Runtime> run;
};

class LineRenderer : public Component {
 public:
  std::vector<Vec3> positions;  // world space, drawn in order
  float width = 0.05f;          // metres
  Color color;

  static void Register();
};

class Outline : public Component {
 public:
  Color color{1, 0.92f, 0.016f, 1};
  float width = 0.05f;  // metres beyond the mesh's surface

  static void Register();
};

}  // namespace eng
