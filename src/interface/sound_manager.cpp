/*
 * Plays named effects, each through a source of its own that awake() adds, so that different
 * sounds can overlap.
 */
#include "interface/sound_manager.h"

#include "platform/world.h"
#include "progress/game_manager.h"

namespace game {

engine::Ref<SoundManager> SoundManager::instance;

void SoundManager::awake() {
  if (!keep_single(instance)) return;
  for (Sounds& entry : sounds) {
    auto* source = object().add_component<engine::AudioSource>();
    source->play_on_awake = false;
    source->clip = entry.clip;
    entry.audio = source;
  }
}

// Counts as off while there is no store, so nothing sounds before the player's choice is known.
bool sound_on() { return GameManager::instance && GameManager::instance->get_sound() == 1; }

void SoundManager::Play(const std::string& name) {
  if (!sound_on()) return;
  for (const Sounds& entry : sounds) {
    if (entry.name != name) continue;
    if (entry.audio) entry.audio->play();
    return;
  }
}

void play_sound(const std::string& name) {
  if (SoundManager::instance) SoundManager::instance->Play(name);
}

}  // namespace game
