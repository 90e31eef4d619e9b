#include "render/frame/frame_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/figure.h"
#include "platform/mesh.h"
#include "platform/scenery.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/frame/angles.h"
#include "render/frame/projector.h"

namespace render {

namespace {

// The sun stands behind the player's left shoulder, so shadows fall to the
// right of the units and away from the camera, where they show.
const glm::vec3 to_sun = glm::normalize(glm::vec3(-0.55f, 1.0f, -0.45f));

glm::vec4 shaded(glm::vec4 c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }
float axis_length(const glm::mat4& m, int column) { return glm::length(glm::vec3(m[column])); }

bool lies_flat(const engine::MeshRenderer& mesh, const glm::mat4& model) {
  if (mesh.shape == engine::Shape::Plane) return true;
  if (mesh.shape != engine::Shape::Box) return false;
  const float height = axis_length(model, 1);
  return height <= 0.15f && std::min(axis_length(model, 0), axis_length(model, 2)) >= 0.5f;
}

void add_solid(Frame& frame, MeshKind kind, const glm::mat4& model, glm::vec4 color,
               bool casts_shadow = true) {
  auto& list = color.w < 0.99f ? frame.see_through : casts_shadow ? frame.solids : frame.details;
  list[static_cast<std::size_t>(kind)].push_back({model, linear_color(color)});
}

// How a unit stands in its animation: a transform about its feet in its own
// space, and how much its colour fades (a fallen unit greys).
struct BodyPose {
  glm::mat4 transform{1.0f};
  float fade = 0.0f;
};

BodyPose body_pose_of(const engine::Animator& animator, glm::vec3 feet) {
  const std::string& state = animator.current_state();
  const engine::AnimationClip* clip = animator.current_clip();
  const float length = clip != nullptr && clip->length > 0.0f ? clip->length : 1.0f;
  const float phase = std::clamp(animator.state_time() / length, 0.0f, 1.0f);
  float lift = 0.0f;
  float lean = 0.0f;  // degrees about the unit's side axis; positive tips forward
  float stretch = 0.0f;
  BodyPose pose;
  if (state == "idle") {
    stretch = 0.035f * std::sin(two_pi * phase);
  } else if (state == "run") {
    lift = 0.14f * std::abs(std::sin(two_pi * phase));
    lean = 12.0f;
    stretch = -0.04f * std::abs(std::cos(two_pi * phase));
  } else if (state == "hit") {
    const float strike = std::pow(std::sin(pi * phase), 3.0f);
    lean = -8.0f + 28.0f * strike;
    stretch = 0.05f * strike;
  } else if (state == "die") {
    const float fall = 1.0f - (1.0f - phase) * (1.0f - phase);
    lean = -88.0f * fall;
    stretch = -0.15f * fall;
    pose.fade = 0.45f * fall;
  } else if (state == "win") {
    const float hop = std::abs(std::sin(two_pi * phase));
    lift = 0.45f * hop;
    stretch = 0.08f * hop - 0.04f;
  }
  glm::mat4 m = glm::translate(glm::mat4(1.0f), feet + glm::vec3(0.0f, lift, 0.0f));
  m = glm::rotate(m, glm::radians(lean), glm::vec3(1.0f, 0.0f, 0.0f));
  m = glm::scale(m, glm::vec3(1.0f - 0.5f * stretch, 1.0f + stretch, 1.0f - 0.5f * stretch));
  pose.transform = glm::translate(m, -feet);
  return pose;
}

// A small stable number from a name, for effect colours.
std::uint32_t name_hash(const std::string& name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h;
}

// The fraction in 0..1 of a stable sequence, for particle directions.
float scatter(int i, float salt) {
  const float v = std::sin(static_cast<float>(i) * 12.9898f + salt * 78.233f) * 43758.5453f;
  return v - std::floor(v);
}

// Where a screen corner's ray meets the ground, at most `reach` away.
glm::vec3 ground_point(const engine::Camera& camera, glm::vec2 screen, float reach) {
  const engine::Ray ray = camera.screen_point_to_ray(screen);
  float t = reach;
  if (ray.direction.y < -1e-4f) t = std::min(reach, -ray.origin.y / ray.direction.y);
  return ray.origin + ray.direction * t;
}

// The sun's view of what the camera sees of the ground and what stands on
// it, as tight as it goes so the shadow map's texels stay small.
glm::mat4 light_for(const engine::Camera& camera, glm::vec2 screen) {
  constexpr float reach = 60.0f;
  constexpr float tallest = 4.0f;
  std::vector<glm::vec3> points;
  for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(screen.x, 0), glm::vec2(0, screen.y),
                                 glm::vec2(screen.x, screen.y)}) {
    const glm::vec3 p = ground_point(camera, corner, reach);
    points.push_back({p.x, 0.0f, p.z});
    points.push_back({p.x, tallest, p.z});
  }
  glm::vec3 centre(0.0f);
  for (const glm::vec3& p : points) centre += p;
  centre /= static_cast<float>(points.size());
  const glm::mat4 view = glm::lookAt(centre + to_sun * 40.0f, centre, glm::vec3(0, 0, 1));
  glm::vec3 lo(1e9f);
  glm::vec3 hi(-1e9f);
  for (const glm::vec3& p : points) {
    const glm::vec3 v = glm::vec3(view * glm::vec4(p, 1.0f));
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  return glm::ortho(lo.x - 1.0f, hi.x + 1.0f, lo.y - 1.0f, hi.y + 1.0f, -hi.z - 10.0f,
                    -lo.z + 10.0f) *
         view;
}

void add_ground_quad(Frame& frame, const glm::mat4& model, float top, glm::vec4 color, float x0,
                     float z0, float x1, float z1, Color8 detail = {0, 0, 0, 0}) {
  auto at = [&](float x, float z) { return glm::vec3(model * glm::vec4(x, top, z, 1.0f)); };
  // From the flat's two long axes: a plane has no height to take it from.
  glm::vec3 normal = glm::cross(glm::vec3(model[2]), glm::vec3(model[0]));
  normal = glm::length(normal) > 1e-8f ? glm::normalize(normal) : glm::vec3(0, 1, 0);
  if (normal.y < 0.0f) normal = -normal;
  const Color8 c = to_color8(color);
  const glm::vec3 a = at(x0, z0);
  const glm::vec3 b = at(x0, z1);
  const glm::vec3 d = at(x1, z1);
  const glm::vec3 e = at(x1, z0);
  for (const glm::vec3& p : {a, b, d, a, d, e}) frame.ground.push_back({p, normal, c, detail});
}

// Whether the builder's memory of an object (a unit, a coin text) is of the
// last frame or this one: one seen before that has been out of view since,
// and comes back as new.
template <class Memories>
bool shown_lately(const Memories& memories, std::uint64_t id, std::uint64_t build) {
  const auto found = memories.find(id);
  return found != memories.end() && found->second.build + 1 >= build;
}

// Drops the memories that are no longer of use, among them every one of a
// scene that has been unloaded.
template <class Memories>
void forget_unseen(Memories& memories, std::uint64_t build) {
  std::erase_if(memories, [build](const auto& entry) { return entry.second.build + 1 < build; });
}

constexpr float blend_seconds = 0.15f;
constexpr float pop_seconds = 0.35f;
constexpr float coin_flight_seconds = 0.7f;

float ease(float t) { return t * t * (3.0f - 2.0f * t); }

// The share of health a unit's bar shows, or -1 without a bar.
float health_share(const engine::SceneObject& unit) {
  for (const engine::SceneObject* child : unit.children()) {
    const auto* canvas = child->get_component<engine::Canvas>();
    if (canvas == nullptr || canvas->render_mode != engine::RenderMode::WorldSpace) continue;
    for (const engine::SceneObject* bar : child->children()) {
      if (const auto* image = bar->get_component<engine::UiImage>()) return image->fill_amount;
    }
  }
  return -1.0f;
}

// The time of a clip's n-th event, or of its end when it has fewer.
float event_time(const engine::AnimationClip* clip, std::size_t n) {
  if (clip == nullptr) return 1.0f;
  if (n < clip->events.size()) return clip->events[n].time;
  return clip->length;
}

// A quad of two triangles for the particle stream.
void add_particle_quad(Frame& frame, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
                       glm::vec3 normal, Color8 color) {
  for (const glm::vec3& p : {a, b, c, a, c, d}) frame.particles.push_back({p, normal, color});
}

// A square facing the camera, for sparks, smoke and dust.
void add_billboard(Frame& frame, glm::vec3 p, glm::vec3 right, glm::vec3 up, float size,
                   Color8 color) {
  const glm::vec3 dx = right * size;
  const glm::vec3 dy = up * size;
  add_particle_quad(frame, p - dy, p + dx, p + dy, p - dx, glm::cross(up, right), color);
}

// A flat ring on the ground round a point, for a merge's pop.
void add_ring(Frame& frame, glm::vec3 centre, float inner, float outer, glm::vec4 color) {
  constexpr int segments = 28;
  const Color8 c = to_color8(color);
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  for (int i = 0; i < segments; ++i) {
    const float a0 = two_pi * static_cast<float>(i) / segments;
    const float a1 = two_pi * static_cast<float>(i + 1) / segments;
    const glm::vec3 d0(std::cos(a0), 0.0f, std::sin(a0));
    const glm::vec3 d1(std::cos(a1), 0.0f, std::sin(a1));
    add_particle_quad(frame, centre + d0 * inner, centre + d0 * outer, centre + d1 * outer,
                      centre + d1 * inner, up, c);
  }
}

}  // namespace

