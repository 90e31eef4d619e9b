#include "platform/random.h"

namespace engine {

int Random::range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> pick(min, max - 1);
  return pick(generator_);
}

float Random::range(float min, float max) {
  if (max <= min) return min;
  // Inclusive of both ends: draw on a closed grid of 2^24 steps.
  std::uniform_int_distribution<std::uint32_t> pick(0, 1u << 24);
  const float t = static_cast<float>(pick(generator_)) / static_cast<float>(1u << 24);
  return min + (max - min) * t;
}

}  // namespace engine
