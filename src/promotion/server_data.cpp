/*
 * Shows a promoted game's title and two pictures and opens its store page on a button press. A
 * connection probe picks the path: online the feed is fetched, offline the remembered game is
 * shown from disk. Online, too, a remembered game whose two cached pictures decode wins over the
 * feed. Otherwise the feed's game is written to GameManager's store, and one routine per picture
 * downloads, shows and caches it. The identifier in that store links these steps, since it names
 * the cache files and completes the store link.
 */
#include "promotion/server_data.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/url.h"
#include "platform/web.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "promotion/promotion_feed.h"

namespace game {

namespace {

// What the progress store holds before any feed has named a game.
constexpr const char* nothing_remembered = "none";
constexpr int jpeg_quality = 75;

// A cached picture handed to the picture worker, or why it cannot be.
struct CachedPicture {
  std::string path;
  std::shared_ptr<engine::PictureWork> work;  // empty when the file cannot be read

  // False until the work is done, so a caller awaits the work before asking.
  [[nodiscard]] bool ok() const { return work && work->done() && work->picture().ok(); }
  // Meant for after the wait as well: with work present, it reads the finished picture's error.
  [[nodiscard]] std::string error() const {
    if (!work) return "cannot read " + path;
    return path + ": " + work->picture().error;
  }
};

// An unreadable file leaves work empty instead of failing. Decoding is requested here but not
// awaited, so a caller can queue both pictures before waiting for either.
CachedPicture decode_picture_file(engine::Pictures& pictures, std::string path) {
  CachedPicture cached{std::move(path), nullptr};
  std::optional<std::vector<std::uint8_t>> bytes =
      engine::read_all_bytes(cached.path, engine::max_picture_bytes);
  if (bytes) cached.work = pictures.decode(std::move(*bytes));
  return cached;
}

void show_picture(const engine::Ref<engine::UiRawImage>& image,
                  std::shared_ptr<const engine::Texture> texture) {
  if (!image) return;
  image->texture = std::move(texture);
  image->enabled = true;
}

}  // namespace

ServerData::ServerData() {
  expose("btn_open_link", [this] { btn_open_link(); });
}

void ServerData::awake() {
  jsonURL = world().settings().address("promo.feed_url", "/moregame.json");
}

void ServerData::start() { start_routine(check_Internet_Connection()); }

engine::Routine ServerData::check_Internet_Connection() {
  const std::string probe_address = world().settings().address("net.check_url", "/probe.html");
  // Only the outcome of the probe matters, so its body is not kept.
  const auto probe =
      co_await world().service<engine::Web>().get(probe_address, {.keep_body = false});
  if (!probe->failed()) {
    start_routine(GetData(jsonURL));
    co_return;
  }
  engine::log("local data");
  start_routine(show_remembered_game());
}

// The address is taken by value: the routine needs it again after its wait, to resolve the picture
// addresses, when a caller's string could be gone.
engine::Routine ServerData::GetData(std::string url) {
  const auto request = co_await world().service<engine::Web>().get(url);
  if (request->failed()) {
    engine::log("promotion feed: " + request->describe());
    co_return;
  }
  const std::optional<Data> feed = read_data(request->text());
  if (!feed) {
    engine::log("promotion feed: " + engine::log_text(url) + " is not a JSON object");
    co_return;
  }
  engine::log(engine::log_text(feed->Name));

  // A game already on disk stays the promoted one: its pictures are not
  // fetched again.
  if (const std::string identifier = remembered_identifier(); !identifier.empty()) {
    auto& pictures = world().service<engine::Pictures>();
    const CachedPicture icon = decode_picture_file(pictures, cache_file(identifier, "icon"));
    const CachedPicture start = decode_picture_file(pictures, cache_file(identifier, "start"));
    if (icon.work) co_await icon.work;
    if (start.work) co_await start.work;
    // Both pictures are required; with one missing or broken, the feed's game is taken instead.
    // The feed's Active is not consulted before this point, so a fully cached game shows even when
    // the feed is off.
    if (icon.ok() && start.ok()) {
      engine::log("exist");
      if (GameManager::instance) show_title(GameManager::instance->get_name_from_server());
      show_picture(image_icon, icon.work->picture().texture);
      show_picture(image_start, start.work->picture().texture);
      co_return;
    }
  }
  engine::log("not exist");
  if (feed->Active != "yes" || !GameManager::instance) co_return;
  // Checked before anything is stored, so a malformed identifier does not replace the remembered
  // one.
  if (!is_application_identifier(feed->IdGame)) {
    engine::log(
        "promotion feed: the game's IdGame is no application identifier, "
        "so the feed is taken as inactive");
    co_return;
  }
  // Stored before the picture routines start, because GetImage reads the identifier back from the
  // store to name its file.
  GameManager::instance->set_name_from_server(feed->Name);
  GameManager::instance->set_ID_from_server(feed->IdGame);
  show_title(GameManager::instance->get_name_from_server());
  // Picture addresses may be relative to the feed's own address.
  start_routine(GetImage(engine::resolve_url(url, feed->ImageIcon), "icon"));
  start_routine(GetImage(engine::resolve_url(url, feed->ImageStart), "start"));
}

engine::Routine ServerData::GetImage(std::string url, std::string type) {
  // The bytes are copied out so that the request can be let go at the end of the block, before the
  // decoding starts.
  std::vector<std::uint8_t> bytes;
  {
    const auto request = co_await world().service<engine::Web>().get(url);
    if (request->failed()) {
      engine::log("promotion picture " + type + ": " + request->describe());
      co_return;
    }
    bytes.assign(request->bytes().begin(), request->bytes().end());
  }
  // Decoding and encoding a big picture take longer than a frame: both run
  // on the picture worker, and this routine goes on a frame later.
  auto& pictures = world().service<engine::Pictures>();
  const auto decoded = co_await pictures.decode(std::move(bytes));
  // This reference stays valid across the later wait because decoded lives in the routine's frame
  // until the end.
  const engine::DecodedPicture& picture = decoded->picture();
  if (!picture.ok()) {
    engine::log("promotion picture " + type + ": " + engine::log_text(url) + ": " + picture.error);
    co_return;
  }
  const std::string identifier = remembered_identifier();
  if (type == "icon" || type == "start") {
    // Shown before it is saved, so a failed encode or write costs only the cached copy, not the
    // picture on screen.
    show_picture(type == "icon" ? image_icon : image_start, picture.texture);
    if (identifier.empty()) co_return;
    const auto encoded = co_await pictures.encode_jpeg(picture.texture, jpeg_quality);
    // An empty error means success, both here and from write_all_bytes.
    const std::string error =
        encoded->jpeg().empty()
            ? "cannot encode the picture as JPEG"
            : engine::write_all_bytes(cache_file(identifier, type), encoded->jpeg());
    if (!error.empty()) {
      engine::log("promotion picture " + type + ": " + error);
      co_return;
    }
  }
  engine::log("image saved");
}

// The identifier holds only letters, digits, underscores and dots, so it joins the query without
// escaping.
void ServerData::btn_open_link() {
  const std::string identifier = remembered_identifier();
  if (identifier.empty()) return;
  const std::string store = world().settings().address("store.url", "");
  world().service<engine::System>().open_url(store + "/store/apps/details?id=" + identifier);
}

engine::Routine ServerData::show_remembered_game() {
  const std::string identifier = remembered_identifier();
  if (identifier.empty()) co_return;
  // The instance needs no check of its own: a non-empty identifier can only have come from a live
  // GameManager.
  show_title(GameManager::instance->get_name_from_server());
  auto& pictures = world().service<engine::Pictures>();
  const CachedPicture cached[] = {decode_picture_file(pictures, cache_file(identifier, "icon")),
                                  decode_picture_file(pictures, cache_file(identifier, "start"))};
  for (const CachedPicture& picture : cached) {
    if (picture.work) co_await picture.work;
    // Unlike in GetData, one broken picture does not hold back the other.
    if (!picture.ok()) {
      engine::log("cached picture " + picture.error());
      continue;
    }
    // The element's address tells icon from start, which works only because the loop walks the
    // array by reference.
    show_picture(&picture == &cached[0] ? image_icon : image_start,
                 picture.work->picture().texture);
  }
}

// Only the shown text is shortened; the store keeps the full name.
void ServerData::show_title(const std::string& name) {
  if (!title) return;
  title->text = shown_name(name);
  title->enabled = true;
}

// Gives an empty string for no GameManager, nothing stored, "none" or a malformed value, so
// callers need a single test.
std::string ServerData::remembered_identifier() const {
  if (!GameManager::instance) return {};
  const std::string identifier = GameManager::instance->get_ID_from_server();
  if (identifier.empty() || identifier == nothing_remembered) return {};
  if (!is_application_identifier(identifier)) {
    engine::log(
        "the remembered promoted game's identifier is no application identifier; it is ignored");
    return {};
  }
  return identifier;
}

// The saving and the loading routines both build the name here and so agree on it:
// "com.quorvel.tessarium" with "icon" ends in "com.quorvel.tessariumicon", with no separator or
// extension.
std::string ServerData::cache_file(const std::string& identifier, const std::string& word) const {
  return engine::persistent_data_path(world().settings()) + identifier + word;
}

}  // namespace game
