#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

class GameController;

// The first-run guide: a hand that taps FIGHT first (the starting units win
// the first level, and its hits pay for the first purchases), then the coin
// buy button, then drags from one unit to its equal. Each step shows until the
// player has done it once, and never again after that (the store keeps it).
// The hand never points at an advert: while the purse cannot pay, it points
// at FIGHT, where coins are earned. The setting "guide" switches the whole
// guide off.
class Guide : public engine::Component {
 public:
  enum class Step { fight, buy, merge, done };
  static constexpr const char* buy_key = "guide_buy_done";
  static constexpr const char* merge_key = "guide_merge_done";
  static constexpr const char* fight_key = "guide_fight_done";
  // One trip of the hand from a unit to its twin.
  static constexpr float drag_seconds = 1.4f;

  engine::Ref<engine::RectTransform> hand;
  // A line that says what to do, on its panel.
  engine::Ref<engine::SceneObject> caption_panel;
  engine::Ref<engine::UiText> caption;
  // What the hand points at.
  engine::Ref<engine::SceneObject> buy_button;
  engine::Ref<engine::SceneObject> fight_button;

  void start() override;
  void update() override;

  [[nodiscard]] Step step() const;

 private:
  void watch_the_player();
  void point_at(const engine::Ref<engine::SceneObject>& target, const std::string& words);
  // The coin buy button when the purse pays for it, else FIGHT to earn coins.
  void point_at_buy(const std::string& words);
  void show_caption(const std::string& words);
  void hide();
  [[nodiscard]] bool done(const char* key);
  void mark(const char* key);

  engine::Ref<GameController> board_;
  bool on_ = false;
  int units_ = -1;
  float clock_ = 0.0f;
};

}  // namespace game
