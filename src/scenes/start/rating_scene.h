#pragma once

namespace engine {
class World;
}

namespace game {

namespace QX {
class RateBox;
}

// The rating prompt of the first scene, with the values a player finds fair
// (docs/rating.md); settings rating.* override them. Adds the dialog's
// templates to the resources first.
QX::RateBox& build_rate_box(engine::World& world);

// "Canvas", "EventSystem" and the three dialog looks "RateBoxUI01" to
// "RateBoxUI03", added to the world's resources.
void add_rate_box_templates(engine::World& world);

}  // namespace game
