/*
 * Builds a boss level's champion and the canvas that announces it and shows its health. The model
 * comes from a copy of the unit kind with one level's entry raised, so the caller's unit data
 * stays as it was. The bar and the banner are rectangles under one canvas, and the ChampionBar on
 * that canvas's root holds pointers to the pieces that change later. Both panels start inactive.
 */
#include "scenes/level/champion_bar.h"

#include <algorithm>

#include "battle/champion.h"
#include "battle/monster.h"
#include "platform/log.h"
#include "platform/texts.h"
#include "platform/ui.h"
#include "scenes/level/champion_texts.h"
#include "scenes/level/endless_levels.h"
#include "scenes/level/unit_models.h"

namespace game {

namespace {

// Over the level's own bars (the ingame canvas, the player's aids), under
// the result panels.
constexpr int champion_canvas_order = 17;

bool is_headgear(const std::string& gear) {
  return gear == "cap" || gear == "helmet" || gear == "plumed_helmet" || gear == "hood" ||
         gear == "feathered_hood";
}

// The product is taken in 64 bits before the division: a health of 1000000000 at 125 percent
// passes through 125000000000, far past an int. The division drops the fraction, and a result past
// the largest int is capped there.
int scaled(int value, int percent) {
  return static_cast<int>(
      std::min<long long>(static_cast<long long>(value) * percent / 100, 2147483647LL));
}

engine::SceneObject& rect(engine::World& world, const char* name, engine::SceneObject& parent,
                          glm::vec2 anchor, glm::vec2 size, glm::vec2 position) {
  auto& object = world.create_object(name, &parent);
  object.add_component<engine::RectTransform>()->place(anchor, size, position);
  return object;
}

engine::UiImage& image(engine::SceneObject& object, glm::vec4 color, float radius) {
  auto* picture = object.add_component<engine::UiImage>();
  picture->color = color;
  picture->corner_radius = radius;
  // The bar and the banner only show things, so their pictures leave presses to what lies beneath.
  picture->raycast_target = false;
  return *picture;
}

engine::UiText& text(engine::SceneObject& object, float size, glm::vec4 color) {
  auto* words = object.add_component<engine::UiText>();
  words->font_size = size;
  words->color = color;
  words->bold = true;
  return *words;
}

}  // namespace

engine::SceneObject* build_champion_model(engine::World& world, engine::SceneObject* parent,
                                          const UnitKindSpec& kind, int level,
                                          const std::string& name, const std::string& title) {
  if (level < 1 || static_cast<std::size_t>(level) > kind.levels.size()) {
    engine::log("units: no champion of level " + std::to_string(level));
    return nullptr;
  }
  UnitKindSpec champion = kind;
  UnitLevelSpec& spec = champion.levels[static_cast<std::size_t>(level - 1)];
  // A health of 200 becomes 250; a damage of 15 becomes 16, as 16.5 loses its fraction.
  spec.health = scaled(spec.health, champion_health_factor_percent);
  spec.damage = scaled(spec.damage, champion_damage_factor_percent);
  spec.size *= champion_scale;
  // The crown shows on the bare head.
  std::erase_if(spec.gear, is_headgear);
  // Gear the data already lists is left alone, so a level that wears a cape does not get a second
  // one.
  for (const char* gear : {"crown", "cape"}) {
    if (std::find(spec.gear.begin(), spec.gear.end(), gear) == spec.gear.end()) {
      spec.gear.emplace_back(gear);
    }
  }
  engine::SceneObject* model = build_monster_model(world, parent, champion, level, true, name);
  if (model == nullptr) return nullptr;
  model->add_component<Champion>()->title = title;
  return model;
}

void build_champion_bar(engine::World& world) {
  auto& root = world.create_object("canvas_champion");
  root.add_component<engine::Canvas>()->sort_order = champion_canvas_order;
  auto* view = root.add_component<ChampionBar>();

  // Each rectangle's anchor is also its pivot: a top anchor places its top.
  auto& bar =
      rect(world, "champion_bar", root, {0.5f, 1.0f}, {460.0f, 60.0f}, {0.0f, -view->board_top});
  image(bar, {0.0f, 0.0f, 0.0f, 0.6f}, 12.0f);
  // The coins of the hits fly round it, so the name and the health stay readable.
  bar.add_component<engine::KeepClear>();
  // In the bar's height of 60 the name takes 4 to 32 from the top and the health strip 34 to 52,
  // so the two do not overlap.
  auto& name = rect(world, "champion_name", bar, {0.5f, 1.0f}, {440.0f, 28.0f}, {0.0f, -4.0f});
  view->name = &text(name, 22.0f, {1.0f, 0.86f, 0.35f, 1.0f});
  auto& back = rect(world, "champion_health", bar, {0.5f, 0.0f}, {440.0f, 18.0f}, {0.0f, 8.0f});
  image(back, {0.25f, 0.06f, 0.05f, 1.0f}, 9.0f);
  // Anchored and pivoted at its left edge, so a change of width moves only the right end.
  auto& fill = rect(world, "champion_fill", back, {0.0f, 0.5f}, {440.0f, 18.0f}, {0.0f, 0.0f});
  view->fill = &image(fill, {0.9f, 0.18f, 0.15f, 1.0f}, 9.0f);
  view->bar = &bar;
  // Only the panel goes inactive; the root that carries ChampionBar stays active.
  bar.set_active(false);

  auto& intro = rect(world, "champion_intro", root, {0.5f, 0.62f}, {480.0f, 140.0f}, {0.0f, 0.0f});
  image(intro, {0.12f, 0.05f, 0.04f, 0.85f}, 18.0f);
  auto& heading =
      rect(world, "champion_intro_heading", intro, {0.5f, 1.0f}, {440.0f, 56.0f}, {0.0f, -14.0f});
  text(heading, 40.0f, {1.0f, 0.86f, 0.35f, 1.0f}).text = engine::tr(champion_intro_heading);
  auto& intro_name =
      rect(world, "champion_intro_name", intro, {0.5f, 0.0f}, {440.0f, 40.0f}, {0.0f, 16.0f});
  view->intro_name = &text(intro_name, 28.0f, {1.0f, 1.0f, 1.0f, 1.0f});
  view->intro = &intro;
  intro.set_active(false);
}

}  // namespace game
