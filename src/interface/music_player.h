#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"

namespace game {

// One piece of music, made to play round and round.
struct MusicTrack {
  std::string name;
  std::shared_ptr<const engine::AudioClip> clip;
};

// Loops the music of the running scene under the sounds. The first one
// created lives through every scene load, so a change of scene fades one
// track into the next; later copies remove themselves. It plays only while
// both the sound and the music switch are on, and reads them every frame, so
// either switch silences it at once.
class MusicPlayer : public engine::Component {
 public:
  static engine::Ref<MusicPlayer> instance;

  std::vector<MusicTrack> tracks;
  // The sounds play at full loudness; the music stays below them, and lower
  // still while one of them plays.
  float music_volume = 0.4f;
  float duck = 0.5f;
  float fade_seconds = 0.8f;  // one track into the next
  float duck_seconds = 0.06f;
  float stop_seconds = 0.1f;  // a switch turned off: quick, yet without a click

  void awake() override;
  void update() override;

  // Fades over to the named track; the one already playing goes on. Where
  // music is heard, a track is first rendered off the frame, and the one
  // before it plays on until then.
  void play(const std::string& name);
  // Renders a track that is to come, so that it can start at once.
  void prepare(const std::string& name);
  // The track the scene asked for, whether or not the switches let it play.
  [[nodiscard]] const std::string& wanted() const { return wanted_; }
  // The track being heard (or faded in), empty when there is none.
  [[nodiscard]] std::string playing() const;
  [[nodiscard]] float level() const { return decks_[current_].level; }

 private:
  // Two sources, so the old track fades out while the new one fades in.
  struct Deck {
    engine::Ref<engine::AudioSource> source;
    std::string track;
    float level = 0.0f;
  };

  [[nodiscard]] bool allowed() const;
  [[nodiscard]] bool effects_playing() const;
  [[nodiscard]] const MusicTrack* find(const std::string& name) const;
  void start_on_free_deck(const MusicTrack& track);
  void move_towards(Deck& deck, float target, float seconds_for_full) const;

  std::array<Deck, 2> decks_;
  // The switches as last read, and from which state of the store.
  mutable std::uint64_t switches_revision_ = 0;
  mutable bool switches_on_ = false;
  int current_ = 0;
  std::string wanted_;
  std::string missing_;  // the unknown name last logged
};

// The music of one scene: `opening` from its start, `battle` from the fight.
class SceneMusic : public engine::Component {
 public:
  // The running scene's; each scene load brings its own.
  static engine::Ref<SceneMusic> instance;

  std::string opening;
  std::string battle;

  void awake() override;
  void start() override;

  void begin_battle();
};

// Turns the running scene's music to its battle track.
void play_battle_music();

}  // namespace game