void FrameBuilder::add_flat(const engine::MeshRenderer& mesh, const glm::mat4& model, Frame& frame,
                            const glm::vec4* hole) {
  const float top = mesh.shape == engine::Shape::Plane ? 0.0f : 0.5f;
  const glm::vec4 color = mesh.color;
  // The surface's pattern, on its own top only: tiles and rims stay plain.
  Color8 pattern{0, 0, 0, 0};
  bool mown = true;
  if (const auto* detail = mesh.object().get_component<engine::GroundDetail>()) {
    mown = detail->mown;
    pattern = {static_cast<std::uint8_t>(detail->pattern),
               static_cast<std::uint8_t>(std::clamp(detail->strength, 0.0f, 1.0f) * 255.0f), 0, 0};
  }
  auto quad = [&](float x0, float z0, float x1, float z1, glm::vec4 c,
                  Color8 detail = {0, 0, 0, 0}) {
    add_ground_quad(frame, model, top, c, x0, z0, x1, z1, detail);
  };
  // The flat's own surface, round the hole where it has one.
  auto body = [&](float x0, float z0, float x1, float z1, glm::vec4 c, Color8 detail) {
    if (hole == nullptr || hole->x >= x1 || hole->z <= x0 || hole->y >= z1 || hole->w <= z0) {
      quad(x0, z0, x1, z1, c, detail);
      return;
    }
    const float in_z0 = std::max(z0, hole->y);
    const float in_z1 = std::min(z1, hole->w);
    if (in_z0 > z0) quad(x0, z0, x1, in_z0, c, detail);
    if (in_z1 < z1) quad(x0, in_z1, x1, z1, c, detail);
    if (hole->x > x0) quad(x0, in_z0, hole->x, in_z1, c, detail);
    if (hole->z < x1) quad(hole->z, in_z0, x1, in_z1, c, detail);
  };
  // A darker border round an inner face: only the border's own strips where
  // the face hides the rest (a CPU rasteriser pays for every layer of the
  // ground a pixel shows through), the whole rectangle under a see-through
  // face.
  auto framed = [&](glm::vec2 lo, glm::vec2 hi, glm::vec2 in_lo, glm::vec2 in_hi, glm::vec4 border,
                    glm::vec4 face) {
    if (face.w < 1.0f) {
      quad(lo.x, lo.y, hi.x, hi.y, border);
    } else {
      quad(lo.x, lo.y, hi.x, in_lo.y, border);
      quad(lo.x, in_hi.y, hi.x, hi.y, border);
      quad(lo.x, in_lo.y, in_lo.x, in_hi.y, border);
      quad(in_hi.x, in_lo.y, hi.x, in_hi.y, border);
    }
    quad(in_lo.x, in_lo.y, in_hi.x, in_hi.y, face);
  };
  const float width = axis_length(model, 0);
  const float depth = axis_length(model, 2);
  // The tiles (a board's cells): a darker rim round a face of the tile colour.
  auto tiles = [&]() {
    const glm::vec2 extent(std::max(mesh.size.x, 1e-4f), std::max(mesh.size.z, 1e-4f));
    for (const engine::MeshTile& tile : mesh.tiles) {
      const glm::vec2 c = (tile.centre - glm::vec2(mesh.offset.x, mesh.offset.z)) / extent;
      const glm::vec2 half = tile.size * 0.5f / extent;
      const glm::vec2 rim = glm::min(glm::vec2(0.07f) / extent, half * 0.3f);
      const glm::vec2 lo = c - half;
      const glm::vec2 hi = c + half;
      framed(lo, hi, lo + rim, hi - rim, shaded(mesh.tile_color, 0.7f), mesh.tile_color);
    }
  };
  const bool patterned = pattern.r != 0;
  if (mesh.shape == engine::Shape::Plane && depth >= 8.0f && mown) {
    // A wide field gets mown stripes across it, under its pattern.
    const int bands = std::max(1, static_cast<int>(depth / 2.0f));
    for (int i = 0; i < bands; ++i) {
      const float z0 = -0.5f + static_cast<float>(i) / static_cast<float>(bands);
      const float z1 = -0.5f + static_cast<float>(i + 1) / static_cast<float>(bands);
      body(-0.5f, z0, 0.5f, z1, shaded(color, i % 2 == 0 ? 1.0f : 0.93f), pattern);
    }
    tiles();
    return;
  }
  if (patterned) {
    body(-0.5f, -0.5f, 0.5f, 0.5f, color, pattern);
    tiles();
    return;
  }
  if (mesh.shape == engine::Shape::Box && width >= 3.0f && depth >= 3.0f) {
    // A large slab (the board) gets a darker frame around its top.
    const float fx = 0.18f / width;
    const float fz = 0.18f / depth;
    framed({-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f + fx, -0.5f + fz}, {0.5f - fx, 0.5f - fz},
           shaded(color, 0.72f), color);
    tiles();
    return;
  }
  body(-0.5f, -0.5f, 0.5f, 0.5f, color, {0, 0, 0, 0});
  if (mesh.shape == engine::Shape::Box) {
    // A tile (a cell's highlight) glows brighter towards its middle.
    const glm::vec4 glow(glm::mix(glm::vec3(color), glm::vec3(1.0f), 0.35f), color.w * 0.7f);
    quad(-0.36f, -0.36f, 0.36f, 0.36f, glow);
  }
  tiles();
}

