/*
 * Decides when the rating dialog may appear, builds it and stores the player's answer. awake
 * settles from the stored answers whether the prompt stays at all; start then counts the session
 * and sets rightSession, without which neither a launch nor a custom event brings up the dialog.
 * Both of those paths end in Show, which looks the live prompt up again and has SpawnRateBox build
 * the dialog. The answers come back through the static Rate, Later and OptOut, and what they store
 * steers later checks.
 */
#include "rating/rate_box.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/saturating.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "platform/world.h"
#include "rating/rate_box_prefs.h"
#include "rating/rate_box_ui.h"

namespace game::QX {

namespace {
// Drawn over every canvas of the game (up to 50) and under the advert
// facade's overlays (900 and 1000).
constexpr int dialog_sort_order = 100;

// Whether `count` is a multiple of `period`; a period of 0 has none.
bool is_multiple(std::int32_t count, std::int32_t period) {
  // A count of 0 is a multiple of every other period. The wider type keeps the lowest 32-bit value
  // divided by -1 from overflowing.
  return period != 0 && static_cast<std::int64_t>(count) % period == 0;
}
}  // namespace

engine::Ref<RateBox> RateBox::instance;

// Form escaping turns a space into "+" and a real plus into "%2B", so a "+" met here stands for a
// space: "a b+c" becomes "a+b%2Bc", then "a%20b%2Bc".
std::string escape_mail_part(const std::string& value) {
  std::string escaped;
  for (const char c : engine::escape_form(value)) {
    if (c == '+') {
      escaped += "%20";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The static entry points all go through here. An object marked for destruction can still be
// reached through instance, hence the second test.
RateBox* RateBox::live() {
  RateBox* box = instance.get();
  return box != nullptr && !box->object().destroy_pending() ? box : nullptr;
}

engine::Preferences& RateBox::prefs() const { return world().prefs(); }

void RateBox::awake() {
  if (!keep_single(instance)) return;
  rightSession = false;

  engine::Preferences& store = prefs();
  const std::string version = world().service<engine::System>().version();
  // The first run records its version, so that a later launch has something to compare with.
  if (store.get_string(Prefs::APP_VERSION, "-1") == "-1") {
    store.set_string(Prefs::APP_VERSION, version);
  }
  if (store.get_int(Prefs::RATED) == 1) {
    if (store.get_string(Prefs::APP_VERSION, "-1") == version) {
      remove_prompt();
      return;
    }
    // Stored before the choice below, so the next launch of this same version takes the branch
    // above.
    store.set_string(Prefs::APP_VERSION, version);
    if (!showAfterUpdateOnAndroid) {
      remove_prompt();
      return;
    }
    // A new version is asked about from scratch.
    ResetPrefs();
  }
  // Also reached after the reset above, which leaves the refusal in place: a player who opted out
  // is not asked again after an update.
  if (store.get_int(Prefs::OPTED_OUT) == 1) remove_prompt();
}

void RateBox::start() {
  // awake may have marked this object for destruction; such a copy must not count a session.
  if (live() != this) return;
  engine::Preferences& store = prefs();
  eventCount = refreshCountEverySession ? 0 : store.get_int(Prefs::EVENT_COUNT);
  const std::int32_t sessionCount = engine::saturating_add(1, store.get_int(Prefs::SESSION_COUNT));
  store.set_int(Prefs::SESSION_COUNT, sessionCount);

  if (showOnAlternateSessions) {
    // With alternateSessionCount 3, sessions 3, 6 and 9 qualify. The others leave rightSession
    // false, which silences custom events for the whole run too.
    if (!is_multiple(sessionCount, alternateSessionCount)) return;
    if (requireInternetConnection) {
      start_routine(checkInternetConnection([this, sessionCount](bool connected) {
        if (connected) {
          rightSession = true;
          // Called from here because start has long returned by the time the answer arrives.
          launch_check();
        } else {
          // Without a connection the session does not count.
          prefs().set_int(Prefs::SESSION_COUNT, sessionCount - 1);
        }
      }));
      return;
    }
  }
  rightSession = true;
  launch_check();
}

// Needs rightSession to be settled first. While a "later" is cooling down the flag stays set, so
// the next launch checks again; once the time is up the flag is cleared and the prompt goes ahead.
void RateBox::launch_check() {
  if (!rightSession || !displayOnLaunch) return;
  engine::Preferences& store = prefs();
  if (store.get_int(Prefs::POSTPONED) != 0) {
    if (cooling_down()) return;
    store.set_int(Prefs::POSTPONED, 0);
  }
  // Runs on the surviving object, so it may end in a later scene.
  start_routine(Delay(delayAfterLaunch * 60.0f, [] { Show(); }));
}

std::int64_t RateBox::seconds_since_postpone() {
  const std::string stamp = prefs().get_string(Prefs::POSTPONE_TIME, "0");
  std::int64_t then = 0;
  const char* end = stamp.data() + stamp.size();
  const auto [at, error] = std::from_chars(stamp.data(), end, then);
  // The whole text must be a number: "12x" stops before the end and is refused, as is an empty
  // text. Falling back to 0 makes the elapsed time huge, so no cooldown holds.
  if (error != std::errc() || at != end || then < 0) {
    engine::log("rating prompt: the time of the last \"later\" (" + stamp +
                ") is not a number; its cooldown counts as over");
    then = 0;
  }
  return world().service<engine::System>().wall_clock_seconds() - then;
}

bool RateBox::cooling_down() {
  // A cooldown of 2 minutes holds at 119 seconds and is over at 120.
  return static_cast<float>(seconds_since_postpone()) < postponeCooldownInMinutes * 60.0f;
}

void RateBox::IncreaseEventCount() {
  RateBox* box = live();
  if (box == nullptr) return;
  // Counted and stored even in a session that does not qualify, so progress towards the next
  // multiple is kept. The sum stops at the largest integer instead of wrapping.
  box->eventCount = engine::saturating_add(1, box->eventCount);
  box->prefs().set_int(Prefs::EVENT_COUNT, box->eventCount);
  if (!is_multiple(box->eventCount, box->customEventCount) || !box->rightSession) return;
  if (!box->requireInternetConnection) {
    Show();
    return;
  }
  if (box->cooling_down()) return;
  box->start_routine(box->checkInternetConnection([box](bool connected) {
    if (connected) {
      Show();
    } else {
      // Without a connection the event does not count.
      box->eventCount -= 1;
      box->prefs().set_int(Prefs::EVENT_COUNT, box->eventCount);
    }
  }));
}

void RateBox::Show() {
  if (RateBox* box = live()) box->SpawnRateBox();
}

void RateBox::SpawnRateBox() {
  engine::World& w = world();
  // An unknown style gives an empty name, which leaves the dialog recipe null and ends in the
  // early return below.
  const std::string_view style = template_name(rateBoxStyles);
  if (style.empty()) {
    engine::log("rating prompt: rateBoxStyles " +
                std::to_string(static_cast<std::int32_t>(rateBoxStyles)) + " names no dialog");
  }
  auto& resources = w.service<engine::Resources>();
  const engine::Template* canvas_recipe = resources.load("Canvas");
  const engine::Template* dialog_recipe =
      style.empty() ? nullptr : resources.load(std::string(style));
  // Both are looked up before anything is built, so a missing one leaves nothing behind.
  if (canvas_recipe == nullptr || dialog_recipe == nullptr) {
    engine::log("rating prompt: the dialog cannot be built");
    return;
  }

  engine::SceneObject* canvas_object = w.instantiate(*canvas_recipe);
  if (canvas_object == nullptr) return;
  auto* canvas = canvas_object->get_component<engine::Canvas>();
  if (canvas == nullptr) canvas = canvas_object->add_component<engine::Canvas>();
  canvas->sort_order = dialog_sort_order;

  // An event system already in the scene is reused. If none is found and its template is missing
  // too, the dialog is still built.
  if (w.find_object_of_type<engine::EventSystem>(true) == nullptr) {
    if (const engine::Template* events = resources.load("EventSystem")) w.instantiate(*events);
  }

  engine::SceneObject* dialog = w.instantiate(*dialog_recipe, canvas_object);
  if (dialog == nullptr) return;
  auto* ui = dialog->get_component<RateBoxUI>();
  if (ui == nullptr) {
    engine::log("rating prompt: the template " + dialog->name + " has no RateBoxUI");
    w.destroy(dialog);
    return;
  }
  // All five are strings, so the compiler would not notice a swap: the refusal comes before
  // "later", and the rate caption last.
  ui->SetUIText(title, message, optOutButton, postponeButton, rateButton);

  // Fills the canvas.
  if (auto* rect = dialog->get_component<engine::RectTransform>()) {
    rect->anchored_position = {0.0f, 0.0f};
    rect->size_delta = {0.0f, 0.0f};
  }
  // The panel keeps the scale the template was made at, but never grows
  // past full size; the root itself is reset.
  const glm::vec3 scale = dialog->local_scale();
  // A template made at scale 0.5 gives a panel at 0.5 under a root at 1; one made at 1.5 gives a
  // panel at 1. The scale has to be read before the root is reset.
  if (engine::SceneObject* panel = dialog->child(0)) {
    panel->set_local_scale(scale.x > 1.0f ? glm::vec3(1.0f, 1.0f, 0.0f) : scale);
  }
  dialog->set_local_scale({1.0f, 1.0f, 0.0f});
}

// With minRatingToPublish 4, four stars open the store page and three the e-mail. RATED takes
// effect in awake, at a later launch.
void RateBox::Rate(int rating) {
  RateBox* box = live();
  if (box == nullptr) return;
  auto& system = box->world().service<engine::System>();
  if (rating >= box->minRatingToPublish) {
    // A player whose store page never opened has not rated: the prompt may
    // come back.
    if (system.open_url(box->store_page())) box->prefs().set_int(Prefs::RATED, 1);
  } else {
    // Nothing is stored, opened or not: the prompt may come back.
    system.open_url(box->mail_address(rating));
  }
}

void RateBox::Later() {
  RateBox* box = live();
  if (box == nullptr) return;
  engine::Preferences& store = box->prefs();
  store.set_int(Prefs::POSTPONED, 1);
  // Seconds since year 1 do not fit in 32 bits, so they are kept as digits, which
  // seconds_since_postpone parses back.
  store.set_string(Prefs::POSTPONE_TIME,
                   std::to_string(box->world().service<engine::System>().wall_clock_seconds()));
}

void RateBox::OptOut() {
  RateBox* box = live();
  if (box == nullptr) return;
  // Stored before the object goes, so that awake removes the prompt in later runs as well.
  box->prefs().set_int(Prefs::OPTED_OUT, 1);
  box->remove_prompt();
}

void RateBox::remove_prompt() { world().destroy(&object()); }

std::string RateBox::store_page() const {
  return world().settings().address("store.url", "") +
         "/store/apps/details?id=" + world().service<engine::System>().identifier();
}

// Subject and body are escaped, but toEmail goes in as it stands and must already be fit for an
// address. A rating of 2 adds " [2 Stars]" to the subject before escaping.
std::string RateBox::mail_address(int rating) const {
  std::string topic = subject;
  if (includeGivenRating) topic += " [" + std::to_string(rating) + " Stars]";
  return "mailto:" + toEmail + "?subject=" + escape_mail_part(topic) +
         "&body=" + escape_mail_part(text);
}

// Leaves OPTED_OUT and APP_VERSION alone: awake calls this after storing the new version and still
// has to see a refusal.
void RateBox::ResetPrefs() {
  engine::Preferences& store = prefs();
  store.set_int(Prefs::SESSION_COUNT, 0);
  store.set_int(Prefs::EVENT_COUNT, 0);
  store.set_int(Prefs::RATED, 0);
  store.set_int(Prefs::POSTPONED, 0);
  store.set_string(Prefs::POSTPONE_TIME, "0");
}

void RateBox::HardResetPrefs() {
  ResetPrefs();
  engine::Preferences& store = prefs();
  store.set_int(Prefs::OPTED_OUT, 0);
  // Makes the next awake record the running version as if it were the first.
  store.set_string(Prefs::APP_VERSION, "-1");
}

void RateBox::IsNetworkAvailable(std::function<void(bool)> action) {
  start_routine(checkInternetConnection(std::move(action)));
}

// The callback is taken by value because the routine outlives the call that started it. It runs
// once, after the request ends either way, and must not be empty. The page's body is not kept, as
// success alone matters.
engine::Routine RateBox::checkInternetConnection(std::function<void(bool)> action) {
  const std::string address = world().settings().address("net.check_url", "/probe.html");
  const auto request = co_await world().service<engine::Web>().get(
      address, engine::Web::Options{.keep_body = false});
  if (request->failed()) engine::log("rating prompt: no connection, " + request->describe());
  action(!request->failed());
}

engine::Routine RateBox::Delay(float delay, std::function<void()> _OnComplete) {
  co_await engine::wait_seconds(delay);
  if (_OnComplete) _OnComplete();
}

}  // namespace game::QX
