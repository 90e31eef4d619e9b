#include "render/frame/portrait.h"

#include <algorithm>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "render/frame/figures.h"

namespace render {

namespace {

// From the fighter's front, a little to its right and above its head.
const glm::vec3 to_eye = glm::normalize(glm::vec3(0.5f, 0.28f, 1.0f));
const glm::vec3 portrait_sun = glm::normalize(glm::vec3(-0.45f, 1.0f, 0.85f));
constexpr float margin = 0.05f;  // of the picture's height, round the figure

template <class Visit>
void each_corner(const Frame& frame, Visit&& visit) {
  for (const auto* lists : {&frame.solids, &frame.details}) {
    for (const auto& list : *lists) {
      for (const Instance& instance : list) {
        for (int i = 0; i < 8; ++i) {
          const glm::vec3 unit((i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 0.5f : -0.5f,
                               (i & 4) != 0 ? 0.5f : -0.5f);
          visit(glm::vec3(instance.model * glm::vec4(unit, 1.0f)));
        }
      }
    }
  }
}

// The least and greatest corner of every drawn part, in the space `view`
// takes the world to; the least above the greatest when nothing is drawn.
std::pair<glm::vec3, glm::vec3> bounds_seen_by(const Frame& frame, const glm::mat4& view) {
  glm::vec3 lo(1e9f);
  glm::vec3 hi(-1e9f);
  each_corner(frame, [&](glm::vec3 p) {
    const glm::vec3 v = glm::vec3(view * glm::vec4(p, 1.0f));
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  });
  return {lo, hi};
}

}  // namespace

std::string portrait_key(const engine::Figure& figure) {
  std::string key = figure.build == engine::Figure::Build::Melee ? "melee" : "archer";
  key += figure.side == engine::Figure::Side::Player ? "/player" : "/enemy";
  // The figure wears a set of gear: the order it is named in changes nothing.
  std::vector<std::string> sorted = figure.gear;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    key += '/';
    key += name;
  }
  return key;
}

Portrait portrait_of(const engine::Figure& figure) {
  return {figure.build, figure.side, figure.gear, portrait_key(figure)};
}

Frame portrait_frame(const Portrait& portrait) {
  Frame frame;
  engine::Figure figure;
  figure.build = portrait.build;
  figure.side = portrait.side;
  figure.gear = portrait.gear;
  Pose pose = pose_for(portrait.build, "idle", 0.0f, 1.0f, 0.5f, 0.5f, 9.0f);
  if (portrait.build == engine::Figure::Build::Melee) {
    // The weapon held up in front, the shield across the body.
    pose.arm[1] = -55.0f;
    pose.arm[0] = -30.0f;
  } else {
    pose.arm[0] = -35.0f;
  }
  FigureLook look;
  look.height = 1.0f;
  add_figure(frame, figure, glm::mat4(1.0f), pose, look);

  const glm::vec3 centre(0.0f, 0.5f, 0.0f);
  const glm::mat4 view = glm::lookAtLH(centre + to_eye * 6.0f, centre, glm::vec3(0, 1, 0));
  auto [lo, hi] = bounds_seen_by(frame, view);
  if (lo.x > hi.x) {
    lo = glm::vec3(-0.5f, -0.5f, 5.0f);
    hi = glm::vec3(0.5f, 0.5f, 7.0f);
  }
  const float aspect =
      static_cast<float>(portrait_pixels.x) / static_cast<float>(portrait_pixels.y);
  const glm::vec2 middle = (glm::vec2(lo) + glm::vec2(hi)) * 0.5f;
  float half_height = std::max((hi.y - lo.y) * 0.5f, (hi.x - lo.x) * 0.5f / aspect);
  half_height *= 1.0f + 2.0f * margin;
  const float half_width = half_height * aspect;
  frame.screen = glm::vec2(portrait_pixels);
  frame.has_camera = true;
  frame.view_projection =
      glm::orthoLH_NO(middle.x - half_width, middle.x + half_width, middle.y - half_height,
                      middle.y + half_height, lo.z - 1.0f, hi.z + 1.0f) *
      view;

  const glm::mat4 light = glm::lookAt(centre + portrait_sun * 10.0f, centre, glm::vec3(0, 0, 1));
  const auto [light_lo, light_hi] = bounds_seen_by(frame, light);
  frame.light_view_projection =
      glm::ortho(light_lo.x - 0.1f, light_hi.x + 0.1f, light_lo.y - 0.1f, light_hi.y + 0.1f,
                 -light_hi.z - 1.0f, -light_lo.z + 1.0f) *
      light;
  frame.to_sun = portrait_sun;
  return frame;
}

}  // namespace render
