#include "battle/monster.h"

#include <array>
#include <string_view>

#include "battle/enemies.h"
#include "battle/players.h"
#include "board/game_controller.h"

namespace game {

namespace {
// Enemy models stand at different heights above their level object; the
// level code in the unit's name says how far. The first code found wins.
struct HeightCode {
  std::string_view code;
  float raise;
};
constexpr std::array<HeightCode, 9> enemy_heights{{
    {"01", 0.45f},
    {"02", 1.53f},
    {"03", 1.47f},
    {"04", 1.7f},
    {"05", 1.84f},
    {"06", 2.2f},
    {"07", 2.1f},
    {"08", 1.35f},
    {"09", 1.35f},
}};
}  // namespace

float Monster::enemy_height_for_name(const std::string& name) {
  for (const auto& entry : enemy_heights) {
    if (name.find(entry.code) != std::string::npos) return entry.raise;
  }
  return 0.0f;
}

void Monster::start() {
  audio = object().get_component<engine::AudioSource>();
  max_health = health;
  game_controller_script = world().find_object_of_type<GameController>();
  enemies_script = world().find_object_of_type<Enemies>();
  Players_script = world().find_object_of_type<Players>();
  switch_agent(false);
  if (is_enemy) {
    glm::vec3 local = object().local_position();
    local.y += enemy_height_for_name(object().name);
    object().set_local_position(local);
  }
}

void Monster::switch_agent(bool on) {
  if (agent) agent->set_enabled(on);
}

void Monster::set_destination(engine::SceneObject* tar) {
  switch_agent(true);
  animate_monster("run");
  target = tar;
  if (agent && tar != nullptr) agent->set_destination(tar->position());
}

void Monster::animate_monster(const std::string& name_anim) {
  if (name_anim == current_anim) return;
  if (anim) anim->play(name_anim);
  current_anim = name_anim;
}

}  // namespace game
