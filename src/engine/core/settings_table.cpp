/*
 * Describes the known settings in one table and checks given values against it. check_settings
 * looks up each row's key among the given settings, and unreadable tests the text by the row's
 * kind with the strict number readers. The first mismatch comes back as a sentence for the player;
 * no result means that the given values fit. The fallback column is descriptive text and takes no
 * part in the check.
 */
#include "platform/settings_table.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/texts.h"

namespace engine {

namespace {

using enum SettingKind;

// The whole text as one number, whatever the locale: no spaces, nothing
// after it.
template <class T>
bool read_whole(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  // from_chars stops at the first character it cannot use, so success alone is not enough: "12.5"
  // read as a whole number stops at the point, ptr falls short of end, and the text is refused. A
  // number too large for T is reported through ec.
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// from_chars also accepts "inf" and "nan" for a double, which would slip past a check such as
// number >= 0.0 or leave a wait without an end, so both are refused here.
bool read_finite(const std::string& text, double& out) {
  return read_whole(text, out) && std::isfinite(out);
}

// What a value of this kind takes, when `value` does not read as one.
const char* unreadable(SettingKind kind, const std::string& value) {
  // Scratch targets: the parsed values serve only the range checks below and are then dropped. The
  // result is either null, for a fitting value, or a string literal, which the caller can hold
  // without owning it.
  long long whole = 0;
  double number = 0.0;
  // There is no default case, so that a compiler can warn when a new SettingKind is not handled
  // here.
  switch (kind) {
    // Any text passes, even an empty one; a malformed address is not noticed at this point.
    case Text:
    case Address:
      return nullptr;
    case Flag:
      // These are the words Settings::get_flag understands, with the same exact case. Change both
      // lists together, or a value could pass this check and still be read as the fallback.
      for (const char* word : {"true", "1", "yes", "on", "false", "0", "no", "off"}) {
        if (value == word) return nullptr;
      }
      return "on or off (true, 1, yes, on or false, 0, no, off)";
    case Whole:
      // Negative numbers pass, as far as long long reaches: "-3" is a whole number here, while
      // PositiveWhole refuses it and "0" as well.
      return read_whole(value, whole) ? nullptr : "a whole number";
    case PositiveWhole:
      return read_whole(value, whole) && whole > 0 ? nullptr : "a whole number above 0";
    case Number:
      return read_finite(value, number) ? nullptr : "a number";
    case Seconds:
      // Zero is allowed here, for delays that may be switched off; PositiveSeconds is for waits
      // that must last some time.
      return read_finite(value, number) && number >= 0.0 ? nullptr : "seconds, 0 or more";
    case PositiveSeconds:
      return read_finite(value, number) && number > 0.0 ? nullptr : "seconds above 0";
    case Fill:
      if (value == "always" || value == "never") return nullptr;
      // Both ends belong to the range: "0", "0.25" and "1" pass, while "1.5" and "25%" do not.
      return read_finite(value, number) && number >= 0.0 && number <= 1.0
                 ? nullptr
                 : "always, never or a chance from 0 to 1";
    case Language:
      return is_language(value) ? nullptr : "a language: en, es, fr, de or pt-BR";
  }
  // Reached only by a value outside the enumerators handled above; it counts as fitting.
  return nullptr;
}

// Keep each fallback the same as the one the reading code uses.
constexpr SettingRow rows[] = {
    {"data_dir", "$XDG_DATA_HOME/cadre-clash", "the player's data folder (also --data-dir)", Text},
    {"asset_dir", "../share/cadre-clash from the program",
     "the game's data files (also --asset-dir)", Text},
    {"seed", "1", "the random seed of the run (also --seed)", Whole},
    {"window.width", "540", "the window's first width in pixels", Whole},
    {"window.height", "960", "the window's first height in pixels", Whole},
    {"font.path", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "the font of every text",
     Text},
    {"app.identifier", "com.cadreclash.game", "the game's identifier at the app store", Text},
    {"dev_keys", "1 headless, 0 in the window", "whether the developer keys U, R, M and N act",
     Flag},
    {"language", "the settings panel's choice, else the system's locale",
     "the interface's language: en, es, fr, de or pt-BR", Language},
    {"guide", "0 headless, 1 in the window", "whether the first-run guide shows", Flag},
    {"render.msaa", "4, 0 on a CPU rasteriser", "multisampling of the window's picture", Whole},
    {"render.vsync", "1", "whether the window waits for the display's refresh", Flag},
    {"render.shake", "1", "whether heavy hits shake the battle's camera", Flag},
    {"render.max_fps", "0",
     "the most frames a second the window draws (0: the display's refresh where v-sync is not "
     "in force)",
     Whole},
    {"screenshot.whole_window", "0", "whether screenshots show the whole window, bars and all",
     Flag},
    {"nav.fast_path", "1",
     "whether a chaser's re-aim takes shortcuts that give Detour's own answers (0: asks Detour)",
     Flag},
    {"prefs.open_retry_seconds", "5",
     "how long a save that cannot be opened, or written during play, is tried again", Seconds},
    {"remote.base_url", "http://127.0.0.1:8765", "the content server of every address", Address},
    {"remote.config_url", "/config.json on remote.base_url", "the remote configuration", Address},
    {"promo.feed_url", "/moregame.json on remote.base_url", "the cross-promotion feed", Address},
    {"store.url", "remote.base_url", "the app store, in front of /store/apps/details", Address},
    {"net.probe_url", "/probe.html on remote.base_url", "the connection probe at start-up",
     Address},
    {"net.probe_timeout_seconds", "2", "the connection probe's longest wait", PositiveSeconds},
    {"net.check_url", "/probe.html on remote.base_url", "every later connection check", Address},
    {"web.timeout_seconds", "10", "a web request's longest time", PositiveSeconds},
    {"web.connect_timeout_seconds", "5", "a web request's longest wait for a connection",
     PositiveSeconds},
    {"web.max_bytes", "8388608", "the largest answer a web request takes", PositiveWhole},
    {"web.ca_file", "the system's authorities",
     "the certificate authorities HTTPS trusts instead of the system's (a private one)", Text},
    {"ads.allowed", "true", "whether interstitials and the banner show", Flag},
    {"ads.fill", "always", "advert fill: always, never or a chance 0..1", Fill},
    {"ads.load_delay_seconds", "1", "how long an advert takes to load", Seconds},
    {"ads.video_seconds", "5", "how long a rewarded video plays", Seconds},
    {"ads.interstitial_close_delay_seconds", "0",
     "how long an interstitial's close button waits to work", Seconds},
    {"rating.display_on_launch", "true", "whether the rating prompt may show at launch", Flag},
    {"rating.show_on_alternate_sessions", "true", "whether it shows only every few sessions", Flag},
    {"rating.alternate_session_count", "3", "every how many sessions it shows", Whole},
    {"rating.delay_after_launch_minutes", "1", "minutes of play before it shows", Number},
    {"rating.refresh_count_every_session", "false", "whether won levels count per session only",
     Flag},
    {"rating.custom_event_count", "10", "every how many won levels it shows", Whole},
    {"rating.require_internet_connection", "true", "whether it needs a connection to show", Flag},
    {"rating.min_rating_to_publish", "4", "the fewest stars sent to the store, not by mail", Whole},
    {"rating.to_email", "feedback@cadreclash.example", "where a low rating's mail goes", Text},
    {"rating.subject", "Cadre Clash feedback", "that mail's subject", Text},
    {"rating.text", "What would make Cadre Clash more fun for you?", "that mail's text", Text},
    {"rating.include_given_rating", "true", "whether that mail names the stars given", Flag},
    {"rating.title", "Enjoying Cadre Clash?", "the dialog's title", Text},
    {"rating.message", "Tap a star to rate the game.\\nIt helps other commanders find us!",
     "the dialog's message", Text},
    {"rating.rate_button", "Rate", "the dialog's rate button", Text},
    {"rating.postpone_button", "Later", "the dialog's later button", Text},
    {"rating.postpone_cooldown_minutes", "1440", "minutes a later keeps the prompt away", Number},
    {"rating.opt_out_button", "Never", "the dialog's never button", Text},
    {"rating.show_after_update", "false", "whether a player who rated is asked after an update",
     Flag},
    {"rating.style", "RateBoxUI01", "the dialog's look: RateBoxUI01 to RateBoxUI03, or 0 to 2",
     Text},
};

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run.
std::span<const SettingRow> settings_table() { return rows; }

// Goes through the rows in table order and stops at the first misfit, so one call reports one
// setting, not necessarily the first in the player's file. A given key that has no row is not
// looked at.
std::optional<std::string> check_settings(const Settings& settings) {
  for (const SettingRow& row : rows) {
    const auto given = settings.values.find(std::string(row.key));
    // An absent setting is no error, since the reading code has its fallback.
    if (given == settings.values.end()) continue;
    const std::string& value = given->second;
    if (const char* wanted = unreadable(row.kind, value)) {
      // For example, web.max_bytes given as "0" yields "setting web.max_bytes takes a whole number
      // above 0, not 0". An empty value is spelled out, as the sentence would otherwise end after
      // "not".
      return "setting " + std::string(row.key) + " takes " + wanted + ", not " +
             (value.empty() ? std::string("an empty value") : value);
    }
  }
  return std::nullopt;
}

}  // namespace engine
