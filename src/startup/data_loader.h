#pragma once

#include <cstddef>
#include <string>

#include "platform/json.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace game {

// The first screen's loader. At creation it probes the internet in one
// blocking request; when that answers it downloads the remote configuration,
// hands the advert ids and the interstitial frequency to the advert facade,
// starts the advert package and, four seconds later, swaps the loading
// indicator for what follows it. Its buttons open the game scene (with or
// without an interstitial) or quit.
class DataLoader : public engine::Component {
 public:
  // Address of the remote configuration file.
  std::string OriginalJsonSite;
  // Shows the configuration's version; may be absent.
  engine::Ref<engine::UiText> version;
  // The scene LaunchGame and Loadscene open.
  std::string SceneToLoad;
  // True once a configuration was applied in this run; never cleared.
  static bool alreadyloaded;
  // Visible while the configuration loads.
  engine::Ref<engine::SceneObject> Loading;
  // Shown in place of Loading when loading is over, also when it failed.
  engine::Ref<engine::SceneObject> Loading1;
  // The page the creation hook probes.
  std::string probe_address;

  DataLoader();

  void awake() override;

  // Requests an interstitial, then opens SceneToLoad at once.
  void Loadscene();
  // Opens SceneToLoad without an advert.
  void LaunchGame();
  void QuitGame();
  // The synchronous probe: 80 characters of the page, or "" on any failure.
  std::string GetHtmlFromUri(const std::string& resource);

  // Configuration values are opaque strings kept as they are, up to this many bytes.
  static constexpr std::size_t max_value_bytes = 256;

 private:
  engine::Routine load();
  // Stores the configuration's values from its parsed text; false (with a
  // log line) when the text is not a JSON object and nothing was applied.
  bool apply(const engine::JsonParse& parsed);
  void show_ready();

  std::string JsonDataString;
  bool checkInternet = true;
};

// "adscounter" as the configuration gives it: a number or a numeric string,
// read as a decimal number independent of the locale and truncated toward
// zero; 0 when missing or not numeric; out of the 32-bit range it saturates.
// `note` receives a description when the value had to be saturated.
[[nodiscard]] int read_adscounter(const engine::Json& value, std::string* note = nullptr);

}  // namespace game
