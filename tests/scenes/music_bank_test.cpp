/*
 * Goes through the rendered music loops and checks each one's length, loudness and seam, then
 * checks that the names the scenes ask for exist among them. The names are gathered during that
 * pass, so the lookups at the end depend on it.
 */
#include "scenes/music_bank.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio.h"

namespace {

// Every loop, rendered: a whole number of beats, a few seconds to twenty,
// audible, within range, and its end leading into its start as smoothly as
// any two neighbouring samples inside it.
TEST(MusicBank, EveryLoopIsWholeBeatsAndItsEndJoinsItsStartWithoutAClick) {
  const std::vector<game::MusicTrack> tracks = game::music_tracks();
  std::set<std::string> names;
  for (const game::MusicTrack& track : tracks) {
    SCOPED_TRACE(track.name);
    names.insert(track.name);
    ASSERT_NE(track.clip, nullptr);
    const int beat = game::beat_frames_of(track.name);
    // Fatal, since the remainder below divides by it.
    ASSERT_GT(beat, 0);
    EXPECT_EQ(track.clip->frames() % static_cast<std::size_t>(beat), 0u);
    EXPECT_GE(track.clip->duration(), 4.0f);
    EXPECT_LE(track.clip->duration(), 20.0f);

    const std::vector<float>& samples = track.clip->samples();
    // One sample for each frame, so neighbours in the list are also neighbours in time.
    ASSERT_EQ(samples.size(), track.clip->frames());
    // Must come before the peak is taken: std::max would pass over a NaN without a trace.
    ASSERT_TRUE(std::all_of(samples.begin(), samples.end(),
                            [](float s) { return std::isfinite(s) && std::abs(s) <= 1.0f; }));
    float peak = 0.0f;
    float largest_step = 0.0f;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      peak = std::max(peak, std::abs(samples[i]));
      if (i > 0) largest_step = std::max(largest_step, std::abs(samples[i] - samples[i - 1]));
    }
    EXPECT_GT(peak, 0.3f);
    // A loop plays its last sample and then its first, so this is the step heard at the seam. It
    // must be small in itself and no larger than the steps inside the loop.
    const float wrap = std::abs(samples.front() - samples.back());
    EXPECT_LT(wrap, 0.02f) << "the last and the first sample";
    EXPECT_LE(wrap, largest_step);
  }
  EXPECT_EQ(names.size(), tracks.size()) << "one loop a name";
  for (const char* arena : {"meadow", "desert", "snow", "courtyard"}) {
    EXPECT_TRUE(names.count(game::board_music(arena)) == 1) << arena;
    EXPECT_TRUE(names.count(game::battle_music(arena)) == 1) << arena;
  }
  EXPECT_TRUE(names.count(game::start_music) == 1);
}

}  // namespace
