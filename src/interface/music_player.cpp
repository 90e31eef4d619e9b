/*
 * Crossfades looping music between two audio sources. play() records the wanted name; update()
 * compares it each frame with what the current deck sounds, starts the track once the device has
 * it ready, and moves both decks' levels towards their targets. The switches and the running
 * effects choose those targets. SceneMusic belongs to one scene and hands its track names to the
 * lasting player.
 */
#include "interface/music_player.h"

#include <algorithm>

#include "interface/sound_manager.h"
#include "platform/log.h"
#include "platform/world.h"
#include "progress/game_manager.h"

namespace game {

engine::Ref<MusicPlayer> MusicPlayer::instance;
engine::Ref<SceneMusic> SceneMusic::instance;

void MusicPlayer::awake() {
  // A later copy leaves here, before it adds sources of its own.
  if (!keep_single(instance)) return;
  for (Deck& deck : decks_) {
    auto* source = object().add_component<engine::AudioSource>();
    source->play_on_awake = false;
    source->loop = true;
    source->volume = 0.0f;
    deck.source = source;
  }
}

void MusicPlayer::play(const std::string& name) {
  if (name.empty()) return;
  // Kept even for a name find() does not know: update() then starts nothing and the deck that
  // plays fades out.
  wanted_ = name;
  prepare(name);
}

void MusicPlayer::prepare(const std::string& name) {
  if (name.empty()) return;
  if (const MusicTrack* track = find(name)) {
    world().service<engine::AudioDevice>().prepare(track->clip);
  } else if (missing_ != name) {
    missing_ = name;
    engine::log("no music named " + name);
  }
}

std::string MusicPlayer::playing() const {
  const Deck& deck = decks_[current_];
  return deck.source && deck.source->is_playing() ? deck.track : std::string();
}

bool MusicPlayer::allowed() const {
  // Until the store is there the player's choice is unknown: stay quiet.
  const GameManager* store = GameManager::instance.get();
  if (store == nullptr) return false;
  // While the store's revision stands still the kept answer serves, and neither switch is read
  // again.
  const std::uint64_t revision = store->store_revision();
  if (revision != switches_revision_) {
    switches_revision_ = revision;
    switches_on_ = store->get_sound() == 1 && store->get_music() == 1;
  }
  return switches_on_;
}

bool MusicPlayer::effects_playing() const {
  if (!SoundManager::instance) return false;
  return std::any_of(SoundManager::instance->sounds.begin(), SoundManager::instance->sounds.end(),
                     [](const Sounds& entry) { return entry.audio && entry.audio->is_playing(); });
}

const MusicTrack* MusicPlayer::find(const std::string& name) const {
  auto found = std::find_if(tracks.begin(), tracks.end(),
                            [&](const MusicTrack& track) { return track.name == name; });
  // A track without a clip counts as missing, so callers may dereference the clip of what they
  // get.
  return found == tracks.end() || found->clip == nullptr ? nullptr : &*found;
}

void MusicPlayer::start_on_free_deck(const MusicTrack& track) {
  Deck& old = decks_[current_];
  // A silent deck is reused; a sounding one fades out while the other comes in.
  if (old.source && old.source->is_playing()) current_ = 1 - current_;
  Deck& deck = decks_[current_];
  if (!deck.source) return;
  // Playing replaces what the deck had; stopping first would let the output
  // free a track that is about to play again.
  deck.track = track.name;
  // The deck may still be fading out an older track; from zero, the new one cannot enter at that
  // leftover loudness.
  deck.level = 0.0f;
  deck.source->clip = track.clip;
  deck.source->volume = 0.0f;
  deck.source->play();
}

void MusicPlayer::move_towards(Deck& deck, float target, float seconds_for_full) const {
  // The time is for the whole way from silence to music_volume: 0.4 * 0.02 s / 0.8 s moves the
  // level by 0.01, so 40 such frames fill it. The lower bound keeps a zero duration from dividing
  // by zero.
  const float step = music_volume * world().delta_time() / std::max(seconds_for_full, 0.001f);
  deck.level = deck.level < target ? std::min(target, deck.level + step)
                                   : std::max(target, deck.level - step);
  if (!deck.source) return;
  // Only a deck that is silent and meant to stay so is stopped. Clearing its name makes update()
  // see the track as not heard and start it again when it is wanted.
  if (deck.level <= 0.0f && target <= 0.0f) {
    if (deck.source->is_playing()) deck.source->stop();
    deck.track.clear();
    return;
  }
  if (deck.source->volume != deck.level) deck.source->set_volume(deck.level);
}

void MusicPlayer::update() {
  const bool on = allowed();
  if (on) {
    const Deck& deck = decks_[current_];
    // The name alone is not enough: a deck whose source has stopped must count as unheard too, or
    // its track would not come back.
    const bool heard = deck.source && deck.source->is_playing() && deck.track == wanted_;
    const MusicTrack* track = heard ? nullptr : find(wanted_);
    if (track != nullptr) {
      auto& device = world().service<engine::AudioDevice>();
      // The output lets a track go once nothing plays it: make it again.
      if (device.ready(*track->clip)) {
        start_on_free_deck(*track);
      } else {
        device.prepare(track->clip);
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    Deck& deck = decks_[i];
    if (!on) {
      move_towards(deck, 0.0f, stop_seconds);
    } else if (i != current_ || deck.track != wanted_) {
      move_towards(deck, 0.0f, fade_seconds);
    } else {
      const bool ducked = effects_playing();
      // With the defaults the target falls from 0.4 to 0.2. That is half the full way, so it takes
      // 0.03 s of the 0.06.
      const float target = ducked ? music_volume * duck : music_volume;
      move_towards(deck, target, ducked ? duck_seconds : fade_seconds);
    }
  }
}

// The newest scene's component takes the place of the last one, unlike the player, where the first
// stays.
void SceneMusic::awake() { instance = this; }

void SceneMusic::start() {
  if (!MusicPlayer::instance) return;
  MusicPlayer::instance->play(opening);
  // Ready before the fight, which should not wait for its music.
  MusicPlayer::instance->prepare(battle);
}

void SceneMusic::begin_battle() {
  if (MusicPlayer::instance) MusicPlayer::instance->play(battle);
}

void play_battle_music() {
  if (SceneMusic::instance) SceneMusic::instance->begin_battle();
}

}  // namespace game
