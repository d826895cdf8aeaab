// Test support for navigation: distances on the ground plane and the arrival check game code
// makes on an agent.
#pragma once

#include <cmath>

#include "engine/core/Math.h"
#include "engine/nav/Navigation.h"

namespace test {

// Distance on the ground plane.
inline float Flat(eng::Vec3 a, eng::Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// The check game code uses to decide an agent has reached its destination.
inline bool Arrived(const eng::NavMeshAgent& a) {
  return !a.PathPending() && a.RemainingDistance() <= a.stoppingDistance + 0.05f &&
         (!a.HasPath() || a.Velocity().SqrLength() < 0.0001f);
}

}  // namespace test
