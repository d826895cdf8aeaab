// Time: the frame clock of one World. Scaled time drives gameplay; unscaled time drives
// real-time waits and fades. The settings are open to the game, the app and the engine's
// assembly; the clock itself is advanced by the World alone, so everyone else reads it.
// Depends on: the standard library only.
#pragma once

#include <cstdint>

namespace eng {

class World;

class Time {
 public:
  // ---- settings ----
  float timeScale = 1;
  float fixedDeltaTime = 1.0f / 60.0f;
  float maximumDeltaTime = 1.0f / 3.0f;  // a long stall is clamped to this
  int maxPhysicsStepsPerFrame = 8;       // keeps a slow frame from spiralling

  // ---- the clock ----
  float deltaTime() const { return delta; }  // scaled; equals fixedDeltaTime inside a physics step
  float unscaledDeltaTime() const { return unscaledDelta; }
  double time() const { return scaledTime; }  // scaled seconds since the World started
  double unscaledTime() const { return realTime; }
  double fixedTime() const { return fixedClock; }
  uint64_t frameCount() const { return frames; }
  uint64_t physicsStepCount() const { return physicsSteps; }
  bool inPhysicsStep() const { return physicsStepRunning; }
  // While the main-thread queue runs at the start of a frame, the frame's own clock has not
  // advanced yet: waits begun there count from the frame about to run.
  bool inPostedQueue() const { return postedQueueRunning; }
  float upcomingUnscaledDelta() const { return upcomingDelta; }

 private:
  friend class World;

  float delta = 0;
  float unscaledDelta = 0;
  double scaledTime = 0;
  double realTime = 0;
  double fixedClock = 0;
  uint64_t frames = 0;
  uint64_t physicsSteps = 0;
  bool physicsStepRunning = false;
  bool postedQueueRunning = false;
  float upcomingDelta = 0;
};

}  // namespace eng
