/*
 * Wires helper components for the player onto the canvas the layout calls canvas_aids, taking each
 * widget by name from the built interface. A missing canvas ends the work at once; another missing
 * element is logged and leaves a null reference or skips that one label or button. The failure
 * feedback takes the toast and the defeat advice takes the strength bar, so the component referred
 * to is made before the one that uses it. Money labels come last: each keeps its own text as the
 * source, and a child copy is what CoinLabel shows.
 */
#include "scenes/level/player_aids.h"

#include <string>

#include "aids/battle_speed.h"
#include "aids/coin_labels.h"
#include "aids/defeat_advice.h"
#include "aids/failure_feedback.h"
#include "aids/guide.h"
#include "aids/merge_preview.h"
#include "aids/strength_bar.h"
#include "aids/toast.h"
#include "platform/log.h"
#include "platform/mesh.h"

namespace game {

namespace {

// The first object of that name, with a log line when the layout lacks it.
engine::SceneObject* element(const BuiltUi& built, const std::string& name) {
  engine::SceneObject* found = built.find(name);
  if (found == nullptr) engine::log("interface layout: no element named " + name);
  return found;
}

// A component of a named element. Null has two causes: the element is absent, which element logs,
// or it lacks a T, which passes without a log line.
template <class T>
T* part(const BuiltUi& built, const std::string& name) {
  engine::SceneObject* found = element(built, name);
  return found != nullptr ? found->get_component<T>() : nullptr;
}

// Earnings as coins: the game's own label stays, undrawn, and a copy of it
// shows the amount beside a coin.
void show_as_coins(engine::World& world, const BuiltUi& built, const std::string& name) {
  engine::SceneObject* source = element(built, name);
  auto* words = source != nullptr ? source->get_component<engine::UiText>() : nullptr;
  // Nothing has been created yet at this point, so a layout without the label gets no stray coin.
  if (words == nullptr) return;
  // A child, so it goes wherever the label goes and hides with it.
  auto& shown = world.create_object(name + "_coins", source);
  shown.add_component<engine::RectTransform>()->stretch();
  auto* copy = shown.add_component<engine::UiText>();
  copy->font_size = words->font_size;
  copy->color = words->color;
  copy->bold = words->bold;
  auto& coin = world.create_object(name + "_coin", &shown);
  // The coin is sized from the font, so it follows the label's scale: a font size of 40 gives a
  // square of 36.
  const float side = words->font_size * 0.9f;
  coin.add_component<engine::RectTransform>()->place({0.5f, 0.5f}, {side, side});
  auto* picture = coin.add_component<engine::UiImage>();
  picture->sprite = "icon:coin";
  picture->color = {0.95f, 0.79f, 0.3f, 1.0f};
  picture->raycast_target = false;
  auto* view = shown.add_component<CoinLabel>();
  view->source = words;
  view->shown = copy;
  // The view holds the coin's rectangle as well as the text, whereas show_grouped leaves this
  // field unset.
  view->coin = coin.get_component<engine::RectTransform>();
}

// The purse and the prices read as every amount does (16,409): the game's
// own label keeps its plain digits, undrawn, and a copy over it shows them
// grouped.
void show_grouped(engine::World& world, const BuiltUi& built, const std::string& name) {
  engine::SceneObject* source = element(built, name);
  auto* words = source != nullptr ? source->get_component<engine::UiText>() : nullptr;
  if (words == nullptr) return;
  auto& shown = world.create_object(name + "_shown", source);
  shown.add_component<engine::RectTransform>()->stretch();
  auto* copy = shown.add_component<engine::UiText>();
  copy->font_size = words->font_size;
  copy->color = words->color;
  copy->bold = words->bold;
  // The copy covers the whole label, so it needs the label's alignment to put the digits in the
  // same place.
  copy->horizontal_align = words->horizontal_align;
  copy->vertical_align = words->vertical_align;
  auto* view = shown.add_component<CoinLabel>();
  view->source = words;
  view->shown = copy;
}

}  // namespace

void build_player_aids(engine::World& world, const BuiltUi& built) {
  engine::SceneObject* canvas = element(built, "canvas_aids");
  if (canvas == nullptr) return;

  // Without a toast element this stays null, and the feedback below is still created, holding a
  // null toast.
  auto* toast = element(built, "toast") != nullptr ? element(built, "toast")->add_component<Toast>()
                                                   : nullptr;
  if (toast != nullptr) {
    toast->panel = toast->object().get_component<engine::UiImage>();
    toast->label = part<engine::UiText>(built, "toast_text");
    toast->object().add_component<Shake>();
  }

  auto* feedback = canvas->add_component<FailureFeedback>();
  feedback->toast = toast;
  for (const char* name : {"btn_monster_", "btn_monster_ads", "btn_warrior_", "btn_warrior_ads"}) {
    engine::SceneObject* button = element(built, name);
    auto* press = button != nullptr ? button->get_component<engine::UiButton>() : nullptr;
    // A button that is absent or has no UiButton is passed over, and the remaining ones are still
    // bound.
    if (press == nullptr) continue;
    button->add_component<Shake>();
    // The click handler outlives this function, so it captures Refs instead of raw pointers and
    // tests both before each use.
    const engine::Ref<FailureFeedback> watcher(feedback);
    const engine::Ref<engine::SceneObject> pressed(button);
    press->on_click = [watcher, pressed] {
      if (watcher && pressed) watcher->purchase_pressed(*pressed);
    };
  }

  auto* speed = canvas->add_component<BattleSpeed>();
  speed->button = element(built, "btn_battle_speed");
  speed->label = part<engine::UiText>(built, "btn_battle_speed_label");

  // Kept in a local because the defeat advice below reads from this same component.
  auto* strength = canvas->add_component<StrengthBar>();
  strength->bar = element(built, "strength_bar");
  strength->player_fill = part<engine::UiImage>(built, "strength_fill");
  strength->player_text = part<engine::UiText>(built, "txt_strength_player");
  strength->enemy_text = part<engine::UiText>(built, "txt_strength_enemy");

  auto* advice = canvas->add_component<DefeatAdvice>();
  advice->forecast_text = part<engine::UiText>(built, "txt_lose_forecast");
  advice->result_text = part<engine::UiText>(built, "txt_lose_result");
  advice->tip_text = part<engine::UiText>(built, "txt_lose_tip");
  advice->strength = strength;

  auto* guide = canvas->add_component<Guide>();
  guide->hand = part<engine::RectTransform>(built, "guide_hand");
  guide->caption_panel = element(built, "guide_caption");
  guide->caption = part<engine::UiText>(built, "guide_text");
  // The guide refers to the same monster button that the failure feedback was bound to above.
  guide->buy_button = element(built, "btn_monster_");
  guide->fight_button = element(built, "btn_fight");

  // The ghost is a mesh, not an interface element, so it is created without the canvas as parent,
  // while the component that drives it sits on the canvas.
  auto& ghost = world.create_object("merge_preview");
  auto* preview = canvas->add_component<MergePreview>();
  preview->ghost = ghost.add_component<engine::MeshRenderer>();

  // Two components of one type share the canvas; kind tells them apart, and each writes to its own
  // price label.
  auto* monster_price = canvas->add_component<PriceHint>();
  monster_price->kind = PriceHint::Kind::monster;
  monster_price->price = part<engine::UiText>(built, "txt_price_monster_ads");
  auto* warrior_price = canvas->add_component<PriceHint>();
  warrior_price->kind = PriceHint::Kind::warrior;
  warrior_price->price = part<engine::UiText>(built, "txt_price_warrior_ads");

  for (const char* name : {"txt_earning_win", "txt_earning_lose", "coin_text"}) {
    show_as_coins(world, built, name);
  }
  // These labels get digits alone, with no coin picture added. A label belongs in one of the two
  // lists, since each call adds its own child copy and CoinLabel.
  for (const char* name : {"txt_mmoney", "txt_coin_monster", "txt_coin_warrior"}) {
    show_grouped(world, built, name);
  }
}

}  // namespace game
