#include "startup/data_loader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ads/remote_ads.h"
#include "platform/ads.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/web.h"
#include "platform/world.h"
#include "startup/web_probe.h"

namespace game {

namespace {

// The pause between applying a configuration and showing what follows.
constexpr float ready_delay_seconds = 4.0f;

// A whole-number reading of a finite or infinite number, saturated to int.
int saturate(double number, const std::string& written, std::string* note) {
  const double whole = std::trunc(number);
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  if (whole >= lowest && whole <= highest) return static_cast<int>(whole);
  const int saturated =
      whole < lowest ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  if (note != nullptr) {
    *note = "adscounter " + engine::log_text(written) + " is out of range, read as " +
            std::to_string(saturated);
  }
  return saturated;
}

// A decimal number written as text, surrounding spaces allowed; nothing for
// any other text (std::from_chars ignores the locale).
bool parse_decimal(const std::string& text, double& out) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  if (begin == std::string::npos) return false;
  if (text[begin] == '+') ++begin;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  if (first >= last) return false;
  const auto [stop, error] = std::from_chars(first, last, out);
  // A value too large for a double still reads, as infinity.
  if (error == std::errc::result_out_of_range) {
    out = (*first == '-' ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
    return stop == last;
  }
  return error == std::errc() && stop == last && !std::isnan(out);
}

// An opaque value of the configuration, cut (on a character boundary) when
// it is longer than the game keeps.
std::string capped(const std::string& key, std::string value) {
  if (value.size() <= DataLoader::max_value_bytes) return value;
  std::size_t cut = DataLoader::max_value_bytes;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0u) == 0x80u) --cut;
  engine::log("remote configuration: " + key + " is " + std::to_string(value.size()) +
              " bytes long, kept its first " + std::to_string(cut));
  value.resize(cut);
  return value;
}

// Why a finished download cannot be used (its status outside 200..298, or
// the request's own failure: no connection, a time-out, a body cut short or
// over the size limit), escaped for the log; empty when it can.
std::string download_failure(const engine::WebRequest& request) {
  if (request.failed()) return engine::log_text(request.error());
  if (request.status() < 200 || request.status() > 298) {
    return "HTTP status " + std::to_string(request.status());
  }
  return {};
}

}  // namespace

bool DataLoader::alreadyloaded = false;

int read_adscounter(const engine::Json& value, std::string* note) {
  if (value.is_number()) return saturate(value.as_number(), value.dump(), note);
  double number = 0.0;
  if (value.is_string() && parse_decimal(value.as_string(), number)) {
    return saturate(number, value.dump(), note);
  }
  return 0;
}

DataLoader::DataLoader() {
  expose("Loadscene", [this] { Loadscene(); });
  expose("LaunchGame", [this] { LaunchGame(); });
  expose("QuitGame", [this] { QuitGame(); });
}

void DataLoader::awake() {
  if (!GetHtmlFromUri(probe_address).empty()) {
    start_routine(load());
    return;
  }
  engine::log("no internet ");
  checkInternet = false;
  show_ready();
}

std::string DataLoader::GetHtmlFromUri(const std::string& resource) {
  return get_html_from_uri(world(), resource);
}

void DataLoader::show_ready() {
  engine::set_shown(Loading1, true);
  engine::set_shown(Loading, false);
}

engine::Routine DataLoader::load() {
  const auto request = co_await world().service<engine::Web>().get(OriginalJsonSite);
  if (request->url().empty()) {
    engine::log(request->describe());
    engine::log(" ads empty");
    show_ready();
    checkInternet = false;
  }
  if (!checkInternet) co_return;
  // A download that failed is never applied, whatever its body holds: an
  // error page that happens to be a JSON object would blank the advert ids.
  // One line says why, the facade keeps its own values, and the advert
  // package is left for the game scene to start, as offline.
  if (const std::string failure = download_failure(*request); !failure.empty()) {
    engine::log("remote configuration not applied: GET " + engine::log_text(request->url()) +
                " failed: " + failure);
    show_ready();
    co_return;
  }
  engine::log(request->describe());
  if (alreadyloaded) {
    show_ready();
    co_return;
  }
  JsonDataString = request->text();
  // A large configuration is parsed off the frame, so the window never
  // freezes on it; it is applied in the frame the parse comes back.
  const auto parsed = co_await world().service<engine::JsonParser>().parse(JsonDataString);
  // Another loader of this run may have applied one in the meantime.
  if (alreadyloaded) {
    show_ready();
    co_return;
  }
  if (!apply(parsed->result())) {
    show_ready();
    co_return;
  }
  alreadyloaded = true;
  co_await engine::wait_seconds(ready_delay_seconds);
  show_ready();
  world().prefs().save();
}

bool DataLoader::apply(const engine::JsonParse& parsed) {
  std::string reason;
  if (!parsed.ok()) {
    reason = engine::log_text(parsed.error);
  } else if (!parsed.value.is_object()) {
    reason = "not a JSON object";
  }
  if (!reason.empty()) {
    engine::log("remote configuration not applied: " + reason);
    return false;
  }
  const engine::Json& config = parsed.value;

  // Only a version that is given is recorded.
  if (config["version"].is_string()) {
    const std::string label = capped("version", config.get_string("version"));
    world().prefs().set_string("version", label);
    if (engine::UiText* text = version.get()) text->text = label;
  }
  const std::string admobid = capped("admobid", config.get_string("admobid"));
  const std::string admobbanner = capped("admobbanner", config.get_string("admobbanner"));
  const std::string admobinter = capped("admobinter", config.get_string("admobinter"));
  const std::string admobreward = capped("admobreward", config.get_string("admobreward"));
  std::string note;
  const int adscounter = read_adscounter(config["adscounter"], &note);
  if (!note.empty()) engine::log("remote configuration: " + note);
  if (remoteAds* facade = remoteAds::instance.get()) {
    facade->admobid = admobid;
    facade->admobbanner = admobbanner;
    facade->admobinter = admobinter;
    facade->admobreward = admobreward;
    facade->adscounter = adscounter;
  }
  // The ad network takes its unit ids from the facade now, if this is the
  // first initialisation of the run.
  world().ads().initialise();
  return true;
}

void DataLoader::Loadscene() {
  if (remoteAds* facade = remoteAds::instance.get()) facade->showInter();
  world().load_scene(SceneToLoad);
}

void DataLoader::LaunchGame() { world().load_scene(SceneToLoad); }

void DataLoader::QuitGame() {
  world().request_quit();
  engine::log("Quit Game");
}

}  // namespace game
