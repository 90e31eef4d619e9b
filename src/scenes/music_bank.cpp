/*
 * Composes the game's looping music from a short plan per track: a pace, a key, four chords, two
 * voices and a seed. A lookup by name finds the plan, a Composer adds chords, bass, drums and
 * melody bar by bar as timed layers of one Sound, and the synth makes a loop of an exact number of
 * samples from it. Random choices come from a generator started with the plan's seed, so the order
 * of its draws is part of the tune. The plans and the finished bank are each built once, on first
 * use, and kept for the run.
 */
#include "scenes/music_bank.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/synth.h"

namespace game {

namespace {

namespace synth = engine::synth;
using synth::Envelope;
using synth::Layer;
using synth::Sound;
using synth::Wave;

constexpr double sample_rate = engine::AudioClip::sample_rate;

using Scale = std::array<int, 7>;
// Semitones above the tonic for the seven degrees. The two minor scales differ in the last degree
// alone (10 or 11), and mixolydian is major with its last degree lowered from 11 to 10.
constexpr Scale major{0, 2, 4, 5, 7, 9, 11};
constexpr Scale minor{0, 2, 3, 5, 7, 8, 10};
constexpr Scale harmonic_minor{0, 2, 3, 5, 7, 8, 11};
constexpr Scale mixolydian{0, 2, 4, 5, 7, 9, 10};

enum class Mood { start, calm, battle };

// How a track goes: its key, its pace, its chords and its voices.
struct Style {
  int beat_frames = 22050;  // a whole number of samples, so the loop is one too
  int tonic = 0;            // semitones from A4
  Scale scale = major;
  // Degrees count from 0, so {0, 4, 5, 3} stands on the first, fifth, sixth and fourth notes of
  // the scale.
  std::array<int, 4> chords{};  // the scale degree each bar's chord stands on
  Wave lead = Wave::triangle;
  Wave bass = Wave::triangle;
  std::uint32_t seed = 1;  // picks the tune
};

struct TrackPlan {
  std::string name;
  Style style;
  Mood mood = Mood::calm;
};

const Envelope lead_envelope{0.01f, 0.12f, 0.5f, 0.08f};
const Envelope pad_envelope{0.35f, 0.5f, 0.8f, 0.6f};
const Envelope stab_envelope{0.01f, 0.15f, 0.4f, 0.1f};
const Envelope bass_envelope{0.01f, 0.1f, 0.7f, 0.08f};
const Envelope bell_envelope{0.003f, 0.15f, 0.2f, 0.12f};
const Envelope kick_envelope{0.002f, 0.06f, 0.5f, 0.12f};
const Envelope snare_envelope{0.002f, 0.04f, 0.3f, 0.09f};
const Envelope hat_envelope{0.001f, 0.015f, 0.2f, 0.02f};

// A small deterministic generator: the same tune in every run.
struct Tune {
  std::uint32_t state;
  std::uint32_t next() {
    // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on. The low
    // bits of such a sequence repeat after short periods, so the lowest eight are dropped.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // The remainder runs from 0 to 999, so a chance of 0.45 holds for 0 to 449.
  bool chance(float p) { return static_cast<float>(next() % 1000u) < p * 1000.0f; }
  // The list must not be empty, because its size is the divisor.
  int pick(std::initializer_list<int> options) {
    return *(options.begin() + next() % options.size());
  }
};

// Writes one track. The style is held by reference and must outlive the composer, and compose adds
// to the same sound_, so each track takes a new Composer.
class Composer {
 public:
  explicit Composer(const Style& style) : style_(style) { sound_.seed = style.seed; }

