/*
 * Builds the portrait of each level of both shipped unit kinds and projects its parts through the
 * portrait's own camera, to check that the figure lies whole inside the picture and fills most of
 * it. The bounds gathered over the parts of one figure decide both checks. The same figure then
 * serves to compare portrait keys, which must ignore the order of the gear but tell the sides
 * apart.
 */
#include "render/frame/portrait.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "support/level_world.h"

namespace {

using engine::Figure;

// Every fighter as shipped, whatever it carries (the longest sword, the
// biggest bow, a crown): its portrait holds all of it, filling the
// picture's height or width but for the margin, the same look the same key.
TEST(Portraits, EveryShippedFighterFitsWholeInItsPicture) {
  const game::LevelSceneData data = testing_support::shipped_level_data();
  // The melee build goes with the monster data and the archer build with the warrior data.
  for (const auto& [build, kind] : {std::pair{Figure::Build::Melee, &data.units.monster},
                                    std::pair{Figure::Build::Archer, &data.units.warrior}}) {
    for (std::size_t level = 0; level < kind->levels.size(); ++level) {
      SCOPED_TRACE((build == Figure::Build::Melee ? "melee " : "archer ") +
                   std::to_string(level + 1));
      Figure figure;
      figure.build = build;
      figure.gear = kind->levels[level].gear;
      const render::Portrait portrait = render::portrait_of(figure);
      const render::Frame frame = render::portrait_frame(portrait);
      ASSERT_TRUE(frame.has_camera);
      // The bounds start inside out, so the first corner sets both. A frame with no parts would
      // leave them so and fail the checks below.
      glm::vec3 lo(1e9f);
      glm::vec3 hi(-1e9f);
      for (const auto* lists : {&frame.solids, &frame.details}) {
        for (const auto& list : *lists) {
          for (const render::Instance& part : list) {
            for (int i = 0; i < 8; ++i) {
              // Each bit of i picks one side of the part's unit cube: i = 5 has bits 0 and 2 set
              // and gives (0.5, -0.5, 0.5).
              const glm::vec4 corner((i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 0.5f : -0.5f,
                                     (i & 4) != 0 ? 0.5f : -0.5f, 1.0f);
              const glm::vec4 clip = frame.view_projection * (part.model * corner);
              const glm::vec3 ndc = glm::vec3(clip) / clip.w;
              lo = glm::min(lo, ndc);
              hi = glm::max(hi, ndc);
            }
          }
        }
      }
      EXPECT_GE(lo.x, -1.0f);
      EXPECT_GE(lo.y, -1.0f);
      EXPECT_GE(lo.z, -1.0f);
      EXPECT_LE(hi.x, 1.0f);
      EXPECT_LE(hi.y, 1.0f);
      EXPECT_LE(hi.z, 1.0f);
      // The visible range is 2 wide, from -1 to 1, so 1.7 asks for 85% of the picture along the
      // larger extent.
      EXPECT_GT(std::max(hi.x - lo.x, hi.y - lo.y), 1.7f) << "a small figure in a big picture";

      Figure reordered;
      reordered.build = figure.build;
      reordered.gear = figure.gear;
      std::reverse(reordered.gear.begin(), reordered.gear.end());
      EXPECT_EQ(render::portrait_key(reordered), portrait.key);
      reordered.side = Figure::Side::Enemy;
      EXPECT_NE(render::portrait_key(reordered), portrait.key);
    }
  }
}

}  // namespace
