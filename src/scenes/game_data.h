#pragma once

#include <string>
#include <vector>

namespace game {

// The data files every run of the game is built from (board, units, levels
// and the interface), read once to see that they can be: a line for each one
// that cannot, naming its path and why; empty when all of them can. A game
// without them would show an empty field, so a run stops on any of these.
[[nodiscard]] std::vector<std::string> unreadable_game_data(const std::string& asset_dir);

}  // namespace game
