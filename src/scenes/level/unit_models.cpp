#include "scenes/level/unit_models.h"

#include <algorithm>

#include "battle/camera_rotate_canvas.h"
#include "battle/coin_text_stack.h"
#include "battle/monster.h"
#include "battle/warrior.h"
#include "battle/weapon.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/figure.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/navigation.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "scenes/sound_bank.h"

namespace game {

namespace {

const UnitLevelSpec* level_spec(const UnitKindSpec& kind, int level, const char* kind_name) {
  if (level < 1 || static_cast<std::size_t>(level) > kind.levels.size()) {
    engine::log(std::string("units: no ") + kind_name + " of level " + std::to_string(level));
    return nullptr;
  }
  return &kind.levels[static_cast<std::size_t>(level - 1)];
}

// Returns the middle of the body, where arrows strike.
engine::SceneObject& add_body(engine::World& world, engine::SceneObject& model,
                              const UnitLevelSpec& spec, int level, bool is_enemy,
                              engine::Figure::Build build) {
  auto* body = model.add_component<engine::MeshRenderer>();
  body->shape = spec.shape;
  body->size = spec.size;
  body->color = spec.color;
  // Feet on the ground; an enemy's origin sits lower and is raised at start.
  body->offset = {0.0f, spec.size.y * 0.5f - (is_enemy ? spec.pivot_drop : 0.0f), 0.0f};
  body->label = std::to_string(level);
  auto* figure = model.add_component<engine::Figure>();
  figure->build = build;
  figure->side = is_enemy ? engine::Figure::Side::Enemy : engine::Figure::Side::Player;
  figure->gear = spec.gear;
  auto& middle = world.create_object("hit_point", &model);
  middle.set_local_position(body->offset);
  return middle;
}

// The floating health bar: a world-space canvas over the unit's head with
// its fill in its side's colour.
engine::Ref<engine::UiImage> add_health_bar(engine::World& world, engine::SceneObject& model,
                                            const HealthBarSpec& spec, const UnitLevelSpec& body,
                                            bool is_enemy,
                                            engine::Ref<engine::SceneObject>& canvas_out) {
  auto& canvas_object = world.create_object("canvas_parrent", &model);
  const float head = body.size.y - (is_enemy ? body.pivot_drop : 0.0f);
  canvas_object.set_local_position({0.0f, head + spec.height, 0.0f});
  auto* canvas = canvas_object.add_component<engine::Canvas>();
  canvas->render_mode = engine::RenderMode::WorldSpace;
  canvas->size = spec.size;
  canvas->pixels_per_unit = spec.pixels_per_unit;
  // Turned to the camera on every axis, so the bar always reads flat.
  canvas_object.add_component<CameraRotateCanvas>()->OffsetToCamera = spec.offset_to_camera;
  auto& bar = world.create_object("bar", &canvas_object);
  auto* fill = bar.add_component<engine::UiImage>();
  fill->color = is_enemy ? spec.enemy_color : spec.player_color;
  fill->fill_amount = 1.0f;
  fill->raycast_target = false;
  canvas_out = &canvas_object;
  return fill;
}

// Every living unit holds its body's room in the crowd: walkers go round the
// ones that stand (fighters, archers) and push against the ones that walk.
engine::NavAgent* add_agent(engine::SceneObject& model, const AgentSpec& spec,
                            const UnitLevelSpec& body) {
  auto* agent = model.add_component<engine::NavAgent>();
  agent->speed = spec.speed;
  agent->radius = 0.5f * std::max(body.size.x, body.size.z);
  agent->height = spec.height;
  agent->acceleration = spec.acceleration;
  agent->angular_speed = spec.angular_speed;
  agent->obstacle = true;
  return agent;
}

engine::SceneObject& add_death_effect(engine::World& world, engine::SceneObject& model,
                                      const HitFeedbackSpec& spec) {
  auto& effect = world.create_object("death_effect", &model);
  auto* particles = effect.add_component<engine::ParticleEffect>();
  particles->duration = spec.death_effect_seconds;
  particles->kind = engine::EffectKind::Death;
  effect.set_active(false);
  return effect;
}

// The floating "N$" over a unit that a player unit hits; its text and its
// horizontal offset are set on each copy.
engine::Template coin_text_template(const HitFeedbackSpec& spec) {
  return engine::Template{
      "coin_text",
      [spec](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
        auto& object = world.create_object("coin_text", parent);
        // The hit's own "N$" stays for whoever reads it, fully
        // transparent: the player sees the coins on the child,
        // written as the purse writes them.
        auto* text = object.add_component<engine::TextMesh>();
        text->anchored_position = {0.0f, spec.text_height};
        text->size = spec.text_size;
        text->role = engine::TextRole::PaidHit;
        text->color = glm::vec4(glm::vec3(spec.text_color), 0.0f);
        auto& coins = world.create_object(coin_text_shown, &object);
        auto* shown = coins.add_component<engine::TextMesh>();
        shown->anchored_position = text->anchored_position;
        shown->size = spec.text_size;
        shown->color = spec.text_color;
        return object;
      }};
}

// Sparks on the hit unit; each copy removes itself once played, so a long
// battle does not pile them up.
engine::Template hit_effect_template(const HitFeedbackSpec& spec) {
  return engine::Template{
      "hit_effect",
      [spec](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
        auto& object = world.create_object("hit_effect", parent);
        auto* effect = object.add_component<engine::ParticleEffect>();
        effect->duration = spec.effect_seconds;
        effect->play_on_awake = true;
        effect->destroy_when_done = true;
        return object;
      }};
}

engine::SceneObject& add_arrow_mesh(engine::World& world, engine::SceneObject& parent,
                                    const char* name, const ArrowSpec& spec) {
  auto& arrow = world.create_object(name, &parent);
  arrow.set_local_position(spec.rest);
  auto* mesh = arrow.add_component<engine::MeshRenderer>();
  mesh->shape = engine::Shape::Box;
  mesh->size = spec.size;
  mesh->color = spec.color;
  return arrow;
}

// The archer's own pool of arrows, hidden at rest beside the bow, and the
// arrow drawn in the bow between two shots.
void add_arrows(engine::World& world, engine::SceneObject& model, Warrior& archer,
                const UnitKindSpec& kind) {
  archer.arrow_animation = &add_arrow_mesh(world, model, "arrow_animation", kind.arrows);
  const engine::Template sparks = hit_effect_template(kind.hit);
  for (int i = 0; i < kind.arrows.pool; ++i) {
    auto& arrow = add_arrow_mesh(world, model, ("arrow_" + std::to_string(i)).c_str(), kind.arrows);
    auto* weapon = arrow.add_component<Weapon>();
    weapon->speed_weapon = Weapon::flight_speed;
    weapon->hiteffect = sparks;
    arrow.set_active(false);
    archer.arrows.emplace_back(&arrow);
  }
}

}  // namespace

engine::SceneObject* build_monster_model(engine::World& world, engine::SceneObject* parent,
                                         const UnitKindSpec& kind, int level, bool is_enemy,
                                         const std::string& name) {
  const UnitLevelSpec* spec = level_spec(kind, level, "monster");
  if (spec == nullptr) return nullptr;
  auto& model = world.create_object(name, parent);
  engine::SceneObject& middle =
      add_body(world, model, *spec, level, is_enemy, engine::Figure::Build::Melee);
  auto* anim = model.add_component<engine::Animator>();
  anim->states = kind.clips;
  auto* agent = add_agent(model, kind.agent, *spec);
  auto* audio = model.add_component<engine::AudioSource>();
  audio->play_on_awake = false;
  audio->clip = attack_clip();
  auto* unit = model.add_component<Monster>();
  unit->damage = spec->damage;
  unit->health = spec->health;
  unit->time_between_hit = spec->time_between_hit;
  unit->hit_coin = spec->hit_coin;
  unit->is_enemy = is_enemy;
  unit->anim = anim;
  unit->agent = agent;
  unit->hit_point = &middle;
  unit->Attack = audio->clip;
  unit->bar_field = add_health_bar(world, model, kind.bar, *spec, is_enemy, unit->canvas_parrent);
  unit->text_pref = coin_text_template(kind.hit);
  unit->hiteffect = hit_effect_template(kind.hit);
  if (is_enemy) unit->deatheffect = &add_death_effect(world, model, kind.hit);
  return &model;
}

engine::SceneObject* build_warrior_model(engine::World& world, engine::SceneObject* parent,
                                         const UnitKindSpec& kind, int level, bool is_enemy,
                                         const std::string& name) {
  const UnitLevelSpec* spec = level_spec(kind, level, "warrior");
  if (spec == nullptr) return nullptr;
  auto& model = world.create_object(name, parent);
  engine::SceneObject& middle =
      add_body(world, model, *spec, level, is_enemy, engine::Figure::Build::Archer);
  auto* anim = model.add_component<engine::Animator>();
  anim->states = kind.clips;
  auto* unit = model.add_component<Warrior>();
  unit->agent = add_agent(model, kind.agent, *spec);
  unit->hit_point = &middle;
  unit->damage = spec->damage;
  unit->health = spec->health;
  unit->time_between_hit = spec->time_between_hit;
  unit->hit_coin = spec->hit_coin;
  unit->is_enemy = is_enemy;
  unit->bar_field = add_health_bar(world, model, kind.bar, *spec, is_enemy, unit->canvas_parrent);
  unit->text_pref = coin_text_template(kind.hit);
  add_arrows(world, model, *unit, kind);
  if (is_enemy) unit->deathEffect = &add_death_effect(world, model, kind.hit);
  return &model;
}

}  // namespace game
