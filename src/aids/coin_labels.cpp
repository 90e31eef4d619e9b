/*
 * Rewrites coin texts for display, each time only when their source has changed. The price hint
 * follows the store's revision, while the coin label strips and regroups the text the game wrote,
 * then moves the coin picture to fit the new width.
 */
#include "aids/coin_labels.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "interface/number_text.h"
#include "progress/game_manager.h"

namespace game {

void PriceHint::update() {
  if (!price || !GameManager::instance) return;
  const std::uint64_t revision = GameManager::instance->store_revision();
  // The text itself is compared as well, so a price overwritten from elsewhere is written again.
  if (revision == read_revision_ && kind == read_kind_ && price->text == written_) return;
  const int cost = kind == Kind::monster ? GameManager::instance->get_actual_coin_monster()
                                         : GameManager::instance->get_actual_coin_warrior();
  read_revision_ = revision;
  read_kind_ = kind;
  written_ = number_text(cost);
  price->text = written_;
}

std::string coin_amount(const std::string& text) {
  std::string amount = text;
  while (!amount.empty() && std::isdigit(static_cast<unsigned char>(amount.back())) == 0) {
    amount.pop_back();
  }
  // The sign stays as written; the digits read as every amount does.
  const std::size_t first = amount.find_first_of("0123456789");
  // The loop above leaves either nothing or a text ending in a digit, so this is the case without
  // digits.
  if (first == std::string::npos) return amount;
  long long value = 0;
  const char* end = amount.data() + amount.size();
  const auto [stop, error] = std::from_chars(amount.data() + first, end, value);
  // Text that is not one plain number stays ungrouped: "1.5M" gives "1.5", and a number too large
  // for the type is also kept as written.
  if (error != std::errc{} || stop != end) return amount;
  return amount.substr(0, first) + number_text(value);
}

void CoinLabel::start() {
  if (source) source->enabled = false;
}

void CoinLabel::update() {
  if (!source || !shown) return;
  // Written again only when the game's text changed.
  if (source->text == read_ && !shown->text.empty()) return;
  read_ = source->text;
  shown->text = coin_amount(read_);
  if (!coin) return;
  // A bold digit is about six tenths of the text's size wide.
  const float half_text = 0.34f * shown->font_size * static_cast<float>(shown->text.size());
  // For "+120" at size 40 with a coin 48 wide, this is -(54.4 + 24 + 8) = -86.4.
  coin->anchored_position.x = -(half_text + coin->size_delta.x * 0.5f + 8.0f);
}

}  // namespace game
