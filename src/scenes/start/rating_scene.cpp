#include "scenes/start/rating_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/log.h"
#include "platform/settings.h"
#include "platform/world.h"
#include "rating/rate_box.h"
#include "rating/rate_boxes.h"

namespace game {

namespace {

// A whole-number setting, held inside the range of a stored integer.
int whole_setting(const engine::Settings& settings, const std::string& key, int fallback) {
  const double value = settings.get_number(key, fallback);
  if (!std::isfinite(value)) return fallback;
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(value), lowest, highest));
}

float float_setting(const engine::Settings& settings, const std::string& key, float fallback) {
  const double value = settings.get_number(key, fallback);
  return std::isfinite(value) ? static_cast<float>(value) : fallback;
}

QX::RateBoxes style_setting(const engine::Settings& settings) {
  const std::string text = settings.get("rating.style");
  if (text.empty()) return QX::RateBoxes::RateBoxUI01;
  if (const auto style = QX::rate_boxes_from(text)) return *style;
  engine::log("rating.style \"" + text +
              "\" names no dialog (RateBoxUI01, RateBoxUI02, RateBoxUI03); RateBoxUI01 is used");
  return QX::RateBoxes::RateBoxUI01;
}

}  // namespace

QX::RateBox& build_rate_box(engine::World& world) {
  add_rate_box_templates(world);
  const engine::Settings& s = world.settings();
  auto& box = *world.create_object("RateBox").add_component<QX::RateBox>();

  // Asked on launch every third session, after a minute of play, when a
  // connection lets the player reach the store.
  box.showOnAlternateSessions = s.get_flag("rating.show_on_alternate_sessions", true);
  box.alternateSessionCount = whole_setting(s, "rating.alternate_session_count", 3);
  box.delayAfterLaunch = float_setting(s, "rating.delay_after_launch_minutes", 1.0f);
  box.displayOnLaunch = s.get_flag("rating.display_on_launch", true);
  box.displayOnCustomEvent = true;
  // Also at a happy moment: every tenth won level, counted across sessions.
  box.refreshCountEverySession = s.get_flag("rating.refresh_count_every_session", false);
  box.customEventCount = whole_setting(s, "rating.custom_event_count", 10);
  box.requireInternetConnection = s.get_flag("rating.require_internet_connection", true);

  // Four stars or more go to the store page; fewer open a mail to us.
  box.minRatingToPublish = whole_setting(s, "rating.min_rating_to_publish", 4);
  box.emailBadRating = true;
  box.toEmail = s.get("rating.to_email", "feedback@cadreclash.example");
  box.subject = s.get("rating.subject", "Cadre Clash feedback");
  box.text = s.get("rating.text", "What would make Cadre Clash more fun for you?");
  box.includeGivenRating = s.get_flag("rating.include_given_rating", true);

  box.title = s.get("rating.title", "Enjoying Cadre Clash?");
  box.message =
      s.get("rating.message", "Tap a star to rate the game.\nIt helps other commanders find us!");
  box.rateButton = s.get("rating.rate_button", "Rate");
  box.postponeButton = s.get("rating.postpone_button", "Later");
  // A "later" keeps the prompt away for a day.
  box.postponeCooldownInMinutes = float_setting(s, "rating.postpone_cooldown_minutes", 1440.0f);
  box.optOutButton = s.get("rating.opt_out_button", "Never");

  // A player who rated is not asked again after an update.
  box.showAfterUpdateOnAndroid = s.get_flag("rating.show_after_update", false);
  box.rateBoxStyles = style_setting(s);
  return box;
}

}  // namespace game
