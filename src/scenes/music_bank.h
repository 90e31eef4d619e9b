#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/music_player.h"
#include "platform/world.h"

namespace game {

// The game's music, composed once per run on first listen and shared: one
// loop for the start screens and, for each arena, one for the board and one
// for the battle.
[[nodiscard]] std::vector<MusicTrack> music_tracks();

// A track composed afresh, not yet rendered; null for a name that is not one.
[[nodiscard]] std::shared_ptr<const engine::AudioClip> compose_music(const std::string& name);

// The names of an arena's tracks ("board_meadow", "battle_meadow").
[[nodiscard]] std::string board_music(const std::string& arena);
[[nodiscard]] std::string battle_music(const std::string& arena);
inline constexpr const char* start_music = "start";

// The length of one beat of a track, in samples: every loop is a whole number
// of them. 0 for a name that is not a track.
[[nodiscard]] int beat_frames_of(const std::string& track);

// The scene's music: the shared player (the first of a run stays) and what
// this scene plays, from its start and once a fight begins.
void build_music(engine::World& world, const std::string& opening, const std::string& battle);

}  // namespace game
