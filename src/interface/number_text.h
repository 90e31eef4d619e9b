#pragma once

#include <string>

namespace game {

// How the interface writes an amount for the player: digits in groups of
// three with commas between them (16,409; -1,234). The purse, the prices, the
// earnings and the strength bar all read the same way. Texts whose form the
// game fixes ("5$", "+120M", "LEVEL2") keep their plain digits.
[[nodiscard]] std::string number_text(long long value);

}  // namespace game
