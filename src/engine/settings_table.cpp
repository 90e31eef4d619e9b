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
    {"remote.base_url", "http://127.0.0.1:8765", "the content server of every address"},
    {"web.timeout_seconds", "10", "a web request's longest time"},
    {"web.connect_timeout_seconds", "5", "a web request's longest wait for a connection"},
    {"web.max_bytes", "8388608", "the largest answer a web request takes"},
    {"ads.allowed", "true", "whether interstitials and the banner show"},
    {"ads.fill", "always", "advert fill: always, never or a chance 0..1"},
    {"ads.load_delay_seconds", "1", "how long an advert takes to load"},
    {"ads.video_seconds", "5", "how long a rewarded video plays"},
    {"ads.interstitial_close_delay_seconds", "0",
     "how long an interstitial's close button waits to work"},
};

}  // namespace

std::span<const SettingRow> settings_table() { return rows; }

}  // namespace engine