void FrameBuilder::add_unit(const engine::MeshRenderer& mesh, const glm::mat4& placement,
                            Frame& frame) {
  const auto* animator = mesh.object().get_component<engine::Animator>();
  const glm::vec3 feet = mesh.offset - glm::vec3(0.0f, mesh.size.y * 0.5f, 0.0f);
  const BodyPose pose = body_pose_of(*animator, feet);
  const glm::mat4 shape =
      glm::translate(glm::mat4(1.0f), mesh.offset) * glm::scale(glm::mat4(1.0f), mesh.size);
  const glm::vec4 grey(0.45f, 0.45f, 0.48f, mesh.color.w);
  const glm::mat4 body = placement * pose.transform;
  add_solid(frame, mesh_kind(mesh.shape), body * shape, glm::mix(mesh.color, grey, pose.fade));
  // Two eyes on its front (+z), sized to the body.
  const float eye = std::clamp(0.11f * std::min(mesh.size.x, mesh.size.y), 0.04f, 0.16f);
  const float eye_y = mesh.offset.y + mesh.size.y * 0.26f;
  for (const float side : {-1.0f, 1.0f}) {
    const glm::vec3 at(mesh.offset.x + side * mesh.size.x * 0.17f, eye_y,
                       mesh.offset.z + mesh.size.z * 0.46f);
    const glm::mat4 white = glm::scale(glm::translate(body, at), glm::vec3(2.0f, 2.3f, 1.0f) * eye);
    add_solid(frame, MeshKind::Sphere, white, {1.0f, 1.0f, 1.0f, 1.0f});
    const glm::mat4 pupil = glm::scale(glm::translate(body, at + glm::vec3(0, 0, eye * 0.45f)),
                                       glm::vec3(1.0f, 1.25f, 0.5f) * eye);
    add_solid(frame, MeshKind::Sphere, pupil, {0.1f, 0.1f, 0.14f, 1.0f});
  }
}

