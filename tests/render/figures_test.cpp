#include "render/frame/figures.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "support/level_world.h"

namespace {

using engine::Figure;

std::size_t part_count(const render::Frame& frame) {
  std::size_t n = 0;
  for (const auto* lists : {&frame.solids, &frame.details}) {
    for (const auto& list : *lists) n += list.size();
  }
  return n;
}

bool wears(const render::Frame& frame, glm::vec4 color) {
  for (const auto* lists : {&frame.solids, &frame.details}) {
    for (const auto& list : *lists) {
      for (const render::Instance& part : list) {
        if (glm::length(glm::vec3(part.color) - glm::vec3(color)) < 1e-3f) return true;
      }
    }
  }
  return false;
}

// Every level of both kinds, as shipped: each wears more than the one below
// and stands taller, its gear is all drawn, and its side's colour shows,
// never the other side's.
TEST(Figures, GearGrowsWithTheLevelInTheSidesColours) {
  const game::LevelSceneData data = testing_support::shipped_level_data();
  engine::clear_log();
  for (const auto& [build, kind] : {std::pair{Figure::Build::Melee, &data.units.monster},
                                    std::pair{Figure::Build::Archer, &data.units.warrior}}) {
    std::size_t previous_parts = 0;
    float previous_height = 0.0f;
    for (std::size_t level = 0; level < kind->levels.size(); ++level) {
      SCOPED_TRACE((build == Figure::Build::Melee ? "melee " : "archer ") +
                   std::to_string(level + 1));
      const game::UnitLevelSpec& spec = kind->levels[level];
      EXPECT_FALSE(spec.gear.empty());
      for (const Figure::Side side : {Figure::Side::Player, Figure::Side::Enemy}) {
        Figure figure;
        figure.build = build;
        figure.side = side;
        figure.gear = spec.gear;
        render::Frame frame;
        render::FigureLook look;
        look.height = spec.size.y;
        render::add_figure(frame, figure, glm::mat4(1.0f), render::Pose{}, look);
        const Figure::Side other =
            side == Figure::Side::Player ? Figure::Side::Enemy : Figure::Side::Player;
        EXPECT_TRUE(wears(frame, render::linear_color(render::team_color(side))));
        EXPECT_FALSE(wears(frame, render::linear_color(render::team_color(other))));
        if (side == Figure::Side::Player) {
          EXPECT_GT(part_count(frame), previous_parts);
          previous_parts = part_count(frame);
        }
      }
      EXPECT_GT(spec.size.y, previous_height);
      previous_height = spec.size.y;
    }
  }
  for (const std::string& line : engine::log_lines()) {
    EXPECT_EQ(line.find("figures: no gear named"), std::string::npos) << line;
  }
}

// A melee swing is wound up overhead just before the clip's hit event and
// lands on it; an archer's string is fully drawn just before the shot event
// and loose right after.
TEST(Figures, BlowsLandOnTheirEvents) {
  const float hit = 0.9f;
  const render::Pose wound =
      render::pose_for(Figure::Build::Melee, "hit", hit - 0.09f, 1.0f, hit, 0.98f, 9.0f);
  const render::Pose struck =
      render::pose_for(Figure::Build::Melee, "hit", hit, 1.0f, hit, 0.98f, 9.0f);
  EXPECT_LT(wound.arm[1], -150.0f) << "raised overhead";
  EXPECT_GT(struck.arm[1], -60.0f) << "down in front";

  const float shot = 0.6f;
  const float length = 1.2f;
  const render::Pose drawn =
      render::pose_for(Figure::Build::Archer, "hit", shot - 0.01f, length, 0.2f, shot, 9.0f);
  const render::Pose loosed =
      render::pose_for(Figure::Build::Archer, "hit", shot + 0.01f, length, 0.2f, shot, 9.0f);
  EXPECT_GT(drawn.draw, 0.95f);
  EXPECT_EQ(loosed.draw, 0.0f);

  // A flinch jerks the body back for a moment only.
  const render::Pose idle =
      render::pose_for(Figure::Build::Melee, "idle", 0.0f, 1.0f, 0.9f, 1.0f, 9.0f);
  const render::Pose hurt =
      render::pose_for(Figure::Build::Melee, "idle", 0.0f, 1.0f, 0.9f, 1.0f, 0.15f);
  EXPECT_LT(hurt.lean, idle.lean - 5.0f);
}

}  // namespace
