#pragma once

#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace game {

// What the splash and the menu screens share: at start one asynchronous
// request to the check address; when it succeeds the game scene opens at
// once, when it fails the no-connection popup comes up and the game can only
// be left through its button. Escape (the back button) quits, every frame.
class ConnectionScreen : public engine::Component {
 public:
  // A loading text on the screen; no operation touches it.
  engine::Ref<engine::SceneObject> txtloading;
  // The no-connection popup, hidden until a failed check shows it.
  engine::Ref<engine::SceneObject> panelpopupnoconx;
  // Declared for the scene; nothing invokes it.
  std::function<void()> OnGameover;
  // The page the check fetches.
  std::string check_address;
  // The popup's words, which name the address that failed.
  engine::Ref<engine::UiText> popup_message;

  void start() override;
  void update() override;

  void pressToBegin();
  void loadstart();
  void doExitGame();
  // The synchronous probe, as the first screen's loader has it.
  std::string GetHtmlFromUri(const std::string& resource);

  // What the popup says when `address` could not be reached.
  [[nodiscard]] static std::string no_connection_words(const std::string& address);

 protected:
  ConnectionScreen();
  virtual void open_game_scene() = 0;

 private:
  engine::Routine CheckInternetConnection(std::function<void(bool)> action);
  void on_connection(bool isConnected);

  // The scene load the screen was started in: a check that comes back after
  // the player has already gone on (with a button, or into a new copy of
  // this very screen) leaves the game alone.
  int screen_load_ = -1;
};

}  // namespace game