void FrameBuilder::add_fighter(const engine::MeshRenderer& mesh, const engine::Figure& figure,
                               const engine::Animator& animator, const glm::mat4& placement,
                               double now, bool pops, Frame& frame) {
  const engine::SceneObject& object = mesh.object();
  const engine::AnimationClip* clip = animator.current_clip();
  const std::string& state = animator.current_state();
  Memory& m = memory_[object.id()];
  const bool fresh = !m.known || m.build + 1 < builds_;
  const float health = health_share(object);
  if (fresh) {
    m = Memory{};
    m.known = true;
    m.state = state;
    m.since = now - blend_seconds;
    if (pops) m.shown_at = now;
  } else if (m.state != state) {
    m.from = m.last;
    m.state = state;
    m.since = now;
  }
  if (!fresh && health >= 0.0f && health < m.health - 1e-4f) m.hit_at = now;
  m.health = health;
  m.build = builds_;

  Pose pose =
      pose_for(figure.build, state, animator.state_time(), clip != nullptr ? clip->length : 1.0f,
               event_time(clip, 0), event_time(clip, 1), static_cast<float>(now - m.hit_at));
  const float blend = static_cast<float>(now - m.since) / blend_seconds;
  if (blend < 1.0f) pose = m.from.mixed(pose, ease(std::clamp(blend, 0.0f, 1.0f)));
  m.last = pose;

  FigureLook look;
  look.height = mesh.size.y;
  if (state == "die" && clip != nullptr && clip->length > 0.0f) {
    look.fade = 0.5f * ease(std::clamp(animator.state_time() / clip->length, 0.0f, 1.0f));
  }
  glm::mat4 feet =
      glm::translate(placement, mesh.offset - glm::vec3(0.0f, mesh.size.y * 0.5f, 0.0f));
  const glm::vec3 ground = glm::vec3(feet[3]);
  // A merge's or a purchase's pop: a punch in size, a flash and a ring.
  const float pop = static_cast<float>(now - m.shown_at) / pop_seconds;
  if (pop >= 0.0f && pop < 1.0f) {
    const float punch = 1.0f + 0.35f * std::sin(pi * pop) * (1.0f - 0.5f * pop);
    feet = glm::scale(feet, glm::vec3(punch));
    look.flash = 0.65f * (1.0f - pop);
    const float r = mesh.size.x * (0.5f + 1.2f * pop);
    add_ring(frame, ground + glm::vec3(0.0f, 0.03f, 0.0f), r * 0.8f, r,
             {1.0f, 0.95f, 0.6f, 0.8f * (1.0f - pop)});
  }
  add_figure(frame, figure, feet, pose, look);

  // Dust kicked up behind a runner's feet.
  if (state == "run" && clip != nullptr && clip->length > 0.0f) {
    const glm::vec3 back = -glm::normalize(glm::vec3(placement[2]));
    const float phase = animator.state_time() / clip->length;
    for (int k = 0; k < 3; ++k) {
      const float t = std::fmod(phase * 2.0f + static_cast<float>(k) / 3.0f, 1.0f);
      const glm::vec3 at =
          ground + back * (0.25f + 0.6f * t) + glm::vec3(0.0f, 0.08f + 0.3f * t, 0.0f);
      const float size = mesh.size.x * (0.12f + 0.18f * t);
      add_billboard(frame, at, right_, up_, size,
                    to_color8({0.78f, 0.7f, 0.56f, 0.55f * (1.0f - t)}));
    }
  }
}

