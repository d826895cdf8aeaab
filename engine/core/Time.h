// Time: the frame clock of one World. Scaled time drives gameplay; unscaled time drives
// real-time waits and fades. Depends on: the standard library only.
#pragma once

#include <cstdint>

namespace eng {

struct Time {
  float deltaTime = 0;          // scaled; equals fixedDeltaTime inside a physics step
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 1.0f / 60.0f;
  float maximumDeltaTime = 1.0f / 3.0f;  // a long stall is clamped to this
  float timeScale = 1;
  double time = 0;              // scaled seconds since the World started
  double unscaledTime = 0;
  double fixedTime = 0;
  uint64_t frameCount = 0;
  uint64_t physicsStepCount = 0;
  bool inPhysicsStep = false;
  // While the main-thread queue runs at the start of a frame, the frame's own clock has not
  // advanced yet: waits begun there count from the frame about to run.
  bool inPostedQueue = false;
  float upcomingUnscaledDelta = 0;
  int maxPhysicsStepsPerFrame = 8;  // keeps a slow frame from spiralling
};

}  // namespace eng
