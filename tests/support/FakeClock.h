// Test support: a wall clock the test sets and moves forward and back by hand, installed into a
// World's device in place of the system clock.
// Depends on: engine/device (Device, WallClock).
#pragma once

#include <memory>

#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/device/WallClock.h"

namespace test {

class FakeClock : public eng::WallClock {
 public:
  explicit FakeClock(eng::DateTime start) : now(start) {}
  eng::DateTime Now() const override { return now; }
  void Set(eng::DateTime at) { now = at; }
  // Negative: back.
  void Advance(double seconds) { now = now.AddSeconds(seconds); }

  // Installs a clock showing `start` into the world's device and returns it.
  static std::shared_ptr<FakeClock> Install(eng::World& world, eng::DateTime start) {
    auto clock = std::make_shared<FakeClock>(start);
    eng::Device::Of(world).SetClock(clock);
    return clock;
  }

 private:
  eng::DateTime now;
};

}  // namespace test