void FrameBuilder::add_effect(const engine::ParticleEffect& effect, const glm::vec3& right,
                              const glm::vec3& up, Frame& frame) {
  if (!effect.is_playing() || effect.duration <= 0.0f) return;
  const float t = std::clamp(effect.time() / effect.duration, 0.0f, 1.0f);
  const std::string& name = effect.object().name;
  const glm::vec3 origin = effect.object().position();
  const bool confetti = effect.kind == engine::EffectKind::Confetti;
  const bool death = effect.kind == engine::EffectKind::Death;
  const int count = confetti ? 70 : 18;
  const float salt = static_cast<float>(name_hash(name) % 997u);
  static const glm::vec4 party[] = {{1.0f, 0.35f, 0.35f, 1},
                                    {1.0f, 0.8f, 0.2f, 1},
                                    {0.3f, 0.8f, 1.0f, 1},
                                    {0.5f, 1.0f, 0.4f, 1},
                                    {0.9f, 0.45f, 1.0f, 1}};
  for (int i = 0; i < count; ++i) {
    const float a = two_pi * scatter(i, salt);
    const float r = scatter(i + 101, salt);
    glm::vec3 p;
    glm::vec4 c;
    float size;
    if (confetti) {
      // Pieces raining down over the field.
      const float fall = std::fmod(t * 1.4f + r, 1.0f);
      p = origin +
          glm::vec3(std::cos(a) * 6.0f * r, 9.0f - 9.0f * fall, std::sin(a) * 4.0f * r + 2.0f);
      c = party[i % 5];
      size = 0.16f;
    } else {
      // A burst that flies out, rises and falls back.
      const float speed = 1.2f + 1.8f * r;
      const float rise = (death ? 1.5f : 2.6f) * scatter(i + 57, salt) + 0.6f;
      p = origin + glm::vec3(std::cos(a) * speed * t, 0.6f + rise * t - 2.5f * t * t,
                             std::sin(a) * speed * t);
      c = death ? glm::vec4(0.55f, 0.5f, 0.6f, 1.0f)
                : (i % 3 == 0 ? glm::vec4(1.0f, 1.0f, 0.7f, 1.0f)
                              : glm::vec4(1.0f, 0.72f, 0.2f, 1.0f));
      size = (death ? 0.22f : 0.13f) * (1.0f - 0.5f * t);
    }
    c.w = 1.0f - t * t;
    add_billboard(frame, p, right, up, size, to_color8(c));
  }
}

void FrameBuilder::add_label(const engine::MeshRenderer& mesh, const glm::mat4& model,
                             const Projector& view) {
  if (mesh.label.empty()) return;
  const glm::vec3 middle = view.project(glm::vec3(model * glm::vec4(0.0f, 0.05f, 0.0f, 1.0f)));
  const glm::vec3 side = view.project(glm::vec3(model * glm::vec4(0.5f, 0.05f, 0.0f, 1.0f)));
  if (middle.z <= view.near_plane) return;
  const float half_width = glm::length(glm::vec2(side) - glm::vec2(middle));
  labels_.push_back({middle, std::clamp(half_width * 0.55f, 8.0f, 16.0f), mesh.color, &mesh.label});
}

// A solid of the ground (a field, the board, a cell's highlight), drawn in
// layers from the lowest surface up.
struct FrameBuilder::FlatMesh {
  float top;
  float depth;
  const engine::MeshRenderer* mesh;
  glm::mat4 model;
};

namespace {

// A flat's top as a rectangle of the world's x and z (lo x, lo z, hi x, hi
// z), when it lies square to them.
std::optional<glm::vec4> square_rect(const glm::mat4& model) {
  const glm::vec3 across(model[0]);
  const glm::vec3 along(model[2]);
  if (std::abs(across.z) > 1e-4f * std::abs(across.x) ||
      std::abs(along.x) > 1e-4f * std::abs(along.z) || std::abs(across.y) > 1e-4f ||
      std::abs(along.y) > 1e-4f) {
    return std::nullopt;
  }
  const glm::vec2 centre(model[3].x, model[3].z);
  const glm::vec2 half(std::abs(across.x) * 0.5f, std::abs(along.z) * 0.5f);
  return glm::vec4(centre - half, centre + half);
}

}  // namespace

