#pragma once

#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

class GameController;
class Monster;

// The boss level's bar at the top of the screen and its opening banner. Both
// stay hidden until the level's champion shows them; neither takes presses,
// so the fight can start while the banner is up.
class ChampionBar : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> bar;
  engine::Ref<engine::UiImage> fill;
  engine::Ref<engine::UiText> name;
  engine::Ref<engine::SceneObject> intro;
  engine::Ref<engine::UiText> intro_name;
  // How long the banner stays, in game seconds.
  float intro_seconds = 2.5f;
  // Where the bar's top sits below the screen's top: under the board phase's
  // strength bar and guide, then, once they have gone with the fight, up in
  // their place.
  float board_top = 216.0f;
  float fight_top = 106.0f;

  void start() override;
  void update() override;

  // Shows the bar full, with the champion's name, and the banner.
  void show(const std::string& title);
  void set_health(int health, int max_health);
  // The champion has fallen: the bar goes, and the banner with it.
  void hide();

  [[nodiscard]] bool intro_shown() const { return intro && intro->active_self(); }

 private:
  float intro_left_ = 0.0f;
  engine::Ref<GameController> board_;
};

// Sits on the melee unit that leads a boss level's army and keeps the top
// bar on its health, until it falls.
class Champion : public engine::Component {
 public:
  std::string title;

  void start() override;
  void update() override;

 private:
  engine::Ref<Monster> unit_;
  engine::Ref<ChampionBar> bar_;
  bool fallen_ = false;
};

}  // namespace game
