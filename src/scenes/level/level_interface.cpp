/*
 * Builds the level's interface out of the layout: build_ui makes the objects, and what follows
 * looks them up by name and stores them in the fields of UiManager and of the components added to
 * the panels. Lookups go through a Finder tied to one panel, because a name can occur in more than
 * one of them. An element the layout lacks is logged and leaves its field null, so the scene still
 * gets built. The buttons are bound at the end, once those fields are filled.
 */
#include "scenes/level/level_interface.h"

#include <string>

#include "interface/card_monster.h"
#include "interface/card_warrior.h"
#include "interface/new_character_monster.h"
#include "interface/new_character_warrior.h"
#include "interface/setting_ui.h"
#include "interface/spin_prize.h"
#include "interface/ui_manager.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "promotion/server_data.h"
#include "scenes/level/level_data.h"
#include "scenes/level/player_aids.h"

namespace game {

namespace {

// Looks up the objects the interface's fields hold, inside one subtree, and
// says which ones the layout lacks.
class Finder {
 public:
  // A null root widens the search to the whole interface; otherwise just the subtree under root is
  // searched.
  Finder(const BuiltUi& built, engine::SceneObject* root) : built_(built), root_(root) {}

  // Returns null after logging, and callers store that straight in a field, so a null field means
  // the layout has no such element.
  [[nodiscard]] engine::SceneObject* object(const std::string& name) const {
    engine::SceneObject* found =
        root_ != nullptr ? BuiltUi::find_in(*root_, name) : built_.find(name);
    if (found == nullptr) engine::log("interface layout: no element named " + name);
    return found;
  }
  // Null has two causes, told apart in the log: no element of that name, reported by object(), or
  // an element without a component of type T.
  template <class T>
  [[nodiscard]] T* part(const std::string& name) const {
    engine::SceneObject* found = object(name);
    if (found == nullptr) return nullptr;
    T* typed = found->get_component<T>();
    if (typed == nullptr) engine::log("interface layout: " + name + " lacks the part it needs");
    return typed;
  }

