#include "render/frame/figures.h"

#include <map>
#include <string>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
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

// A figure far from the camera draws its round parts with the coarse meshes:
// the same parts in the same places and colours, far fewer triangles. Near
// the camera its big parts stay fine, and a frame without a camera yet (a
// portrait, fitted afterwards) keeps every part fine.
TEST(Figures, SmallPartsOnThePictureTakeTheCoarseMeshes) {
  Figure figure;
  figure.build = Figure::Build::Archer;
  figure.gear = {"great_bow", "quiver", "feathered_hood", "mail", "bracers", "greaves", "cape"};
  render::FigureLook look;
  // The figure's parts by where they stand, each with its kind made fine.
  using Key = std::tuple<int, int, int, int, int>;
  auto parts = [](const render::Frame& frame) {
    std::multimap<Key, std::size_t> out;
    for (const auto* lists : {&frame.solids, &frame.details}) {
      for (std::size_t k = 0; k < render::mesh_kind_count; ++k) {
        std::size_t fine = k;
        for (std::size_t f = 0; f < render::mesh_kind_count; ++f) {
          if (render::coarse_kind(static_cast<render::MeshKind>(f)) ==
              static_cast<render::MeshKind>(k))
            fine = std::min(fine, f);
        }
        for (const render::Instance& part : (*lists)[k]) {
          const glm::vec3 at(part.model[3]);
          out.emplace(
              Key{static_cast<int>(std::lround(at.x * 1e4f)),
                  static_cast<int>(std::lround(at.y * 1e4f)),
                  static_cast<int>(std::lround(at.z * 1e4f)),
                  static_cast<int>(std::lround(part.color.x * 1e4f)), static_cast<int>(fine)},
              k);
        }
      }
    }
    return out;
  };
  auto coarse_parts = [](const render::Frame& frame) {
    std::size_t n = 0;
    for (const auto* lists : {&frame.solids, &frame.details}) {
      for (std::size_t k = 0; k < render::mesh_kind_count; ++k) {
        if (k >= static_cast<std::size_t>(render::MeshKind::CoarseCylinder))
          n += (*lists)[k].size();
      }
    }
    return n;
  };
  auto seen_from = [&](float distance) {
    render::Frame frame;
    frame.has_camera = true;
    frame.screen = {540.0f, 960.0f};
    const glm::vec3 centre(0.0f, 0.9f, 0.0f);
    frame.view_projection =
        glm::perspective(glm::radians(20.0f), 540.0f / 960.0f, 0.1f, 500.0f) *
        glm::lookAt(centre + glm::normalize(glm::vec3(0.3f, 0.6f, 1.0f)) * distance, centre,
                    glm::vec3(0, 1, 0));
    render::add_figure(frame, figure, glm::mat4(1.0f), render::Pose{}, look);
    return frame;
  };

  render::Frame portrait;
  render::add_figure(portrait, figure, glm::mat4(1.0f), render::Pose{}, look);
  const std::multimap<Key, std::size_t> fine = parts(portrait);
  EXPECT_EQ(coarse_parts(portrait), 0u);

  const render::Frame near = seen_from(15.0f);  // about 330 pixels tall
  EXPECT_GT(coarse_parts(near), 0u) << "the bow's gold grip is a few pixels across";
  EXPECT_FALSE(near.solids[static_cast<std::size_t>(render::MeshKind::Capsule)].empty())
      << "the body stays fine";

  const render::Frame far = seen_from(150.0f);  // about 32 pixels tall
  for (const render::MeshKind kind : {render::MeshKind::Cylinder, render::MeshKind::Capsule,
                                      render::MeshKind::Sphere, render::MeshKind::Cone}) {
    EXPECT_TRUE(far.solids[static_cast<std::size_t>(kind)].empty());
    EXPECT_TRUE(far.details[static_cast<std::size_t>(kind)].empty());
  }
  for (const render::Frame* frame : {&near, &far}) {
    const std::multimap<Key, std::size_t> seen = parts(*frame);
    ASSERT_EQ(seen.size(), fine.size());
    auto a = fine.begin();
    for (auto b = seen.begin(); b != seen.end(); ++a, ++b) EXPECT_EQ(a->first, b->first);
  }
  EXPECT_LT(far.picture_triangles(), portrait.picture_triangles() * 3 / 4);
  EXPECT_LT(near.picture_triangles(), portrait.picture_triangles());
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
