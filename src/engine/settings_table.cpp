/*
 * Holds a constant table that describes the program's settings and hands it out as a read-only
 * view. Each row gives a setting's name, its fallback written as text and a short explanation.
 * Nothing here looks a setting up or applies a fallback, so editing a row alters the description
 * alone, and the code that reads the setting has to be changed along with it. Some fallbacks are
 * phrases rather than values, such as one that differs between headless and windowed runs or one
 * that builds on another setting, so the column can't be parsed as if it held plain values.
 */
#include "platform/settings_table.h"

namespace engine {

namespace {

// Keep each fallback the same as the one the reading code uses.
constexpr SettingRow rows[] = {
    {"data_dir", "$XDG_DATA_HOME/cadre-clash", "the player's data folder (also --data-dir)"},
    {"asset_dir", "../share/cadre-clash from the program",
     "the game's data files (also --asset-dir)"},
    {"seed", "1", "the random seed of the run (also --seed)"},
    {"window.width", "540", "the window's first width in pixels"},
    {"window.height", "960", "the window's first height in pixels"},
    {"font.path", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "the font of every text"},
    {"app.identifier", "com.cadreclash.game", "the game's identifier at the app store"},
    {"dev_keys", "1 headless, 0 in the window", "whether the developer keys U, R, M and N act"},
    {"guide", "0 headless, 1 in the window", "whether the first-run guide shows"},
    {"render.msaa", "4, 0 on a CPU rasteriser", "multisampling of the window's picture"},
    {"render.vsync", "1", "whether the window waits for the display's refresh"},
    {"screenshot.whole_window", "0", "whether screenshots show the whole window, bars and all"},
    {"nav.fast_path", "1",
     "whether a chaser's re-aim takes shortcuts that give Detour's own answers (0: asks Detour)"},
    {"prefs.open_retry_seconds", "5", "how long a store held by another run is tried again"},
    {"remote.base_url", "http://127.0.0.1:8765", "the content server of every address"},
    {"remote.config_url", "/config.json on remote.base_url", "the remote configuration"},
    {"promo.feed_url", "/moregame.json on remote.base_url", "the cross-promotion feed"},
    {"store.url", "remote.base_url", "the app store, in front of /store/apps/details"},
    {"net.probe_url", "/probe.html on remote.base_url", "the connection probe at start-up"},
    {"net.probe_timeout_seconds", "2", "the connection probe's longest wait"},
    {"net.check_url", "/probe.html on remote.base_url", "every later connection check"},
    {"web.timeout_seconds", "10", "a web request's longest time"},
    {"web.connect_timeout_seconds", "5", "a web request's longest wait for a connection"},
    {"web.max_bytes", "8388608", "the largest answer a web request takes"},
    {"ads.allowed", "true", "whether interstitials and the banner show"},
    {"ads.fill", "always", "advert fill: always, never or a chance 0..1"},
    {"ads.load_delay_seconds", "1", "how long an advert takes to load"},
    {"ads.video_seconds", "5", "how long a rewarded video plays"},
    {"ads.interstitial_close_delay_seconds", "0",
     "how long an interstitial's close button waits to work"},
    {"rating.display_on_launch", "true", "whether the rating prompt may show at launch"},
    {"rating.show_on_alternate_sessions", "true", "whether it shows only every few sessions"},
    {"rating.alternate_session_count", "3", "every how many sessions it shows"},
    {"rating.delay_after_launch_minutes", "1", "minutes of play before it shows"},
    {"rating.refresh_count_every_session", "false", "whether won levels count per session only"},
    {"rating.custom_event_count", "10", "every how many won levels it shows"},
    {"rating.require_internet_connection", "true", "whether it needs a connection to show"},
    {"rating.min_rating_to_publish", "4", "the fewest stars sent to the store, not by mail"},
    {"rating.to_email", "feedback@cadreclash.example", "where a low rating's mail goes"},
    {"rating.subject", "Cadre Clash feedback", "that mail's subject"},
    {"rating.text", "What would make Cadre Clash more fun for you?", "that mail's text"},
    {"rating.include_given_rating", "true", "whether that mail names the stars given"},
    {"rating.title", "Enjoying Cadre Clash?", "the dialog's title"},
    {"rating.message", "Tap a star to rate the game.\\nIt helps other commanders find us!",
     "the dialog's message"},
    {"rating.rate_button", "Rate", "the dialog's rate button"},
    {"rating.postpone_button", "Later", "the dialog's later button"},
    {"rating.postpone_cooldown_minutes", "1440", "minutes a later keeps the prompt away"},
    {"rating.opt_out_button", "Never", "the dialog's never button"},
    {"rating.show_after_update", "false", "whether a player who rated is asked after an update"},
    {"rating.style", "RateBoxUI01", "the dialog's look: RateBoxUI01 to RateBoxUI03, or 0 to 2"},
};

}  // namespace

// The array has static storage, so the view stays valid for the whole run and the caller frees
// nothing. Its length is taken from the array: an added row shows up without a count to update.
// Rows come out in the order written, which keeps names with a common prefix together, and nothing
// checks for duplicates, so a name entered twice would be listed twice. Being constant, the table
// can be read from several threads without a lock.
std::span<const SettingRow> settings_table() { return rows; }

}  // namespace engine
