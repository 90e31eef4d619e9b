#pragma once

#include <cstdint>
#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

// A kind's advert button keeps its coin price in sight, greyed beside the
// video sign, so a player sees how far the purse is from it.
class PriceHint : public engine::Component {
 public:
  enum class Kind { monster, warrior };
  Kind kind = Kind::monster;
  engine::Ref<engine::UiText> price;

  void update() override;

 private:
  // What was last written and from which state of the store: the price
  // changes only with the store.
  std::uint64_t read_revision_ = 0;
  Kind read_kind_ = Kind::monster;
  std::string written_;
};

// Shows a coin amount of the interface beside the coin picture: `source`
// keeps the text the game writes ("+120M", "600M"), and is not drawn;
// `shown` is drawn with the amount alone, as the purse writes coins.
class CoinLabel : public engine::Component {
 public:
  engine::Ref<engine::UiText> source;
  engine::Ref<engine::UiText> shown;
  // The coin picture, kept just left of the amount.
  engine::Ref<engine::RectTransform> coin;

  void start() override;
  void update() override;

 private:
  std::string read_;  // the source's text the shown one was written from
};

// "+120M" or "5$" as coins: the sign and the amount without the letter after
// them, the amount written as the purse writes it ("+16409M" shows "+16,409").
[[nodiscard]] std::string coin_amount(const std::string& text);

}  // namespace game
