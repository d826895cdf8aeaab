// Particle simulation and the registration of the effect components.
#include "engine/render/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIRect.h"

namespace eng {
namespace {

// Half-angle of the emission cone around the object's up axis.
constexpr float kConeHalfAngle = 25;

}  // namespace

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  // A hidden effect starts clean when it shows again, not from mid-flight.
  run->particles.clear();
  run->playing = false;
}

void ParticleSystem::Play() {
  run->playing = true;
  run->elapsed = 0;
  run->emitCarry = 0;
}

void ParticleSystem::Stop() {
  run->playing = false;
  run->emitCarry = 0;
}

bool ParticleSystem::InCanvas() const {
  return GetComponent<UIRect>() != nullptr;
}

Color ParticleSystem::ColorAt(const Particle& p) const {
  if (!colorOverLife) return color;
  float t = lifetime > 0 ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 1.0f;
  return {color.r + (endColor.r - color.r) * t, color.g + (endColor.g - color.g) * t,
          color.b + (endColor.b - color.b) * t, color.a + (endColor.a - color.a) * t};
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  if (AliveCount() >= maxParticles) return;
  Random& random = world().random();
  // Uniform over the cone's cap: cos of the polar angle uniform in [cos(half), 1].
  float cosPolar = random.Range(std::cos(kConeHalfAngle * kDeg2Rad), 1.0f);
  float sinPolar = std::sqrt(std::max(0.0f, 1 - cosPolar * cosPolar));
  float azimuth = random.Range(0.0f, 2 * kPi);
  Vec3 local{sinPolar * std::cos(azimuth), cosPolar, sinPolar * std::sin(azimuth)};
  Particle p;
  if (InCanvas()) {
    p.velocity = local * startSpeed;  // canvas y is up the screen
  } else {
    p.position = transform().Position();
    p.velocity = transform().Rotation() * local * startSpeed;
  }
  run->particles.push_back(p);
}

void ParticleSystem::OnUpdate() {
  float dt = world().time().deltaTime();
  if (dt <= 0) return;  // a paused world keeps its particles where they are
  Runtime& r = *run;
  auto& particles = r.particles;
  for (Particle& p : particles) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  particles.erase(std::remove_if(particles.begin(), particles.end(),
                                 [this](const Particle& p) { return p.age >= lifetime; }),
                  particles.end());
  if (!r.playing) return;
  float emitTime = dt;
  if (!loop) {
    emitTime = std::min(dt, std::max(0.0f, duration - r.elapsed));
    if (r.elapsed + dt >= duration) r.playing = false;
  }
  r.elapsed += dt;
  r.emitCarry += std::max(rate, 0.0f) * emitTime;
  // A small slack so a rate that should land on a whole count per frame does not lose one to
  // float rounding.
  int due = static_cast<int>(r.emitCarry + 1e-4f);
  r.emitCarry = std::max(0.0f, r.emitCarry - due);
  Emit(due);
}

void ParticleSystem::Register() {
  Registry::Global()
      .Add<ParticleSystem>("ParticleSystem")
      .Field("playOnEnable", &ParticleSystem::playOnEnable)
      .Field("loop", &ParticleSystem::loop)
      .Field("duration", &ParticleSystem::duration)
      .Field("rate", &ParticleSystem::rate)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("color", &ParticleSystem::color)
      .Field("colorOverLife", &ParticleSystem::colorOverLife)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Op("Play", &ParticleSystem::Play)
      .Op("Stop", &ParticleSystem::Stop)
      .Op("Emit", &ParticleSystem::Emit);
}

void LineRenderer::Register() {
  Registry::Global()
      .Add<LineRenderer>("LineRenderer")
      .Field("positions", &LineRenderer::positions)
      .Field("width", &LineRenderer::width)
      .Field("color", &LineRenderer::color);
}

void Outline::Register() {
  Registry::Global().Add<Outline>("Outline").Field("color", &Outline::color).Field("width", &Outline::width);
}

}  // namespace eng
