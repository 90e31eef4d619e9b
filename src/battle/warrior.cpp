#include "battle/warrior.h"

#include "battle/enemies.h"
#include "battle/players.h"
#include "board/game_controller.h"

namespace game {

void Warrior::start() {
  active = true;
  anim = object().get_component<engine::Animator>();
  max_health = health;
  game_controller_script = world().find_object_of_type<GameController>();
  enemies_script = world().find_object_of_type<Enemies>();
  Players_script = world().find_object_of_type<Players>();
}

void Warrior::animate_warrior(const std::string& name_anim) {
  if (name_anim == current_anim) return;
  if (anim) anim->play(name_anim);
  current_anim = name_anim;
}

}  // namespace game
