#pragma once

#include <memory>
#include <vector>

#include "interface/sound_manager.h"
#include "platform/audio.h"

namespace game {

// The game's named sounds, synthesised once per run and shared.
[[nodiscard]] std::vector<Sounds> named_sounds();

// The melee units' attack sound, played on each unit's own source.
[[nodiscard]] std::shared_ptr<const engine::AudioClip> attack_clip();

}  // namespace game
