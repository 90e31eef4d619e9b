#pragma once

namespace engine {
class World;
}

namespace game {

// Puts the interface in the language this run shows: the `language` setting
// when given, else the one the player chose in the settings panel, else the
// system's locale, else English. Every scene calls it before it builds its
// texts, so a choice made in the panel shows from the next scene load on.
void choose_language(engine::World& world);

}  // namespace game
