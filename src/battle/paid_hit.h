#pragma once

#include "platform/object.h"
#include "platform/world.h"

namespace game {

// The feedback and payment of a paying hit, the same for a melee blow and a
// landed arrow: a floating "N$" text and a hit effect on the hit unit, then
// the coins go to the level total and to the player's balance.
void pay_hit(engine::World& world, engine::SceneObject& enemy, const engine::Template& pref,
             const engine::Template& hiteffect, int hit_coin);

}  // namespace game
