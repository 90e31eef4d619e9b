/*
 * Builds the game's short sound effects in code rather than loading them. A name goes through
 * describe, which stacks synthesised layers into a sound, and make_clip turns that into a clip.
 * The listed names are made together in one bank and the attack sound separately, each on first
 * request and then kept in a function-local static for the rest of the run.
 */
#include "scenes/sound_bank.h"

#include <string>
#include <utility>

#include "platform/synth.h"

namespace game {

namespace {

using engine::synth::Envelope;
using engine::synth::note_hz;
using engine::synth::Sound;
using engine::synth::Wave;

const Envelope pluck{0.003f, 0.08f, 0.3f, 0.06f};
const Envelope pad{0.05f, 0.2f, 0.7f, 0.4f};

// Chooses the layers by exact name; a name that matches no branch gives a sound without layers,
// with nothing logged here.
Sound describe(const std::string& name) {
  namespace s = engine::synth;
  Sound sound;
  if (name == "battle") {
    // A short horn call that opens the level.
    sound.add(s::arpeggio(Wave::saw, {note_hz(-9), note_hz(-5), note_hz(-2), note_hz(3)}, 0.18f,
                          0.35f, 0.3f, pad));
    sound.add(s::noise_burst(0.25f, 2000.0f, 200.0f, 0.2f));
  } else if (name == "deploy") {
    sound.add(s::sweep(Wave::square, note_hz(-12), note_hz(0), 0.14f, 0.3f, pluck));
  } else if (name == "fight") {
    sound.add(s::chord(Wave::saw, {note_hz(-14), note_hz(-10), note_hz(-7)}, 0.5f, 0.35f, pad));
    sound.add(s::noise_burst(0.3f, 3000.0f, 300.0f, 0.3f));
  } else if (name == "win") {
    sound.add(s::arpeggio(Wave::triangle, {note_hz(3), note_hz(7), note_hz(10), note_hz(15)}, 0.12f,
                          0.4f, 0.45f, pad));
  } else if (name == "lose") {
    sound.add(s::arpeggio(Wave::triangle, {note_hz(3), note_hz(-1), note_hz(-6)}, 0.22f, 0.45f,
                          0.45f, pad));
  } else if (name == "button") {
    sound.add(s::tone(Wave::sine, note_hz(12), 0.06f, 0.35f, pluck));
  } else if (name == "click") {
    sound.add(s::tone(Wave::square, note_hz(15), 0.04f, 0.25f, pluck));
  } else if (name == "upgrade") {
    sound.add(s::arpeggio(Wave::sine,
                          {note_hz(0), note_hz(4), note_hz(7), note_hz(12), note_hz(16)}, 0.07f,
                          0.25f, 0.4f, pluck));
  } else if (name == "coin") {
    sound.add(s::tone(Wave::square, note_hz(23), 0.07f, 0.25f, pluck));
    engine::synth::Layer ring = s::tone(Wave::square, note_hz(28), 0.18f, 0.25f, pluck);
    // The second note is delayed by 0.07, the same figure passed to the first tone, so it follows
    // on from that note.
    ring.offset = 0.07f;
    sound.add(ring);
  } else if (name == "arrow") {
    sound.add(s::noise_burst(0.16f, 6000.0f, 1500.0f, 0.35f, pluck));
  } else if (name == "attack") {
    sound.add(s::noise_burst(0.12f, 1800.0f, 300.0f, 0.5f, pluck));
    sound.add(s::sweep(Wave::sine, 180.0f, 60.0f, 0.12f, 0.4f, pluck));
  }
  return sound;
}

// Each entry needs its own branch in describe. The attack sound is left out because attack_clip
// makes it.
const char* const sound_names[] = {"battle", "deploy", "fight",   "win",  "lose",
                                   "button", "click",  "upgrade", "coin", "arrow"};

}  // namespace

std::vector<Sounds> named_sounds() {
  // Initialised once, by the first caller; later calls copy the finished list without synthesising
  // again.
  static const std::vector<Sounds> bank = [] {
    std::vector<Sounds> made;
    for (const char* name : sound_names) {
      made.push_back(Sounds{name, engine::synth::make_clip(name, describe(name)), {}});
    }
    return made;
  }();
  return bank;
}

std::shared_ptr<const engine::AudioClip> attack_clip() {
  static const std::shared_ptr<const engine::AudioClip> clip =
      engine::synth::make_clip("attack", describe("attack"));
  return clip;
}

}  // namespace game
