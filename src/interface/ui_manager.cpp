/*
 * Drives the level's interface: buying units, starting the fight, showing the result and opening
 * panels over the board. Purse, prices and level live in GameManager; the handlers change the
 * store and then copy the new values to the labels. The board is reached through
 * gamecontroller_script, which start() looks up, and its game_run is off while a panel covers it.
 * The result panels and the missing video notice run as routines because they wait. A result is
 * left through reload_level(), so whatever must last has to be in the store by then.
 */
#include "interface/ui_manager.h"

#include <string>

#include "ads/remote_ads.h"
#include "board/game_controller.h"
#include "interface/music_player.h"
#include "interface/new_character_monster.h"
#include "interface/new_character_warrior.h"
#include "interface/reward_video_missing.h"
#include "interface/sound_manager.h"
#include "platform/ads.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/saturating.h"
#include "platform/texts.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "rating/rate_box.h"

namespace game {

namespace {
// Seconds from the battle's end to the panel. Earnings that arrive within them still get into the
// sum shown.
constexpr float win_panel_delay = 2.5f;
constexpr float lose_panel_delay = 1.5f;

// The purse and the prices in plain decimal digits, as the game writes its
// labels; the player's aids show them grouped (scenes/player_aids).
void set_text(const engine::Ref<engine::UiText>& label, int value) {
  if (label) label->text = std::to_string(value);
}

// Without an advert object the request is dropped, and the panels and buttons work as usual.
void request_interstitial() {
  if (remoteAds::instance) remoteAds::instance->showInter();
}
}  // namespace

engine::Ref<UiManager> UiManager::instance;

UiManager::UiManager() {
  // The scene's buttons are bound to these by name.
  expose("btn_add_monster", [this] { btn_add_monster(); });
  expose("btn_add_warrior", [this] { btn_add_warrior(); });
  expose("btn_add_monster_ads", [this] { btn_add_monster_ads(); });
  expose("btn_add_warrior_ads", [this] { btn_add_warrior_ads(); });
  expose("btn_fight", [this] { btn_fight(); });
  expose("btn_retry", [this] { btn_retry(); });
  expose("btn_next", [this] { btn_next(); });
  expose("btn_open_setting", [this] { btn_open_setting(); });
  expose("btn_open_card_panel", [this] { btn_open_card_panel(); });
  expose("btn_close_card_panel", [this] { btn_close_card_panel(); });
  expose("btn_show_monsters", [this] { btn_show_monsters(); });
  expose("btn_show_warriors", [this] { btn_show_warriors(); });
  expose("btn_close_new_character_monster_panel",
         [this] { btn_close_new_character_monster_panel(); });
  expose("btn_close_new_character_warrior_panel",
         [this] { btn_close_new_character_warrior_panel(); });
}

// The newest level's manager takes over, so the spin wheel and a video callback that outlived its
// level reach the one now shown.
void UiManager::awake() { instance = this; }

void UiManager::start() {
  gamecontroller_script = world().find_object_of_type<GameController>();
  world().ads().initialise();
  if (remoteAds::instance) remoteAds::instance->showBanner();
  if (level_nbr_txt && GameManager::instance) {
    // The stored level counts from zero: a stored 0 is shown as level 1.
    level_nbr_txt->text = engine::tr(
        "LEVEL{0}", {std::to_string(engine::saturating_add(GameManager::instance->getlevel(), 1))});
  }
  manage_coins_start();
}

void UiManager::set_board_running(bool running) {
  if (gamecontroller_script) gamecontroller_script->game_run = running;
}

bool UiManager::board_full() const {
  // A missing controller counts as a full board, so code that got past this test may use
  // gamecontroller_script without checking it again.
  return !gamecontroller_script || gamecontroller_script->list_empty_cadres.empty();
}

// Switches one way only, from the coin button to the advert button; a price that can be paid
// leaves both as they are. GameManager::instance must exist, which the callers check beforehand.
void UiManager::check_price(int price, const engine::Ref<engine::SceneObject>& coin_button,
                            const engine::Ref<engine::SceneObject>& ads_button) {
  if (GameManager::instance->getcoin() >= price) return;
  engine::set_shown(ads_button, true);
  engine::set_shown(coin_button, false);
}

// --- coins and purchase -------------------------------------------------------

void UiManager::manage_coins_start() {
  if (!GameManager::instance) return;
  GameManager& store = *GameManager::instance;
  const int balance = store.getcoin();
  set_text(txt_mmoney, balance);
  // A price the balance cannot pay is not written: the advert button shows instead.
  const int monster_price = store.get_actual_coin_monster();
  // The same test as in check_price(), so the call in this branch does swap the buttons.
  if (balance < monster_price) {
    check_price(monster_price, btn_monster_, btn_monster_ads);
  } else {
    set_text(txt_coin_monster, monster_price);
  }
  const int warrior_price = store.get_actual_coin_warrior();
  if (balance < warrior_price) {
    check_price(warrior_price, btn_warrior_, btn_warrior_ads);
  } else {
    set_text(txt_coin_warrior, warrior_price);
  }
}

// Buys a melee unit. Nothing is changed until the board has room and the purse covers the price;
// then the unit is placed, the board saved, the coins taken and the price raised. The labels are
// read back from the store, so they show what was kept.
void UiManager::btn_add_monster() {
  _vibrate();
  play_sound("deploy");
  if (board_full() || !GameManager::instance) return;
  GameManager& store = *GameManager::instance;
  const int price = store.get_actual_coin_monster();
  if (store.getcoin() < price) return;
  gamecontroller_script->add_monster_to_scene();
  // Saved after the unit is placed, or the stored board would lack it.
  gamecontroller_script->save_details_cadres();
  store.setcoin(engine::saturating_sub(store.getcoin(), price));
  set_text(txt_mmoney, store.getcoin());
  // Raises the price from the one just paid: with 500 coins, a price of 100 and a price_step of
  // 50, the purse is left with 400 and the next unit costs 150.
  store.set_actual_coin_monster(engine::saturating_add(price, price_step));
  set_text(txt_coin_monster, store.get_actual_coin_monster());
  check_price(store.get_actual_coin_monster(), btn_monster_, btn_monster_ads);
  // The other unit is checked too, because the purse shrank for both: 120 coins less 100 no longer
  // pay for an archer at 50.
  check_price(store.get_actual_coin_warrior(), btn_warrior_, btn_warrior_ads);
}

void UiManager::btn_add_warrior() {
  _vibrate();
  // A full board stays silent for archers.
  if (board_full() || !GameManager::instance) return;
  play_sound("deploy");
  GameManager& store = *GameManager::instance;
  const int price = store.get_actual_coin_warrior();
  // The sound has played by now, so a press without enough coins is heard but buys nothing.
  if (store.getcoin() < price) return;
  gamecontroller_script->add_warrior_to_scene();
  gamecontroller_script->save_details_cadres();
  store.setcoin(engine::saturating_sub(store.getcoin(), price));
  set_text(txt_mmoney, store.getcoin());
  // Each kind has its own price; buying archers leaves the melee price where it was.
  store.set_actual_coin_warrior(engine::saturating_add(price, price_step));
  set_text(txt_coin_warrior, store.get_actual_coin_warrior());
  check_price(store.get_actual_coin_warrior(), btn_warrior_, btn_warrior_ads);
  check_price(store.get_actual_coin_monster(), btn_monster_, btn_monster_ads);
}

void UiManager::btn_add_monster_ads() { ask_reward_video(true); }

void UiManager::btn_add_warrior_ads() { ask_reward_video(false); }

// Serves both advert buttons; the flag is carried into the callback, where it picks the kind of
// unit to place.
void UiManager::ask_reward_video(bool monster) {
  _vibrate();
  // Tested before the video, so that none is started for a unit that has no room.
  if (board_full()) return;
  engine::Advertising& package = world().ads();
  if (package.is_rewarded_video_available()) {
    play_sound("deploy");
    // The video may close after this level scene is gone.
    const engine::Ref<UiManager> self(this);
    package.show_rewarded_video([self, monster](bool completed, const std::string& advertiser) {
      // A video that closes after its level was left grants the unit on the
      // board of the level now shown, so a watched video is never lost.
      UiManager* ui = self ? self.get() : UiManager::instance.get();
      // Reached with null only when this manager is gone and no other has taken its place.
      if (ui == nullptr) {
        engine::log("rewarded video closed with no board on screen; no unit placed");
        return;
      }
      if (monster) {
        ui->Complete_ads_video_mosnter(completed, advertiser);
      } else {
        ui->Complete_ads_video_warrior(completed, advertiser);
      }
    });
  } else if (click_reward_bool) {
    // The flag is down while a notice is up, so further presses do not stack notices.
    start_routine(msg_video_reward_wait());
  }
}

// The unit is granted however the video ended.
void UiManager::Complete_ads_video_mosnter(bool completed, const std::string& advertiser) {
  log_rewarded_close(advertiser, completed);
  if (!gamecontroller_script) return;
  gamecontroller_script->add_monster_to_scene();
  // Saved at once, so the unit is still on the stored board when the scene is loaded again.
  gamecontroller_script->save_details_cadres();
}

void UiManager::Complete_ads_video_warrior(bool completed, const std::string& advertiser) {
  log_rewarded_close(advertiser, completed);
  if (!gamecontroller_script) return;
  gamecontroller_script->add_warrior_to_scene();
  gamecontroller_script->save_details_cadres();
}

// Hands on the shared routine with this manager's own flag and message; it is no coroutine itself.
engine::Routine UiManager::msg_video_reward_wait() {
  return show_reward_video_missing(click_reward_bool, msg_reward_video);
}

// Adds to the level's sum, which the result panels show and the spin wheel multiplies. The purse
// is not touched here; that is the work of increase_money().
void UiManager::calcul_total_coin_in_level(int nbr) {
  total_coin_in_level = engine::saturating_add(total_coin_in_level, nbr);
}

void UiManager::increase_money(int nbr) {
  if (!GameManager::instance) return;
  // Saturating, so a huge reward stops at the limit of int instead of wrapping into a negative
  // purse.
  const int balance = engine::saturating_add(GameManager::instance->getcoin(), nbr);
  GameManager::instance->setcoin(balance);
  set_text(txt_mmoney, balance);
}

void UiManager::_vibrate() {
  // Only a stored 1 counts as on, and without a store there is no pulse, so handlers may call this
  // without checks.
  if (!GameManager::instance || GameManager::instance->get_vibration() != 1) return;
  world().service<engine::Haptics>().pulse_heavy(true, true);
}

// --- fight, win and lose --------------------------------------------------------

void UiManager::btn_fight() {
  _vibrate();
  // The buying controls, the cell markers and the settings button go, and the retry button comes,
  // before the fight begins.
  engine::set_shown(game_control, false);
  engine::set_shown(btn_retr, true);
  engine::set_shown(btn_cadre, false);
  engine::set_shown(btn_setting, false);
  play_sound("fight");
  play_battle_music();
  if (cadre_mesh) cadre_mesh->enabled = false;
  // Comes last, when the controls are hidden and the battle track has been asked for.
  if (gamecontroller_script) gamecontroller_script->begin_fight();
}

std::string UiManager::earnings_text() const {
  // Built piece by piece: GCC 12 warns wrongly on "+" + std::string at -O3.
  std::string text = "+";
  // A sum of 120 gives "+120M".
  text += std::to_string(total_coin_in_level);
  text += 'M';
  return text;
}

void UiManager::show_win() {
  world().checkpoint_store();
  if (confetti) confetti->play();
  play_sound("win");
  start_routine(show_win_panel());
}

void UiManager::show_lose() {
  world().checkpoint_store();
  play_sound("lose");
  start_routine(show_lose_panel());
}

engine::Routine UiManager::show_win_panel() {
  // The level counts as won at once: any reload from here starts the next one.
  if (GameManager::instance) {
    GameManager::instance->setLevel(engine::saturating_add(GameManager::instance->getlevel(), 1));
  }
  // Filled in before the wait as well, so the label does not hold an old text in the meantime.
  if (txt_earning_win) txt_earning_win->text = earnings_text();
  co_await engine::wait_seconds(win_panel_delay);
  // The blow that ended the battle pays after the battle's end; the panel
  // shows the whole sum.
  if (txt_earning_win) txt_earning_win->text = earnings_text();
  engine::set_shown(winpanel, true);
  engine::set_shown(ingame, false);
  request_interstitial();
  // A won level is the happy moment to ask for a rating.
  QX::RateBox::IncreaseEventCount();
}

// Works like the win panel but leaves the stored level alone, so a retry brings the same level
// again.
engine::Routine UiManager::show_lose_panel() {
  if (txt_earning_lose) txt_earning_lose->text = earnings_text();
  co_await engine::wait_seconds(lose_panel_delay);
  // Written a second time for the same reason as on a win: earnings may have come in during the
  // wait.
  if (txt_earning_lose) txt_earning_lose->text = earnings_text();
  engine::set_shown(lose_panel, true);
  engine::set_shown(ingame, false);
  request_interstitial();
}

// Loads the scene that is already active; what differs the next time comes from the store.
void UiManager::reload_level() { world().load_scene(world().active_scene_index()); }

void UiManager::btn_retry() {
  request_interstitial();
  play_sound("button");
  // Comes last, because the reload ends this scene and the manager with it.
  reload_level();
}

void UiManager::btn_next() {
  request_interstitial();
  play_sound("click");
  if (GameManager::instance) {
    GameManager::instance->setLevel(engine::saturating_add(GameManager::instance->getlevel(), 1));
  }
  reload_level();
}

// --- settings, collection and unlock panels ----------------------------------------

void UiManager::btn_open_setting() {
  _vibrate();
  // The board rests under the panel until SettingUi::btn_close() sets it running again.
  set_board_running(false);
  engine::set_shown(setting_panel, true);
  play_sound("button");
}

void UiManager::btn_open_card_panel() {
  _vibrate();
  // Paired with btn_close_card_panel(), which must set the board running again.
  set_board_running(false);
  engine::set_shown(card_panel, true);
  play_sound("button");
}

void UiManager::btn_close_card_panel() {
  _vibrate();
  set_board_running(true);
  engine::set_shown(card_panel, false);
  play_sound("button");
}

// Both tab handlers set both lists and both lines, so the outcome does not depend on which tab was
// open before or on repeated presses.
void UiManager::btn_show_monsters() {
  _vibrate();
  engine::set_shown(scroll_monster, true);
  engine::set_shown(scroll_warrior, false);
  if (line_monster) line_monster->enabled = true;
  if (line_warrior) line_warrior->enabled = false;
  play_sound("button");
}

void UiManager::btn_show_warriors() {
  _vibrate();
  engine::set_shown(scroll_monster, false);
  engine::set_shown(scroll_warrior, true);
  if (line_monster) line_monster->enabled = false;
  if (line_warrior) line_warrior->enabled = true;
  play_sound("button");
}

// Halts the board and opens the panel for a new melee level;
// btn_close_new_character_monster_panel() sets the board running again.
void UiManager::show_panel_new_character_monster() {
  _vibrate();
  set_board_running(false);
  play_sound("upgrade");
  engine::set_shown(new_character_monster_panel, true);
  if (!new_character_monster_panel) return;
  // A panel without this component still opens, just without a model being picked.
  if (auto* models = new_character_monster_panel->get_component<NewCharacterMonster>()) {
    models->show_unlock_monster();
  }
}

// The archers' counterpart, with its own panel, model component and close button.
void UiManager::show_panel_new_character_warrior() {
  _vibrate();
  set_board_running(false);
  play_sound("upgrade");
  engine::set_shown(new_character_warrior_panel, true);
  if (!new_character_warrior_panel) return;
  if (auto* models = new_character_warrior_panel->get_component<NewCharacterWarrior>()) {
    models->show_unlock_warrior();
  }
}

void UiManager::btn_close_new_character_monster_panel() {
  _vibrate();
  // Undoes the halt made when the panel opened. Hiding the panel does not touch the models in it,
  // so they stay as they were set.
  set_board_running(true);
  engine::set_shown(new_character_monster_panel, false);
  play_sound("button");
}

void UiManager::btn_close_new_character_warrior_panel() {
  _vibrate();
  set_board_running(true);
  play_sound("button");
  engine::set_shown(new_character_warrior_panel, false);
}

}  // namespace game
