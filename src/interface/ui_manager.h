#pragma once

#include <string>

#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace game {

// Every purchase of a kind makes its next unit this much dearer.
inline constexpr int price_step = 128;

class GameController;

// The level scene's interface. Every load of the level scene brings a new one,
// which takes over `instance`.
class UiManager : public engine::Component {
 public:
  static engine::Ref<UiManager> instance;

  // The unlock panels; each carries its NewCharacterMonster or NewCharacterWarrior.
  engine::Ref<engine::SceneObject> new_character_monster_panel;
  engine::Ref<engine::SceneObject> new_character_warrior_panel;
  engine::Ref<engine::SceneObject> card_panel;
  // The interface while the level is played, and the two result panels.
  engine::Ref<engine::SceneObject> ingame;
  engine::Ref<engine::SceneObject> winpanel;
  engine::Ref<engine::SceneObject> lose_panel;
  // Hidden when the fight starts, except the retry button, which shows then.
  engine::Ref<engine::SceneObject> game_control;
  engine::Ref<engine::SceneObject> btn_retr;
  engine::Ref<engine::SceneObject> btn_cadre;
  engine::Ref<engine::SceneObject> btn_setting;
  engine::Ref<engine::SceneObject> setting_panel;
  // Each kind's coin button gives way to its advert button once coins fall short.
  engine::Ref<engine::SceneObject> btn_warrior_ads;
  engine::Ref<engine::SceneObject> btn_warrior_;
  engine::Ref<engine::SceneObject> btn_monster_ads;
  engine::Ref<engine::SceneObject> btn_monster_;
  engine::Ref<engine::UiText> level_nbr_txt;
  engine::Ref<engine::UiText> txt_mmoney;
  engine::Ref<engine::UiText> txt_coin_monster;
  engine::Ref<engine::UiText> txt_coin_warrior;
  engine::Ref<engine::UiText> txt_earning_lose;
  engine::Ref<engine::UiText> txt_earning_win;
  // The board's mesh, not drawn during the battle.
  engine::Ref<engine::MeshRenderer> cadre_mesh;
  // The collection's two lists and the markers under their tabs.
  engine::Ref<engine::SceneObject> scroll_monster;
  engine::Ref<engine::SceneObject> scroll_warrior;
  engine::Ref<engine::UiImage> line_monster;
  engine::Ref<engine::UiImage> line_warrior;
  // Coins earned in this level scene.
  int total_coin_in_level = 0;
  engine::Ref<engine::ParticleEffect> confetti;
  // False while the "no video ready" message is up.
  bool click_reward_bool = true;
  engine::Ref<engine::SceneObject> msg_reward_video;

  UiManager();

  void awake() override;
  void start() override;

  // Balance and prices on screen; a kind the balance cannot pay switches to
  // its advert button.
  void manage_coins_start();
  void btn_add_monster();
  void btn_add_warrior();
  void btn_add_monster_ads();
  void btn_add_warrior_ads();

  // Paying hits of the battle: the coins of this level, and the balance.
  void calcul_total_coin_in_level(int nbr);
  void increase_money(int nbr);

  // The game's one vibration: a heavy pulse when vibration is switched on.
  void _vibrate();

  void btn_fight();
  // The battle's end: the level is won (the stored level rises at once, the
  // win panel follows) or lost (the lose panel follows).
  void show_win();
  void show_lose();
  void btn_retry();
  // Stores the next level and reloads. No button is bound to it: after a win
  // the level has already moved on.
  void btn_next();

  void btn_open_setting();

  void btn_open_card_panel();
  void btn_close_card_panel();
  void btn_show_monsters();
  void btn_show_warriors();
  // A new highest level was reached by a merge: the board stops while its
  // unlock panel shows the new unit.
  void show_panel_new_character_monster();
  void show_panel_new_character_warrior();
  void btn_close_new_character_monster_panel();
  void btn_close_new_character_warrior_panel();

 private:
  void Complete_ads_video_mosnter(bool completed, const std::string& advertiser);
  void Complete_ads_video_warrior(bool completed, const std::string& advertiser);
  engine::Routine msg_video_reward_wait();
  engine::Routine show_win_panel();
  engine::Routine show_lose_panel();
  void set_board_running(bool running);
  void reload_level();
  // Switches a kind to its advert button when the balance is below its price.
  void check_price(int price, const engine::Ref<engine::SceneObject>& coin_button,
                   const engine::Ref<engine::SceneObject>& ads_button);
  void ask_reward_video(bool monster);
  [[nodiscard]] std::string earnings_text() const;
  [[nodiscard]] bool board_full() const;

  engine::Ref<GameController> gamecontroller_script;
};

}  // namespace game
