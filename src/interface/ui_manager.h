#pragma once

#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace game {

class GameController;

// The level scene's interface. Every load of the level scene brings a new one,
// which takes over `instance`.
class UiManager : public engine::Component {
 public:
  static engine::Ref<UiManager> instance;

  // The unlock panels; each carries its NewCharacterMonster or NewCharacterWarrior.
  engine::Ref<engine::SceneObject> new_character_monster_panel;
  engine::Ref<engine::SceneObject> new_character_warrior_panel;
  // The interface while the level is played, and the two result panels.
  engine::Ref<engine::SceneObject> ingame;
  engine::Ref<engine::SceneObject> winpanel;
  engine::Ref<engine::SceneObject> lose_panel;
  engine::Ref<engine::UiText> txt_mmoney;
  engine::Ref<engine::UiText> txt_earning_lose;
  engine::Ref<engine::UiText> txt_earning_win;
  // The board's mesh, not drawn during the battle.
  engine::Ref<engine::MeshRenderer> cadre_mesh;
  // Coins earned in this level scene.
  int total_coin_in_level = 0;
  engine::Ref<engine::ParticleEffect> confetti;

  UiManager();

  void awake() override;
  void start() override;

  // The game's one vibration: a heavy pulse when vibration is switched on.
  void _vibrate();

  // Paying hits of the battle: the coins of this level, and the balance.
  void calcul_total_coin_in_level(int nbr);
  void increase_money(int nbr);

  // A new highest level was reached by a merge: the board stops while its
  // unlock panel shows the new unit.
  void show_panel_new_character_monster();
  void show_panel_new_character_warrior();
  void btn_close_new_character_monster_panel();
  void btn_close_new_character_warrior_panel();

  // The battle's end: the level is won (the stored level rises at once, the
  // win panel follows) or lost (the lose panel follows).
  void show_win();
  void show_lose();

 private:
  engine::Routine show_win_panel();
  engine::Routine show_lose_panel();
  void set_board_running(bool running);
  [[nodiscard]] std::string earnings_text() const;

  engine::Ref<GameController> gamecontroller_script;
};

}  // namespace game