 private:
  // Held by reference, so the built interface must outlive the finder.
  const BuiltUi& built_;
  engine::SceneObject* root_;
};

// Puts the wheel on the "spin_prize" element of the given panel; without that element the panel
// simply has no wheel.
void build_wheel(const BuiltUi& built, engine::SceneObject& panel) {
  engine::SceneObject* holder = Finder(built, &panel).object("spin_prize");
  if (holder == nullptr) return;
  // Searches under the wheel rather than the panel: "msg_reward_video" is also looked up in the
  // ingame panel, and the two must stay apart.
  const Finder inside(built, holder);
  auto* wheel = holder->add_component<SpinPrize>();
  const engine::Json tuning = built.spec_of(*holder)["wheel"];
  // The wheel's current value is passed as the fallback, so a setting the layout leaves out keeps
  // the component's default.
  wheel->speed_arrow = tuning.get_float("speed", wheel->speed_arrow);
  wheel->min_dist_arrow = tuning.get_float("min", wheel->min_dist_arrow);
  wheel->max_dist_arrow = tuning.get_float("max", wheel->max_dist_arrow);
  wheel->multi = tuning.get_int("multi", wheel->multi);
  wheel->arrow = inside.part<engine::RectTransform>("arrow");
  wheel->no_thanks_btn = inside.object("no_thanks_btn");
  wheel->coin_text = inside.part<engine::UiText>("coin_text");
  wheel->coins = inside.object("coins");
  wheel->msg_reward_video = inside.object("msg_reward_video");
}

// The component sits on the panel itself, while its title and images are looked up inside it.
void build_more_games(const BuiltUi& built, engine::SceneObject& panel) {
  const Finder inside(built, &panel);
  auto* promotion = panel.add_component<ServerData>();
  promotion->title = inside.part<engine::UiText>("title");
  promotion->image_icon = inside.part<engine::UiRawImage>("image_icon");
  promotion->image_start = inside.part<engine::UiRawImage>("image_start");
}

}  // namespace

// The returned UiManager belongs to an object of the world, as does board_mesh, to which it keeps
// a reference.
UiManager& build_level_interface(engine::World& world, const UiLayout& layout,
                                 const UnitsSpec& units, engine::MeshRenderer& board_mesh) {
  auto& object = world.create_object("UiManager");
  auto* ui = object.add_component<UiManager>();
  ui->cadre_mesh = &board_mesh;
  auto* confetti = world.create_object("confetti").add_component<engine::ParticleEffect>();
  confetti->duration = 2.0f;
  confetti->kind = engine::EffectKind::Confetti;
  // The confetti must wait for a win rather than burst when the scene opens.
  confetti->play_on_awake = false;
  ui->confetti = confetti;

  BuiltUi built = build_ui(world, layout.canvases, unit_looks(units));
  const Finder all(built, nullptr);

  ui->ingame = all.object("ingame");
  // If the layout has no ingame panel this root is null, and the names below are then sought in
  // the whole interface.
  const Finder ingame(built, ui->ingame.get());
  ui->game_control = ingame.object("game_control");
  ui->btn_retr = ingame.object("btn_retr");
  ui->btn_cadre = ingame.object("btn_cadre");
  ui->btn_setting = ingame.object("btn_setting");
  ui->btn_monster_ = ingame.object("btn_monster_");
  ui->btn_monster_ads = ingame.object("btn_monster_ads");
  ui->btn_warrior_ = ingame.object("btn_warrior_");
  ui->btn_warrior_ads = ingame.object("btn_warrior_ads");
  ui->level_nbr_txt = ingame.part<engine::UiText>("level_nbr_txt");
  ui->txt_mmoney = ingame.part<engine::UiText>("txt_mmoney");
  ui->txt_coin_monster = ingame.part<engine::UiText>("txt_coin_monster");
  ui->txt_coin_warrior = ingame.part<engine::UiText>("txt_coin_warrior");
  ui->msg_reward_video = ingame.object("msg_reward_video");

  ui->winpanel = all.object("winpanel");
  const Finder win(built, ui->winpanel.get());
  ui->txt_earning_win = win.part<engine::UiText>("txt_earning_win");
  // The wheel is part of the win panel, and build_wheel takes a reference, so the panel has to
  // exist first.
  if (ui->winpanel) build_wheel(built, *ui->winpanel);
  ui->lose_panel = all.object("lose_panel");
  const Finder lose(built, ui->lose_panel.get());
  ui->txt_earning_lose = lose.part<engine::UiText>("txt_earning_lose");

  ui->card_panel = all.object("card_panel");
  const Finder cards(built, ui->card_panel.get());
  ui->scroll_monster = cards.object("scroll_monster");
  ui->scroll_warrior = cards.object("scroll_warrior");
  ui->line_monster = cards.part<engine::UiImage>("line_monster");
  ui->line_warrior = cards.part<engine::UiImage>("line_warrior");
  if (ui->scroll_monster) {
    // The cards were made by build_ui, which files them by unit kind; the key must match the one
    // it used.
    ui->scroll_monster->add_component<CardMonster>()->list_monster_cards = built.cards["monster"];
  }
  if (ui->scroll_warrior) {
    ui->scroll_warrior->add_component<CardWarrior>()->list_warrior_cards = built.cards["warrior"];
  }

  ui->setting_panel = all.object("setting_panel");
  if (ui->setting_panel) {
    const Finder settings(built, ui->setting_panel.get());
    auto* switches = ui->setting_panel->add_component<SettingUi>();
    switches->btn_snd = settings.object("btn_snd");
    switches->btn_vibra = settings.object("btn_vibra");
    // The element's name differs from the field's here: the label is found as
    // "btn_language_label".
    switches->language_label = settings.part<engine::UiText>("btn_language_label");
    switches->btn_mus = settings.object("btn_mus");
    switches->more_games_panel = settings.object("more_games_panel");
    // Nested in the settings panel, so it is reached just when both panels are in the layout.
    if (switches->more_games_panel) build_more_games(built, *switches->more_games_panel);
  }

  ui->new_character_monster_panel = all.object("new_character_monster_panel");
  if (ui->new_character_monster_panel) {
    // Same key as the monster cards, but taken from the models build_ui made for the unlock
    // panels.
    ui->new_character_monster_panel->add_component<NewCharacterMonster>()->list_monsters =
        built.models["monster"];
  }
  ui->new_character_warrior_panel = all.object("new_character_warrior_panel");
  if (ui->new_character_warrior_panel) {
    ui->new_character_warrior_panel->add_component<NewCharacterWarrior>()->list_warriors =
        built.models["warrior"];
  }

  build_player_aids(world, built);
  // Comes after all the lookups, since it receives the UiManager with its fields filled.
  bind_buttons(built, *ui);
  return *ui;
}

}  // namespace game