  Sound compose(Mood mood, int bars) {
    Tune tune{style_.seed};
    // The rhythm is drawn before any pitch; swapping the two would change every tune.
    const std::array<bool, 16> rhythm = melody_rhythm(mood, tune);
    int melody = 2;  // in scale degrees above the tonic
    for (int bar = 0; bar < bars; ++bar) {
      // The four chords repeat, so an eight-bar battle loop passes through them twice.
      const int root = style_.chords[static_cast<std::size_t>(bar % 4)];
      const double first = 4.0 * bar;
      harmony(mood, root, first);
      bass(mood, root, first);
      drums(mood, first);
      // The last degree carries over, so the next bar's melody moves on from where this one
      // stopped.
      melody = tune_bar(rhythm, bar, root, first, melody, tune);
    }
    return sound_;
  }

 private:
  // The scale degree (any octave) as semitones from A4.
  [[nodiscard]] int pitch(int degree, int octave) const {
    // The remainder of a negative number is negative in C++, hence the second step. Degree -1 in
    // major wraps to 6 with octaves -1, giving 11 - 12 = -1, the semitone just below the tonic.
    const int wrapped = ((degree % 7) + 7) % 7;
    const int octaves = (degree - wrapped) / 7;
    return style_.tonic + style_.scale[static_cast<std::size_t>(wrapped)] + 12 * (octaves + octave);
  }
  [[nodiscard]] float at(double beats) const {
    return static_cast<float>(beats * style_.beat_frames / sample_rate);
  }
  void note(Wave wave, int semitones, double start, double length, float volume,
            const Envelope& envelope) {
    // Note lengths are in beats and stretch with the pace; the drums below pass fixed seconds, so
    // they last equally long at any pace.
    place(synth::tone(wave, synth::note_hz(semitones), at(length), volume, envelope), start);
  }
  void kick(double beat, float volume) {
    place(synth::sweep(Wave::sine, 150.0f, 45.0f, 0.2f, volume, kick_envelope), beat);
  }
  void snare(double beat, float volume) {
    place(synth::noise_burst(0.15f, 6000.0f, 1500.0f, volume, snare_envelope), beat);
    place(synth::tone(Wave::triangle, 185.0f, 0.08f, volume * 0.5f, snare_envelope), beat);
  }
  void hat(double beat, float volume) {
    place(synth::noise_burst(0.04f, 0.0f, 0.0f, volume, hat_envelope), beat);
  }
  // A layer sounding from this beat of the loop.
  void place(Layer layer, double beat) {
    layer.offset = at(beat);
    sound_.add(layer);
  }

  // Held chords that run a little into the next bar, and so, at the end of
  // the loop, into its start.
  void harmony(Mood mood, int root, double first) {
    // Every other degree from the root makes a three-note chord: root 0 in major gives 0, 4 and 7
    // semitones.
    for (int step : {0, 2, 4}) {
      if (mood == Mood::battle) {
        note(Wave::saw, pitch(root + step, 0), first, 1.5, 0.045f, stab_envelope);
        note(Wave::saw, pitch(root + step, 0), first + 2.0, 1.5, 0.045f, stab_envelope);
      } else {
        note(Wave::triangle, pitch(root + step, 0), first, 4.3, 0.07f, pad_envelope);
      }
    }
  }

  void bass(Mood mood, int root, double first) {
    switch (mood) {
      case Mood::start:
        note(style_.bass, pitch(root, -1), first, 3.5, 0.2f, bass_envelope);
        break;
      case Mood::calm:
        note(style_.bass, pitch(root, -1), first, 1.5, 0.22f, bass_envelope);
        // The second note stands four degrees above the root, the chord's fifth.
        note(style_.bass, pitch(root + 4, -1), first + 2.0, 1.5, 0.2f, bass_envelope);
        break;
      case Mood::battle:
        for (int eighth = 0; eighth < 8; ++eighth) {
          // The battle bass jumps between two octaves on alternate eighths, and 0.45 of each half
          // beat leaves a small gap between notes.
          const int octave = eighth % 2 == 0 ? -1 : 0;
          note(style_.bass, pitch(root, octave), first + 0.5 * eighth, 0.45, 0.18f, bass_envelope);
        }
        break;
    }
  }

