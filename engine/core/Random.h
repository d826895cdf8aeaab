// Random: the World's seeded random source. The same seed gives the same sequence on every
// run, so headless runs and tests are repeatable. Depends on: the standard library only.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine(seed) {}
  void Seed(uint64_t seed) { engine.seed(seed); }
  // An int in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(engine() % span));
  }
  // A float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
  }
  // A float in [0, 1].
  float Value() { return static_cast<float>(static_cast<double>(engine() >> 11) / 9007199254740991.0); }

 private:
  std::mt19937_64 engine;
};

}  // namespace eng
