#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"

namespace game {

// One named sound; its source is made when the sound player is created.
struct Sounds {
  std::string name;
  std::shared_ptr<const engine::AudioClip> clip;
  engine::Ref<engine::AudioSource> audio;
};

// Plays short sounds by name. The first one created lives through every
// scene load; later copies remove themselves.
class SoundManager : public engine::Component {
 public:
  static engine::Ref<SoundManager> instance;

  // Searched in order: with two entries of one name only the first plays.
  std::vector<Sounds> sounds;

  void awake() override;

  // Starts the named sound when sound is switched on. A name played again
  // while it runs starts over; unknown names are ignored.
  void Play(const std::string& name);
};

// Plays a named sound through the shared player, when there is one.
void play_sound(const std::string& name);

// Whether the player has the sound switched on; sounds played on a unit's own
// source ask it too, so the switch silences everything.
[[nodiscard]] bool sound_on();

}  // namespace game
