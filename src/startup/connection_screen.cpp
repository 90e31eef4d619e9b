/*
 * Turns the outcome of one web request into a scene change or a popup. start() launches the
 * coroutine, which reports through a callback to on_connection(). The buttons reach the same
 * open_game_scene() hook through operations exposed in the constructor, without waiting for the
 * check.
 */
#include "startup/connection_screen.h"

#include "platform/input.h"
#include "platform/log.h"
#include "platform/texts.h"
#include "platform/web.h"
#include "platform/world.h"
#include "startup/web_probe.h"

namespace game {

ConnectionScreen::ConnectionScreen() {
  expose("pressToBegin", [this] { pressToBegin(); });
  expose("loadstart", [this] { loadstart(); });
  expose("doExitGame", [this] { doExitGame(); });
}

std::string ConnectionScreen::no_connection_words(const std::string& address) {
  return engine::tr("Cadre Clash needs an internet connection to start.\nCould not reach\n{0}",
                    {address});
}

void ConnectionScreen::start() {
  // Must be recorded before the routine starts, since on_connection() compares against it.
  screen_load_ = world().scene_loads();
  start_routine(CheckInternetConnection([this](bool connected) { on_connection(connected); }));
}

void ConnectionScreen::update() {
  if (world().input().key_down(engine::Key::Escape)) world().request_quit();
}

engine::Routine ConnectionScreen::CheckInternetConnection(std::function<void(bool)> action) {
  // Only success or failure matters here, so the page body is not kept.
  const auto request = co_await world().service<engine::Web>().get(
      check_address, engine::Web::Options{.keep_body = false});
  if (request->failed()) {
    engine::log("Error");
    action(false);
  } else {
    engine::log("Success");
    action(true);
  }
}

void ConnectionScreen::on_connection(bool isConnected) {
  // With 3 recorded at start and 4 now, the result is stale: it neither opens a scene nor shows
  // the popup.
  if (world().scene_loads() != screen_load_) return;
  if (isConnected) {
    open_game_scene();
    engine::log("go Main");
    return;
  }
  // Without a text component the popup still shows, just without the address filled in.
  if (engine::UiText* words = popup_message.get()) words->text = no_connection_words(check_address);
  engine::set_shown(panelpopupnoconx, true);
  engine::log("Internet Not Available");
}

void ConnectionScreen::pressToBegin() {
  open_game_scene();
  engine::log("go Main");
}

void ConnectionScreen::loadstart() { pressToBegin(); }

void ConnectionScreen::doExitGame() {
  world().request_quit();
  engine::log("no internet khrajt man game");
}

std::string ConnectionScreen::GetHtmlFromUri(const std::string& resource) {
  return get_html_from_uri(world(), resource);
}

}  // namespace game
