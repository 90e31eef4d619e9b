#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/animation.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace game::QX {

// The rating dialog: shows the prompt's texts, lets the player choose a
// number of stars, and hands the answer (rate, later, never) back to
// RateBox. Its controller plays the show animation when it appears and the
// "Hide" one on an answer; the end of the hide calls Die.
class RateBoxUI : public engine::Component {
 public:
  // Set in the dialog template.
  engine::Ref<engine::Animator> showAnimator;
  engine::Ref<engine::UiText> titleText;
  engine::Ref<engine::UiText> messageText;
  engine::Ref<engine::SceneObject> optOutButton;
  engine::Ref<engine::UiText> optOutText;
  engine::Ref<engine::SceneObject> laterButton;
  engine::Ref<engine::UiText> laterText;
  // Not clickable until a star is chosen.
  engine::Ref<engine::UiButton> rateButton;
  engine::Ref<engine::UiText> rateText;
  // From the first star on.
  std::vector<engine::Ref<engine::UiImage>> stars;
  glm::vec4 emptyColor{0.5f, 0.5f, 0.5f, 1.0f};
  glm::vec4 filledColor{1.0f, 0.8f, 0.2f, 1.0f};

  // The star count chosen, 0 until the player picks one.
  int rating = 0;

  RateBoxUI();

  // Fills the labels; an empty `optOut` or `later` caption hides its button.
  void SetUIText(const std::string& title, const std::string& message, const std::string& optOut,
                 const std::string& later, const std::string& rate);
  // A star button, with its number from 1.
  void Stars(int _rating);

  // The buttons: each starts the hide and passes the answer on.
  void Rate();
  void Later();
  void OptOut();
  // At the end of the hide animation.
  void Die();

  // The state that hides the dialog; its controller's "Hide" trigger.
  static constexpr const char* hide_trigger = "Hide";

 private:
  // Starts the hide once; false when the dialog already gave its answer.
  bool hide();

  bool answered_ = false;
};

}  // namespace game::QX
