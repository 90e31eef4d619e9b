#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The one seeded generator of a world, so a battle replays identically.
class Random {
 public:
  explicit Random(std::uint64_t seed) : generator_(seed) {}
  void reseed(std::uint64_t seed) { generator_.seed(seed); }
  // Uniform integer in [min, max); min when the range is empty.
  int range(int min, int max);
  // Uniform float in [min, max].
  float range(float min, float max);

 private:
  std::mt19937_64 generator_;
};

}  // namespace engine