// A plane on the ground (a field) under a large opaque slab (the board),
// which covers its own rectangle whole: the plane leaves out what the slab
// hides, less a margin, so no pixel there is shaded twice and none of the
// plane shows through where the slab's raised edge falls on the picture.
std::optional<glm::vec4> FrameBuilder::hole_under(const std::vector<FlatMesh>& flats,
                                                  std::size_t index) {
  constexpr float margin = 0.1f;  // metres, well over the slab's height
  const FlatMesh& low = flats[index];
  if (low.mesh->shape != engine::Shape::Plane || !low.mesh->tiles.empty()) return std::nullopt;
  const std::optional<glm::vec4> field = square_rect(low.model);
  if (!field) return std::nullopt;
  std::optional<glm::vec4> best;
  float best_area = 0.0f;
  for (std::size_t j = index + 1; j < flats.size(); ++j) {
    const FlatMesh& high = flats[j];
    const engine::MeshRenderer& slab = *high.mesh;
    if (high.top <= low.top + 1e-4f || slab.shape != engine::Shape::Box || slab.color.w < 1.0f ||
        axis_length(high.model, 0) < 3.0f || axis_length(high.model, 2) < 3.0f) {
      continue;
    }
    if (const auto* detail = slab.object().get_component<engine::GroundDetail>();
        detail != nullptr && detail->pattern != engine::GroundPattern::Plain) {
      continue;
    }
    const std::optional<glm::vec4> covered = square_rect(high.model);
    if (!covered) continue;
    const glm::vec4 inner(covered->x + margin, covered->y + margin, covered->z - margin,
                          covered->w - margin);
    if (inner.x < field->x || inner.y < field->y || inner.z > field->z || inner.w > field->w) {
      continue;
    }
    const float area = (inner.z - inner.x) * (inner.w - inner.y);
    if (area > best_area) {
      best_area = area;
      best = inner;
    }
  }
  if (!best) return std::nullopt;
  // Into the plane's unit space, whichever way its axes run.
  const glm::vec2 centre(low.model[3].x, low.model[3].z);
  const glm::vec2 size(low.model[0].x, low.model[2].z);
  const glm::vec2 a = (glm::vec2(best->x, best->y) - centre) / size;
  const glm::vec2 b = (glm::vec2(best->z, best->w) - centre) / size;
  return glm::vec4(glm::min(a, b), glm::max(a, b));
}

struct FrameBuilder::Fighter {
  const engine::MeshRenderer* mesh;
  const engine::Figure* figure;
  const engine::Animator* animator;
  glm::mat4 placement;
};

void FrameBuilder::add_world(const engine::World& world, const engine::Camera& camera,
                             Frame& frame) {
  const Projector view(camera);
  frame.has_camera = true;
  frame.view_projection = camera.projection_matrix() * camera.view_matrix();
  frame.light_view_projection = light_for(camera, frame.screen);
  frame.to_sun = to_sun;
  static const Frame plain;
  frame.sky_top = plain.sky_top;
  frame.sky_bottom = plain.sky_bottom;
  if (const auto* sky = camera.object().get_component<engine::Sky>()) {
    frame.sky_top = sky->top;
    frame.sky_bottom = sky->horizon;
  }
  right_ = view.right;
  up_ = view.up;

  std::vector<FlatMesh> flats;
  std::vector<Fighter> fighters;
  for (const engine::MeshRenderer* mesh : world.find_objects_of_type<engine::MeshRenderer>()) {
    if (!mesh->enabled || mesh->color.w <= 0.0f) continue;
    const engine::SceneObject& object = mesh->object();
    const glm::mat4 placement = object.local_to_world();
    if (const auto* animator = object.get_component<engine::Animator>()) {
      add_animated(*mesh, *animator, placement, view, fighters, frame);
      continue;
    }
    const glm::mat4 model = placement * glm::translate(glm::mat4(1.0f), mesh->offset) *
                            glm::scale(glm::mat4(1.0f), mesh->size);
    if (lies_flat(*mesh, model)) {
      const glm::vec3 top = glm::vec3(model * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f));
      flats.push_back({top.y, view.project(top).z, mesh, model});
      continue;
    }
    add_solid(frame, mesh_kind(mesh->shape), model, mesh->color, mesh->casts_shadow);
    add_label(*mesh, model, view);
  }
  add_fighters(fighters, world.time(), frame);

  // The ground's layers: lowest surface first.
  std::stable_sort(flats.begin(), flats.end(), [](const FlatMesh& a, const FlatMesh& b) {
    if (std::abs(a.top - b.top) > 1e-4f) return a.top < b.top;
    return a.depth > b.depth;
  });
  for (std::size_t i = 0; i < flats.size(); ++i) {
    const std::optional<glm::vec4> hole = hole_under(flats, i);
    add_flat(*flats[i].mesh, flats[i].model, frame, hole ? &*hole : nullptr);
  }

  // See-through solids farthest first, so nearer ones blend over them.
  const glm::vec3 eye = view.eye;
  for (auto& list : frame.see_through) {
    std::stable_sort(list.begin(), list.end(), [&](const Instance& a, const Instance& b) {
      return glm::length(glm::vec3(a.model[3]) - eye) > glm::length(glm::vec3(b.model[3]) - eye);
    });
  }
  for (const engine::ParticleEffect* effect :
       world.find_objects_of_type<engine::ParticleEffect>()) {
    add_effect(*effect, view.right, view.up, frame);
  }
  std::stable_sort(labels_.begin(), labels_.end(),
                   [](const LabelSpot& a, const LabelSpot& b) { return a.screen.z > b.screen.z; });
}

