#pragma once

namespace render {

// Half a turn and a whole one, in radians.
inline constexpr float pi = 3.14159265f;
inline constexpr float two_pi = 2.0f * pi;

}  // namespace render
