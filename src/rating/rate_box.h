#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/routine.h"
#include "rating/rate_boxes.h"

namespace engine {
class Preferences;
}

namespace game::QX {

// The rating prompt. At chosen moments (a qualifying launch, every n-th
// custom event) it shows the rating dialog; a good rating opens the game's
// store page, a poor one a prepared e-mail, and the player may also postpone
// the prompt or refuse it for good. Counters and answers live in the
// preference store (keys in Prefs), so they hold across runs; a new version
// after a rating starts afresh when showAfterUpdateOnAndroid is set.
//
// A singleton on a surviving object of the first scene: a second copy
// removes itself at creation, and a prompt that finds the player rated or
// opted out removes itself too.
class RateBox : public engine::Component {
 public:
  // The live prompt; absent before creation and after it removed itself.
  static engine::Ref<RateBox> instance;

  // Editor values.
  bool showOnAlternateSessions = false;
  // Only every n-th session qualifies; 0: none does.
  std::int32_t alternateSessionCount = 1;
  float delayAfterLaunch = 0.0f;  // minutes
  bool displayOnLaunch = false;
  bool displayOnCustomEvent = false;  // not read
  bool refreshCountEverySession = false;
  // Shows on every n-th custom event; 0: never.
  std::int32_t customEventCount = 0;
  bool requireInternetConnection = false;
  bool iosInGameReview = false;                  // not read here
  bool showRateBoxWithInGameReviewPopup = true;  // not read here
  std::int32_t minRatingToPublish = 0;
  bool emailBadRating = false;  // not read: a rating below the minimum always mails
  std::string toEmail;
  std::string subject;
  std::string text;
  bool includeGivenRating = false;
  std::string title;
  std::string message;
  std::string rateButton;
  std::string postponeButton;  // empty hides the later button
  float postponeCooldownInMinutes = 0.0f;
  std::string optOutButton;           // empty hides the never button
  bool showAfterUpdate = false;       // not read here
  bool showAfterUpdateOnIos = false;  // not read here
  bool showAfterUpdateOnAndroid = false;
  std::string appStoreAppId;  // not read here
  RateBoxes rateBoxStyles = RateBoxes::RateBoxUI01;

  void awake() override;
  void start() override;

  // After a custom event (a won level): counts it and may show the dialog.
  static void IncreaseEventCount();
  // Builds a new dialog over the running scene, if the prompt is live.
  static void Show();
  // The dialog's answers.
  static void Rate(int rating);
  static void Later();
  static void OptOut();

  // Forgets everything, the refusal and the version seen included.
  void HardResetPrefs();

  // This session qualifies (read by tests and the dialog's screenshot run).
  [[nodiscard]] bool right_session() const { return rightSession; }
  [[nodiscard]] int event_count() const { return eventCount; }

 private:
  // The live prompt, or null once it is gone or on its way out.
  static RateBox* live();

  void SpawnRateBox();
  void IsNetworkAvailable(std::function<void(bool)> action);
  engine::Routine checkInternetConnection(std::function<void(bool)> action);
  engine::Routine Delay(float delay, std::function<void()> _OnComplete);
  void ResetPrefs();

  void launch_check();
  void remove_prompt();
  // Whole seconds since the last "later"; a stamp that is not a number
  // counts as long ago.
  [[nodiscard]] std::int64_t seconds_since_postpone();
  [[nodiscard]] bool cooling_down();
  [[nodiscard]] std::string store_page() const;
  [[nodiscard]] std::string mail_address(int rating) const;
  [[nodiscard]] engine::Preferences& prefs() const;

  bool rightSession = false;
  std::int32_t eventCount = 0;
};

// A form-escaped value with every "+" written as "%20", as mail programs
// read the subject and body of a mailto: address.
[[nodiscard]] std::string escape_mail_part(const std::string& value);

}  // namespace game::QX
