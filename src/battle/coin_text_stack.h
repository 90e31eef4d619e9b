#pragma once

#include <string>

#include "platform/text.h"
#include "platform/world.h"

namespace game {

// Raises a new floating coin text above the ones still on screen that it
// would cover, a line at a time, so texts of the same moment never run
// together ("22" and "120" reading as "22120"). The screen size of a text is
// estimated from its size and length, as a line of `pixels_per_size` pixels
// per unit of size.
void stack_coin_text(engine::World& world, engine::TextMesh& text);

inline constexpr float coin_text_pixels_per_size = 26.0f;

// The child of a coin text that the player sees: the amount as coins.
inline constexpr const char* coin_text_shown = "coin_text_shown";
// "+5 ●": the paid coins with the gold coin sign after them.
[[nodiscard]] std::string coins_text(int coins);
// Writes a paid hit's coins on the shown child of its text, at its place.
void show_coins(engine::TextMesh& text, int coins);

}  // namespace game
