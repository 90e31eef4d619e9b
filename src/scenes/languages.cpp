/*
 * Settles on a language code from the setting, the stored choice and the system's locale in turn,
 * and loads it only if it differs from the current one.
 */
#include "scenes/languages.h"

#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/texts.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "scenes/level/level_data.h"

namespace game {

void choose_language(engine::World& world) {
  const engine::Settings& settings = world.settings();
  std::string code = settings.get("language");
  if (code.empty()) {
    code = world.prefs().get_string(language_key);
    // An unknown stored code is cleared so that the system's language gets its turn; left in place
    // it would turn straight into English below.
    if (!code.empty() && !engine::is_language(code)) {
      std::string line = "the stored language ";
      line += engine::log_text(code);
      line += " is none of the game's; the locale's is shown";
      engine::log(line);
      code.clear();
    }
  }
  if (code.empty()) code = settings.system_language;
  if (!engine::is_language(code)) code = "en";
  if (code == engine::current_language()) return;
  if (!engine::use_language(asset_dir_of(settings), code)) engine::use_language({}, "en");
}

}  // namespace game
