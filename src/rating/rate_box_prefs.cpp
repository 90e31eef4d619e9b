/*
 * Gives the rating prompt's keys their stored text; renaming one would make the values players
 * already have read as missing.
 */
#include "rating/rate_box_prefs.h"

namespace game::QX {

const std::string Prefs::SESSION_COUNT = "QX_RB_SessionCount";
const std::string Prefs::EVENT_COUNT = "QX_RB_EventCount";
const std::string Prefs::RATED = "QX_RB_Rated";
const std::string Prefs::POSTPONED = "QX_RB_Postponed";
const std::string Prefs::POSTPONE_TIME = "QX_RB_PostponeTime";
const std::string Prefs::OPTED_OUT = "QX_RB_OptedOut";
const std::string Prefs::APP_VERSION = "QX_RB_AppVersion";

}  // namespace game::QX
