#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace engine {

// Coins, prices, levels and counts are 32-bit integers that a long game, a
// developer key or an edited save can push to the edges. Sums, differences
// and products of them stop at the edges instead of wrapping round (which,
// being signed, would be undefined).
[[nodiscard]] constexpr int saturate(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
[[nodiscard]] constexpr int saturating_add(int a, int b) {
  return saturate(std::int64_t{a} + std::int64_t{b});
}
[[nodiscard]] constexpr int saturating_sub(int a, int b) {
  return saturate(std::int64_t{a} - std::int64_t{b});
}
[[nodiscard]] constexpr int saturating_mul(int a, int b) {
  return saturate(std::int64_t{a} * std::int64_t{b});
}

}  // namespace engine
