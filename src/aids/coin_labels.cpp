#include "aids/coin_labels.h"

#include <cctype>

#include "progress/game_manager.h"

namespace game {

void PriceHint::update() {
  if (!price || !GameManager::instance) return;
  const int cost = kind == Kind::monster ? GameManager::instance->get_actual_coin_monster()
                                         : GameManager::instance->get_actual_coin_warrior();
  price->text = std::to_string(cost);
}

std::string coin_amount(const std::string& text) {
  std::string amount = text;
  while (!amount.empty() && std::isdigit(static_cast<unsigned char>(amount.back())) == 0) {
    amount.pop_back();
  }
  return amount;
}

void CoinLabel::start() {
  if (source) source->enabled = false;
}

void CoinLabel::update() {
  if (!source || !shown) return;
  shown->text = coin_amount(source->text);
  if (!coin) return;
  // A bold digit is about six tenths of the text's size wide.
  const float half_text = 0.34f * shown->font_size * static_cast<float>(shown->text.size());
  coin->anchored_position.x = -(half_text + coin->size_delta.x * 0.5f + 8.0f);
}

}  // namespace game