  void drums(Mood mood, double first) {
    switch (mood) {
      case Mood::start:
        kick(first, 0.35f);
        for (double off : {0.5, 1.5, 2.5, 3.5}) hat(first + off, 0.035f);
        break;
      case Mood::calm:
        kick(first, 0.5f);
        kick(first + 2.0, 0.45f);
        snare(first + 3.0, 0.14f);
        for (double off : {0.5, 1.5, 2.5, 3.5}) hat(first + off, 0.05f);
        break;
      case Mood::battle:
        for (int beat = 0; beat < 4; ++beat) kick(first + beat, 0.55f);
        kick(first + 3.5, 0.35f);
        snare(first + 1.0, 0.25f);
        snare(first + 3.0, 0.25f);
        for (int eighth = 0; eighth < 8; ++eighth) {
          hat(first + 0.5 * eighth, eighth % 2 == 0 ? 0.04f : 0.07f);
        }
        break;
    }
  }

  // Which eighths of a two-bar phrase carry a melody note; the phrase repeats.
  static std::array<bool, 16> melody_rhythm(Mood mood, Tune& tune) {
    const float density = mood == Mood::battle ? 0.65f : mood == Mood::calm ? 0.45f : 0.3f;
    std::array<bool, 16> rhythm{};
    for (std::size_t i = 0; i < rhythm.size(); ++i) {
      // Every fourth eighth always has a note, and the short circuit makes no draw for it, so 12
      // draws are used here. Changing that count shifts all the later pitches.
      rhythm[i] = i % 4 == 0 || tune.chance(density);
    }
    return rhythm;
  }

  // One bar of the tune: a tone of the chord on the strong beats, steps of the
  // scale between them. Gives the degree it ended on.
  int tune_bar(const std::array<bool, 16>& rhythm, int bar, int root, double first, int melody,
               Tune& tune) {
    // Even bars read the first eight entries of the phrase, odd bars the last eight.
    const std::size_t half = static_cast<std::size_t>(bar % 2) * 8;
    for (int eighth = 0; eighth < 8; ++eighth) {
      if (!rhythm[half + static_cast<std::size_t>(eighth)]) continue;
      if (eighth % 4 == 0) {
        melody = nearest_chord_tone(root, melody + tune.pick({-1, 0, 1}));
      } else {
        // Degrees 0 to 9 span the tonic up to the third of the next octave, which keeps a run of
        // steps from drifting away.
        melody = std::clamp(melody + tune.pick({-2, -1, 1, 2}), 0, 9);
      }
      int length = 1;
      // A note lasts until the next one, for at most three eighths and never past the bar. A note
      // on 0 followed by one on 4 gets length 3 and sounds for 0.5 * 3 * 0.9 = 1.35 beats.
      while (eighth + length < 8 && length < 3 &&
             !rhythm[half + static_cast<std::size_t>(eighth + length)]) {
        ++length;
      }
      note(style_.lead, pitch(melody, 1), first + 0.5 * eighth, 0.5 * length * 0.9, 0.2f,
           lead_envelope);
      if (eighth % 2 == 0 && style_.lead != Wave::sine) {
        // A soft bell an octave up on the beat brightens the line.
        note(Wave::sine, pitch(melody, 2), first + 0.5 * eighth, 0.4, 0.04f, bell_envelope);
      }
    }
    return melody;
  }

  // Tries the chord's tones in several octaves, within degrees 0 to 9. On a tie the earlier
  // candidate stays: for root 0 and near 1, both 0 and 2 are one step away and 0 is kept.
  static int nearest_chord_tone(int root, int near) {
    int best = root;
    for (int octave = -1; octave <= 2; ++octave) {
      for (int step : {0, 2, 4}) {
        const int candidate = root + step + 7 * octave;
        if (candidate < 0 || candidate > 9) continue;
        if (std::abs(candidate - near) < std::abs(best - near)) best = candidate;
      }
    }
    return std::clamp(best, 0, 9);
  }

