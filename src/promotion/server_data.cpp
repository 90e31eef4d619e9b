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
#include "promotion/data.h"

namespace game {

namespace {

// What the progress store holds before any feed has named a game.
constexpr const char* nothing_remembered = "none";
constexpr int jpeg_quality = 75;

// A cached picture, or why it cannot be shown.
engine::DecodedPicture read_picture_file(const std::string& path) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      engine::read_all_bytes(path, engine::max_picture_bytes);
  if (!bytes) return {nullptr, "cannot read " + path};
  engine::DecodedPicture picture = engine::decode_picture(*bytes);
  if (!picture.ok()) picture.error = path + ": " + picture.error;
  return picture;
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
  const auto probe =
      co_await world().service<engine::Web>().get(probe_address, {.keep_body = false});
  if (!probe->failed()) {
    start_routine(GetData(jsonURL));
    co_return;
  }
  engine::log("local data");
  show_remembered_game();
}

engine::Routine ServerData::GetData(std::string url) {
  const auto request = co_await world().service<engine::Web>().get(url);
  if (request->failed()) {
    engine::log("promotion feed: " + request->describe());
    co_return;
  }
  const std::optional<Data> feed = read_data(request->text());
  if (!feed) {
    engine::log("promotion feed: " + url + " is not a JSON object");
    co_return;
  }
  engine::log(feed->Name);

  // A game already on disk stays the promoted one: its pictures are not
  // fetched again.
  if (const std::string identifier = remembered_identifier(); !identifier.empty()) {
    const engine::DecodedPicture icon = read_picture_file(cache_file(identifier, "icon"));
    const engine::DecodedPicture start = read_picture_file(cache_file(identifier, "start"));
    if (icon.ok() && start.ok()) {
      engine::log("exist");
      show_title(GameManager::instance->get_name_from_server());
      show_picture(image_icon, icon.texture);
      show_picture(image_start, start.texture);
      co_return;
    }
  }
  engine::log("not exist");
  if (feed->Active != "yes" || !GameManager::instance) co_return;
  if (!is_application_identifier(feed->IdGame)) {
    engine::log(
        "promotion feed: the game's IdGame is no application identifier, "
        "so the feed is taken as inactive");
    co_return;
  }
  GameManager::instance->set_name_from_server(feed->Name);
  GameManager::instance->set_ID_from_server(feed->IdGame);
  show_title(GameManager::instance->get_name_from_server());
  // Picture addresses may be relative to the feed's own address.
  start_routine(GetImage(engine::resolve_url(url, feed->ImageIcon), "icon"));
  start_routine(GetImage(engine::resolve_url(url, feed->ImageStart), "start"));
}

engine::Routine ServerData::GetImage(std::string url, std::string type) {
  const auto request = co_await world().service<engine::Web>().get(url);
  if (request->failed()) {
    engine::log("promotion picture " + type + ": " + request->describe());
    co_return;
  }
  const std::string identifier = remembered_identifier();
  const engine::DecodedPicture picture = engine::decode_picture(request->bytes());
  if (!picture.ok()) {
    engine::log("promotion picture " + type + ": " + url + ": " + picture.error);
    co_return;
  }
  if (type == "icon" || type == "start") {
    show_picture(type == "icon" ? image_icon : image_start, picture.texture);
    if (identifier.empty()) co_return;
    const std::vector<std::uint8_t> jpeg = engine::encode_jpeg(*picture.texture, jpeg_quality);
    const std::string error = jpeg.empty()
                                  ? "cannot encode the picture as JPEG"
                                  : engine::write_all_bytes(cache_file(identifier, type), jpeg);
    if (!error.empty()) {
      engine::log("promotion picture " + type + ": " + error);
      co_return;
    }
  }
  engine::log("image saved");
}

void ServerData::btn_open_link() {
  const std::string identifier = remembered_identifier();
  if (identifier.empty()) return;
  const std::string store = world().settings().address("store.url", "");
  world().service<engine::System>().open_url(store + "/store/apps/details?id=" + identifier);
}

void ServerData::show_remembered_game() {
  const std::string identifier = remembered_identifier();
  if (identifier.empty()) return;
  show_title(GameManager::instance->get_name_from_server());
  for (const char* word : {"icon", "start"}) {
    const engine::DecodedPicture picture = read_picture_file(cache_file(identifier, word));
    if (!picture.ok()) {
      engine::log("cached picture " + picture.error);
      continue;
    }
    show_picture(std::string(word) == "icon" ? image_icon : image_start, picture.texture);
  }
}

void ServerData::show_title(const std::string& name) {
  if (!title) return;
  title->text = name;
  title->enabled = true;
}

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

std::string ServerData::cache_file(const std::string& identifier, const std::string& word) const {
  return engine::persistent_data_path(world().settings()) + identifier + word;
}

}  // namespace game
