#pragma once

#include <string>

namespace engine {

// The folder of the game's data files when no setting names one:
// share/cadre-clash beside the folder of the running program. Installed, that
// is <prefix>/share/cadre-clash next to <prefix>/bin; the build folder has the
// same layout, its share/cadre-clash a link to the source's assets/. So the
// game runs from any working folder, and no build machine's path is compiled
// in. The content server serves its remote/ folder.
[[nodiscard]] std::string default_asset_dir();

}  // namespace engine