// A unit with an animation: a figure is posed once every unit of the frame is
// known (whether it pops depends on them all); a plain body is drawn at once.
void FrameBuilder::add_animated(const engine::MeshRenderer& mesh, const engine::Animator& animator,
                                const glm::mat4& placement, const Projector& view,
                                std::vector<Fighter>& fighters, Frame& frame) {
  // A fallen unit shows no number.
  const bool numbered = animator.current_state() != "die";
  if (const auto* figure = mesh.object().get_component<engine::Figure>()) {
    fighters.push_back({&mesh, figure, &animator, placement});
    // The badge floats over the head, under the health bar, so the figure
    // and its gear show whole.
    const glm::mat4 over_head =
        glm::translate(glm::mat4(1.0f), mesh.offset + glm::vec3(0.0f, mesh.size.y * 0.6f, 0.0f)) *
        glm::scale(glm::mat4(1.0f), mesh.size * 0.55f);
    if (numbered) add_label(mesh, placement * over_head, view);
    return;
  }
  add_unit(mesh, placement, frame);
  if (numbered) {
    const glm::mat4 body =
        glm::translate(glm::mat4(1.0f), mesh.offset) * glm::scale(glm::mat4(1.0f), mesh.size);
    const glm::vec3 feet = mesh.offset - glm::vec3(0.0f, mesh.size.y * 0.5f, 0.0f);
    add_label(mesh, placement * body_pose_of(animator, feet).transform * body, view);
  }
}

void FrameBuilder::add_fighters(const std::vector<Fighter>& fighters, double now, Frame& frame) {
  int newly_shown = 0;
  for (const Fighter& f : fighters) {
    if (!shown_lately(memory_, f.mesh->object().id(), builds_)) ++newly_shown;
  }
  // A unit that comes into view while others stand (a merge, a purchase)
  // pops; a whole line-up appearing at once is a scene starting.
  const bool pops = saw_units_ && newly_shown <= 2;
  for (const Fighter& f : fighters) {
    add_fighter(*f.mesh, *f.figure, *f.animator, f.placement, now, pops, frame);
  }
  saw_units_ = !fighters.empty();
  forget_unseen(memory_, builds_);
}

// A unit's level: a round badge in a darker shade of its colour with a
// white rim and the number in white, over the middle of its body.
void FrameBuilder::add_badges(Frame& frame) {
  for (const LabelSpot& spot : labels_) {
    const glm::vec2 c(spot.screen);
    const float r = spot.radius;
    frame.overlay.add_ellipse(
        {c.x - r - 2.0f, c.y - r - 2.0f, 2.0f * (r + 2.0f), 2.0f * (r + 2.0f)},
        Color8{255, 255, 255, 235});
    frame.overlay.add_ellipse(
        {c.x - r, c.y - r, 2.0f * r, 2.0f * r},
        to_color8({spot.color.x * 0.45f, spot.color.y * 0.45f, spot.color.z * 0.45f, 1.0f}));
    const int size = std::max(9, static_cast<int>(r * 1.35f));
    text_.draw(frame.overlay, *spot.text, c.x, c.y, size, Color8{255, 255, 255, 255});
  }
}

namespace {

bool overlaps(glm::vec2 centre, glm::vec2 half, const engine::Rect& r) {
  return centre.x + half.x > r.x && centre.x - half.x < r.x + r.width && centre.y + half.y > r.y &&
         centre.y - half.y < r.y + r.height;
}

// The screen elements that floating texts keep off, as drawn this frame.
std::vector<engine::Rect> keep_clear_rects(const engine::World& world) {
  std::vector<engine::Rect> rects;
  for (const engine::KeepClear* mark : world.find_objects_of_type<engine::KeepClear>()) {
    const engine::Canvas* canvas = engine::canvas_of(mark->object());
    if (canvas == nullptr || !canvas->enabled) continue;
    if (const auto rect = engine::screen_rect(mark->object())) rects.push_back(*rect);
  }
  return rects;
}

}  // namespace

glm::vec2 kept_clear(glm::vec2 centre, glm::vec2 half, glm::vec2 screen,
                     const std::vector<engine::Rect>& clear) {
  // A text bigger than the picture is centred on it.
  const glm::vec2 lo = glm::min(half, screen * 0.5f);
  const glm::vec2 hi = glm::max(screen - half, screen * 0.5f);
  auto on_picture = [&](glm::vec2 p) { return glm::clamp(p, lo, hi); };
  auto free_at = [&](glm::vec2 p) {
    return std::none_of(clear.begin(), clear.end(),
                        [&](const engine::Rect& r) { return overlaps(p, half, r); });
  };
  glm::vec2 at = on_picture(centre);
  // Each move clears one rectangle; a few cover neighbours side by side.
  for (std::size_t moves = 0; moves <= clear.size(); ++moves) {
    const auto hit = std::find_if(clear.begin(), clear.end(),
                                  [&](const engine::Rect& r) { return overlaps(at, half, r); });
    if (hit == clear.end()) return at;
    const engine::Rect& r = *hit;
    const glm::vec2 below(at.x, r.y + r.height + half.y);
    const glm::vec2 ways[] = {
        below, {at.x, r.y - half.y}, {r.x - half.x, at.y}, {r.x + r.width + half.x, at.y}};
    std::optional<glm::vec2> best;
    for (const glm::vec2 way : ways) {
      if (on_picture(way) != way || !free_at(way)) continue;
      if (!best || glm::distance(way, at) < glm::distance(*best, at)) best = way;
    }
    at = best ? *best : on_picture(below);
  }
  return at;
}

