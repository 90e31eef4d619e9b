#pragma once

#include <array>
#include <string_view>

namespace game {

// The texts a boss level shows the player, all in one place.

// The banner over the field when a boss level opens, above the champion's name.
inline constexpr std::string_view champion_intro_heading = "BOSS FIGHT";

// The champions' names, one boss level after another, round again after the last.
inline constexpr std::array<std::string_view, 8> champion_names{{
    "Grimbold the Iron",
    "Queen Varra",
    "Old Thorn",
    "Skarn the Red",
    "Mother Gloam",
    "Brannoc the Tall",
    "Lady Ashfall",
    "Ulk the Unbroken",
}};

}  // namespace game