  const Style& style_;
  Sound sound_;
};

// Beats of a bar (4/4) and bars of a loop.
constexpr int beats_per_bar = 4;
// Keep this a multiple of four, so that the loop ends with a complete round of chords and of the
// two-bar melody phrase.
int bars_of(Mood mood) { return mood == Mood::battle ? 8 : 4; }

// One start track, then a board and a battle track per arena. Composers refer to the styles in
// this list, which stays unchanged for the whole run.
const std::vector<TrackPlan>& track_plans() {
  // Each arena keeps its key and chords in both of its tracks; the battle's
  // are faster.
  static const std::vector<TrackPlan> plans = [] {
    struct Arena {
      const char* name;
      Style style;
      int battle_beat_frames;
    };
    const Arena arenas[] = {
        {"meadow", {25200, -2, major, {0, 4, 5, 3}, Wave::triangle, Wave::square, 11}, 18900},
        {"desert", {27000, -7, harmonic_minor, {0, 5, 4, 0}, Wave::saw, Wave::triangle, 23}, 19600},
        {"snow", {29400, -5, minor, {0, 5, 2, 6}, Wave::sine, Wave::triangle, 37}, 21000},
        {"courtyard", {24500, -4, mixolydian, {0, 3, 4, 0}, Wave::square, Wave::saw, 41}, 18375},
    };
    std::vector<TrackPlan> made;
    made.push_back({start_music,
                    {26460, -9, major, {0, 5, 3, 4}, Wave::sine, Wave::triangle, 5},
                    Mood::start});
    for (const Arena& arena : arenas) {
      made.push_back({board_music(arena.name), arena.style, Mood::calm});
      // A copy, so the board track keeps its own pace and seed. Meadow goes from 25200 to 18900
      // samples a beat, a third faster, and from seed 11 to 111, another melody over the same
      // chords.
      Style battle = arena.style;
      battle.beat_frames = arena.battle_beat_frames;
      battle.seed += 100;
      made.push_back({battle_music(arena.name), battle, Mood::battle});
    }
    return made;
  }();
  return plans;
}

}  // namespace

// The plans are named through these two functions as well, so lookups match. The arena is not
// checked here; an unknown one gives a name that the lookups below do not find.
std::string board_music(const std::string& arena) {
  std::string name = "board_";
  name += arena;
  return name;
}

std::string battle_music(const std::string& arena) {
  std::string name = "battle_";
  name += arena;
  return name;
}

int beat_frames_of(const std::string& track) {
  for (const TrackPlan& plan : track_plans()) {
    if (plan.name == track) return plan.style.beat_frames;
  }
  return 0;
}

std::shared_ptr<const engine::AudioClip> compose_music(const std::string& name) {
  for (const TrackPlan& plan : track_plans()) {
    if (plan.name != name) continue;
    const int bars = bars_of(plan.mood);
    // The cast comes first, so the product is computed as size_t. The meadow's board track has
    // 25200 * 4 * 4 = 403200 samples.
    const auto frames = static_cast<std::size_t>(plan.style.beat_frames) * beats_per_bar * bars;
    return synth::make_loop(plan.name, Composer(plan.style).compose(plan.mood, bars), frames);
  }
  return nullptr;
}

std::vector<MusicTrack> music_tracks() {
  // The first call composes every track and later calls return copies of this list, whereas
  // compose_music does its work again on each call.
  static const std::vector<MusicTrack> bank = [] {
    std::vector<MusicTrack> made;
    for (const TrackPlan& plan : track_plans()) {
      made.push_back(MusicTrack{plan.name, compose_music(plan.name)});
    }
    return made;
  }();
  return bank;
}

void build_music(engine::World& world, const std::string& opening, const std::string& battle) {
  // The player receives the whole bank, while the scene's own object carries just the names of its
  // two tracks.
  world.create_object("MusicPlayer").add_component<MusicPlayer>()->tracks = music_tracks();
  auto* scene = world.create_object("SceneMusic").add_component<SceneMusic>();
  scene->opening = opening;
  scene->battle = battle;
}

}  // namespace game