// The floating texts ("5$" over a hit unit), farthest first, each kept whole
// on the picture and off the title and the purse.
void FrameBuilder::add_world_texts(const engine::World& world, const engine::Camera& camera,
                                   Frame& frame) {
  struct Label {
    glm::vec3 screen;
    const std::string* text;
    int size;
    Color8 color;
  };
  text_rects_.clear();
  std::vector<Label> labels;
  for (const engine::TextMesh* text : world.find_objects_of_type<engine::TextMesh>()) {
    if (text->text.empty() || text->color.w <= 0.003f) continue;
    const glm::vec3 at = text->object().position() +
                         glm::vec3(text->anchored_position.x, 1.6f + text->anchored_position.y, 0);
    const glm::vec3 s = camera.world_to_screen_point(at);
    if (s.z > camera.near_plane) {
      labels.push_back(
          {s, &text->text, std::max(8, static_cast<int>(26 * text->size)), to_color8(text->color)});
    }
  }
  std::sort(labels.begin(), labels.end(),
            [](const Label& a, const Label& b) { return a.screen.z > b.screen.z; });
  const std::vector<engine::Rect> clear = keep_clear_rects(world);
  for (const auto& l : labels) {
    // The outline reaches past the letters, and glyphs a little past their advance.
    constexpr float rim = 3.0f;
    const glm::vec2 half = text_.measure(*l.text, l.size) * 0.5f + rim;
    const glm::vec2 at = kept_clear(glm::vec2(l.screen), half, frame.screen, clear);
    text_.draw(frame.overlay, *l.text, at.x, at.y, l.size, l.color, Align::Centre, true);
    text_rects_.push_back({at.x - half.x, at.y - half.y, 2.0f * half.x, 2.0f * half.y});
  }
}

void FrameBuilder::build(const engine::World& world, Frame& frame, float pixels_per_point) {
  // Another world, its frames counted from the start again, has objects of
  // the same ids: what was remembered of the last one's is of no use.
  if (world.frame_count() < builds_) {
    memory_.clear();
    coins_.clear();
    saw_units_ = false;
  }
  // Counted in the world's frames, so a screenshot's extra build in a frame
  // changes nothing.
  builds_ = world.frame_count();
  frame.clear();
  labels_.clear();
  frame.screen = world.screen_size();
  text_.begin_frame(pixels_per_point);
  if (const engine::Camera* camera = world.main_camera()) {
    add_world(world, *camera, frame);
    ui_.paint_world(world, *camera, frame.overlay);
    add_badges(frame);
    add_world_texts(world, *camera, frame);
  }
  ui_.paint_screen(world, text_, frame.overlay);
  add_coin_flights(world, frame);
}

// Coins fly from each new paid hit's text up to the purse in the corner.
void FrameBuilder::add_coin_flights(const engine::World& world, Frame& frame) {
  const engine::Camera* camera = world.main_camera();
  const double now = world.time();
  bool flying = false;
  for (const engine::TextMesh* text : world.find_objects_of_type<engine::TextMesh>()) {
    if (text->role != engine::TextRole::PaidHit || text->text.empty() || camera == nullptr)
      continue;
    CoinFlight& flight = coins_[text->object().id()];
    if (flight.build == 0 || flight.build + 1 < builds_) {
      const glm::vec3 at = text->object().position() + glm::vec3(0.0f, 1.6f, 0.0f);
      flight.from = glm::vec2(camera->world_to_screen_point(at));
      flight.since = now;
    }
    flight.build = std::max<std::uint64_t>(builds_, 1);
    flying = flying || now - flight.since < coin_flight_seconds;
  }
  forget_unseen(coins_, builds_);
  if (!flying) return;
  // The purse: the topmost one shown.
  std::optional<glm::vec2> purse;
  for (const engine::UiImage* image : world.find_objects_of_type<engine::UiImage>()) {
    if (image->role != engine::ImageRole::Purse || !image->enabled) continue;
    if (const auto rect = engine::screen_rect(image->object())) {
      if (!purse || rect->center().y < purse->y) purse = rect->center();
    }
  }
  if (!purse) return;
  const float scale = engine::ui_scale(world);
  for (const auto& [object, flight] : coins_) {
    const float t = static_cast<float>(now - flight.since) / coin_flight_seconds;
    if (t < 0.0f || t >= 1.0f || flight.build != builds_) continue;
    for (int k = 0; k < 3; ++k) {
      const float u = std::clamp((t - 0.12f * static_cast<float>(k)) / 0.76f, 0.0f, 1.0f);
      if (u <= 0.0f || u >= 1.0f) continue;
      const float e = u * u;  // slow away, fast into the purse
      glm::vec2 p = glm::mix(flight.from, *purse, e);
      p.y -= std::sin(pi * u) * 60.0f * scale;  // an arc up and over
      p.x += (static_cast<float>(k) - 1.0f) * 10.0f * scale * (1.0f - u);
      const float r = (9.0f - 3.0f * u) * scale;
      frame.overlay.add_ellipse({p.x - r, p.y - r, 2.0f * r, 2.0f * r}, Color8{176, 120, 20, 255});
      frame.overlay.add_ellipse({p.x - r * 0.78f, p.y - r * 0.86f, 1.56f * r, 1.56f * r},
                                Color8{250, 205, 70, 255});
    }
  }
}

}  // namespace render
