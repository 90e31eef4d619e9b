/*
 * Turns one paying hit into its feedback and its money. The text and the hit effect are hung on
 * the hit unit, the level total is raised, the label is filled in and stacked, and the balance is
 * raised last. A missing template, label or interface skips only its own part.
 */
#include "battle/paid_hit.h"

#include <string>

#include "battle/coin_text_stack.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/text.h"

namespace game {

namespace {
constexpr float coin_text_seconds = 1.0f;
}  // namespace

void pay_hit(engine::World& world, engine::SceneObject& enemy, const engine::Template& pref,
             const engine::Template& hiteffect, int hit_coin) {
  engine::log("coins");
  const glm::quat unrotated{1.0f, 0.0f, 0.0f, 0.0f};
  engine::SceneObject* text = nullptr;
  if (pref) {
    text = world.instantiate(pref, enemy.position(), unrotated, &enemy);
  } else {
    engine::log("no coin text template on " + enemy.name);
  }
  if (hiteffect) world.instantiate(hiteffect, enemy.position(), unrotated, &enemy);
  engine::TextMesh* label =
      text != nullptr ? text->get_component_in_children<engine::TextMesh>() : nullptr;
  // Drawn every time so that the random sequence does not depend on the content.
  const float offset = world.random().range(-1.0f, 1.0f);
  // A sideways shift between -1 and 1 spreads the texts of hits on the same unit.
  if (label != nullptr) label->anchored_position.x = offset;
  UiManager* ui = UiManager::instance.get();
  if (ui != nullptr) ui->calcul_total_coin_in_level(hit_coin);
  // The text is set before stacking because its screen size is estimated from its length.
  if (label != nullptr) {
    label->text = std::to_string(hit_coin) + "$";
    stack_coin_text(world, *label);
    show_coins(*label, hit_coin);
  }
  if (text != nullptr) world.destroy(text, coin_text_seconds);
  if (ui != nullptr) {
    ui->increase_money(hit_coin);
  } else {
    engine::log("no interface in the scene: " + std::to_string(hit_coin) + " coins not paid");
  }
}

}  // namespace game
