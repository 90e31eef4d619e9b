#include "rating/rate_box_ui.h"

#include <algorithm>

#include "platform/texts.h"
#include "platform/world.h"
#include "rating/rate_box.h"

namespace game::QX {

RateBoxUI::RateBoxUI() {
  // The dialog's buttons and its hide animation's last event find these by name.
  expose("Rate", [this] { Rate(); });
  expose("Later", [this] { Later(); });
  expose("OptOut", [this] { OptOut(); });
  expose("Die", [this] { Die(); });
}

void RateBoxUI::SetUIText(const std::string& title, const std::string& message,
                          const std::string& optOut, const std::string& later,
                          const std::string& rate) {
  // Shown in the language of the moment: the prompt outlives the scene that
  // set its words.
  if (titleText) titleText->text = engine::tr(title);
  if (messageText) messageText->text = engine::tr(message);
  if (optOutText) optOutText->text = engine::tr(optOut);
  if (laterText) laterText->text = engine::tr(later);
  if (rateText) rateText->text = engine::tr(rate);
  if (rateButton) rateButton->interactable = false;
  if (optOut.empty()) engine::set_shown(optOutButton, false);
  if (later.empty()) engine::set_shown(laterButton, false);
}

void RateBoxUI::Stars(int _rating) {
  rating = _rating;
  if (rateButton) rateButton->interactable = rating > 0;
  const int filled = std::clamp(rating, 0, static_cast<int>(stars.size()));
  for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
    if (engine::UiImage* star = stars[static_cast<std::size_t>(i)].get()) {
      star->color = i < filled ? filledColor : emptyColor;
    }
  }
}

bool RateBoxUI::hide() {
  // One answer per dialog: presses during the hide animation are not answers.
  if (answered_) return false;
  answered_ = true;
  engine::Animator* animator = showAnimator.get();
  if (animator != nullptr && animator->has_state(hide_trigger)) {
    animator->play(hide_trigger);
  } else {
    Die();
  }
  return true;
}

void RateBoxUI::Rate() {
  if (hide()) RateBox::Rate(rating);
}

void RateBoxUI::Later() {
  if (hide()) RateBox::Later();
}

void RateBoxUI::OptOut() {
  if (hide()) RateBox::OptOut();
}

void RateBoxUI::Die() { world().destroy(&object()); }

}  // namespace game::QX
