/*
 * Builds a humanoid figure from scaled unit meshes and poses it by joint angles. pose_for turns a
 * state name and a time into a Pose, Pose::mixed blends two of them, and add_figure walks the
 * joints from the feet through hips and torso to the hands. At each joint Parts turns a piece into
 * an instance in the frame's solids or details. Positions and sizes are fractions of the figure's
 * height, so one set of numbers serves figures of different heights. The frame's camera has to be
 * set before add_figure runs if small parts are to get their coarse meshes.
 */
#include "render/frame/figures.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/log.h"
#include "render/frame/angles.h"

namespace render {

namespace {

const glm::vec4 player_cloth{0.16f, 0.38f, 0.92f, 1.0f};
const glm::vec4 enemy_cloth{0.88f, 0.16f, 0.13f, 1.0f};
const glm::vec4 skin{0.96f, 0.76f, 0.6f, 1.0f};
const glm::vec4 leather{0.47f, 0.3f, 0.17f, 1.0f};
const glm::vec4 wood{0.6f, 0.4f, 0.22f, 1.0f};
const glm::vec4 steel{0.74f, 0.77f, 0.82f, 1.0f};
const glm::vec4 dark_steel{0.42f, 0.45f, 0.5f, 1.0f};
const glm::vec4 gold{0.95f, 0.76f, 0.25f, 1.0f};
const glm::vec4 pupil{0.08f, 0.08f, 0.12f, 1.0f};
const glm::vec4 feather{0.96f, 0.96f, 0.92f, 1.0f};

// Starts and ends with zero speed: 0 gives 0, 0.25 gives about 0.16, 1 gives 1. It doesn't clamp,
// so t must already lie in 0..1; 2 would give -4.
float ease(float t) { return t * t * (3.0f - 2.0f * t); }

// The turn is applied on the right of m, so it happens in the joint's own frame. A positive angle
// takes +y towards +z: a body leans forwards, while a limb hanging along -y swings backwards.
glm::mat4 rotate_x(const glm::mat4& m, float degrees) {
  return glm::rotate(m, glm::radians(degrees), glm::vec3(1, 0, 0));
}
glm::mat4 rotate_y(const glm::mat4& m, float degrees) {
  return glm::rotate(m, glm::radians(degrees), glm::vec3(0, 1, 0));
}
glm::mat4 rotate_z(const glm::mat4& m, float degrees) {
  return glm::rotate(m, glm::radians(degrees), glm::vec3(0, 0, 1));
}

// A round part narrower than this many points on the picture is drawn with
// its coarse mesh: six sides instead of eight move its outline by under a
// pixel.
constexpr float coarse_pixels = 24.0f;

// Puts parts into the frame relative to a joint, sizes in the figure's heights.
class Parts {
 public:
  Parts(Frame& frame, float height, const FigureLook& look)
      : frame_(frame), h_(height), look_(look) {
    // Pixels a unit at depth w spans on the picture is this over w (the
    // projection's vertical row keeps its length through the view's turn).
    if (frame.has_camera) {
      const glm::mat4& vp = frame.view_projection;
      // Indices are [column][row], so these three entries are the row that yields clip y. Clip y
      // runs from -1 to 1 over the picture's height, hence the half. With a row length of 2 and a
      // height of 960 this is 960, so one unit at depth 10 spans 96 pixels.
      pixels_ = 0.5f * frame.screen.y * glm::length(glm::vec3(vp[0][1], vp[1][1], vp[2][1]));
    }
  }

  void add(MeshKind kind, const glm::mat4& joint, glm::vec3 centre, glm::vec3 size,
           glm::vec4 color) {
    // The scale is applied to the unit mesh first, then the offset, then the joint, so the offset
    // isn't stretched by the part's size. At height 1.8 a size of 0.1 becomes 0.18 units.
    const glm::mat4 m = glm::scale(glm::translate(joint, centre * h_), size * h_);
    const glm::vec3 grey(0.46f, 0.46f, 0.5f);
    glm::vec3 c = glm::mix(glm::vec3(color), grey, look_.fade);
    // Mixed after the grey, so a full flash is white even on a fully faded figure.
    c = glm::mix(c, glm::vec3(1.0f), look_.flash);
    // Parts under a tenth of the figure's height every way cast no shadow.
    auto& lists =
        glm::max(size.x, glm::max(size.y, size.z)) < 0.1f ? frame_.details : frame_.solids;
    if (small_on_screen(m)) kind = coarse_kind(kind);
    // The mixes above work on authored colours; the result is decoded to linear only here, once.
    // Alpha is set to 1 because both possible lists are opaque.
    lists[static_cast<std::size_t>(kind)].push_back({m, linear_color(glm::vec4(c, 1.0f))});
  }
  [[nodiscard]] glm::mat4 at(const glm::mat4& joint, glm::vec3 p) const {
    return glm::translate(joint, p * h_);
  }

 private:
  // Whether a part's round cross-section (its x and z axes) spans fewer
  // pixels than the coarse meshes show the same. A frame without a camera
  // yet (a portrait, fitted afterwards) keeps every part fine.
  [[nodiscard]] bool small_on_screen(const glm::mat4& m) const {
    // Still zero when the frame had no camera as this Parts was constructed.
    if (pixels_ <= 0.0f) return false;
    // Column 3 of the matrix is the part's centre, so one depth stands for the whole part.
    const float w = (frame_.view_projection * m[3]).w;
    // At or behind the eye a size on the picture has no meaning, so the part keeps its fine mesh.
    if (w <= 1e-4f) return false;
    // The unit mesh is 1 wide, so the lengths of columns 0 and 2 are the part's widths in the
    // world. The larger one decides, which keeps a part fine if either width needs it.
    const float across = glm::max(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[2])));
    // Multiplied out instead of divided by w. With pixels_ at 960 and w at 10 the limit is 0.25
    // units: on a figure 1.8 high the head (0.23 heights, 0.41 units) stays fine and an arm (0.1
    // heights, 0.18 units) goes coarse.
    return across * pixels_ < coarse_pixels * w;
  }

  Frame& frame_;
  float h_;
  // Frame and look are held by reference, so both must outlive this object; add_figure keeps it as
  // a local for that one call.
  const FigureLook& look_;
  float pixels_ = 0.0f;
};

// The names as a set: order and duplicates in the figure's list make no difference, so which piece
// wins is decided by the order of the tests in the add_ functions.
struct Gear {
  explicit Gear(const std::vector<std::string>& names) : names(names.begin(), names.end()) {}
  [[nodiscard]] bool has(const char* name) const { return names.count(name) != 0; }
  std::set<std::string> names;
};

// Names the renderer draws; any other is reported once.
const std::unordered_set<std::string>& known_gear() {
  // Must stay in step with the names tested below. A new piece that is drawn but not listed here
  // would still be logged as left off.
  static const std::unordered_set<std::string> known = {
      "club",     "sword",       "axe",           "long_sword",   "great_sword",    "short_bow",
      "long_bow", "recurve_bow", "great_bow",     "round_shield", "kite_shield",    "tower_shield",
      "cap",      "helmet",      "plumed_helmet", "hood",         "feathered_hood", "leather",
      "mail",     "plate",       "bracers",       "pauldrons",    "greaves",        "cape",
      "quiver",   "crown"};
  return known;
}

void report_unknown(const std::vector<std::string>& gear) {
  static std::set<std::string> reported;
  for (const std::string& name : gear) {
    // insert reports true only the first time a name goes in, and the set lives as long as the
    // program, so a figure added anew each frame doesn't flood the log.
    if (known_gear().count(name) == 0 && reported.insert(name).second) {
      engine::log("figures: no gear named \"" + name + "\"; left off");
    }
  }
}

// The weapon in the right hand, in the hand's frame: the blade or head
// points along +z when the arm hangs down.
void add_weapon(Parts& p, const Gear& gear, const glm::mat4& hand) {
  // Club and axe return early, so they win over a sword carried as well. The quarter turn lays the
  // cylinder's long y axis along the hand's +z, and the centre's y then counts forwards: this
  // handle runs from -0.01 to 0.29.
  if (gear.has("club")) {
    p.add(MeshKind::Cylinder, rotate_x(hand, 90.0f), {0.0f, 0.14f, 0.0f}, {0.05f, 0.3f, 0.05f},
          wood);
    p.add(MeshKind::Capsule, rotate_x(hand, 90.0f), {0.0f, 0.3f, 0.0f}, {0.09f, 0.16f, 0.09f},
          wood);
    return;
  }
  if (gear.has("axe")) {
    // The shaft runs from -0.05 to 0.41 along the hand's +z, so the head at 0.36 sits just short
    // of its end.
    p.add(MeshKind::Cylinder, rotate_x(hand, 90.0f), {0.0f, 0.18f, 0.0f}, {0.04f, 0.46f, 0.04f},
          wood);
    p.add(MeshKind::Box, hand, {0.0f, 0.08f, 0.36f}, {0.03f, 0.18f, 0.12f}, steel);
    p.add(MeshKind::Box, hand, {0.0f, 0.16f, 0.36f}, {0.035f, 0.04f, 0.14f}, dark_steel);
    return;
  }
  float length = 0.0f;
  float width = 0.05f;
  // Later tests overwrite earlier ones, so with several swords the longest is drawn. No sword
  // leaves the length at zero and the hand empty.
  if (gear.has("sword")) length = 0.42f;
  if (gear.has("long_sword")) length = 0.56f;
  if (gear.has("great_sword")) {
    length = 0.8f;
    width = 0.08f;
  }
  if (length <= 0.0f) return;
  p.add(MeshKind::Box, hand, {0.0f, 0.0f, -0.05f}, {0.035f, 0.035f, 0.12f}, leather);
  // The guard grows with the blade's width: 0.2 for the common swords, 0.2 * 0.08 / 0.05 = 0.32
  // for the great sword.
  p.add(MeshKind::Box, hand, {0.0f, 0.0f, 0.03f}, {0.2f * (width / 0.05f), 0.04f, 0.04f},
        gear.has("great_sword") ? gold : dark_steel);
  // The blade's centre lies half its length past 0.05, so its near end stays at the guard whatever
  // the length: a sword runs from 0.05 to 0.47.
  p.add(MeshKind::Box, hand, {0.0f, 0.0f, 0.05f + 0.5f * length}, {width, 0.022f, length}, steel);
}

// A bow in the left hand: limbs along the hand's +z (up while the arm aims
// forward), bending back towards the archer, and its string drawn by `draw`.
void add_bow(Parts& p, const Gear& gear, const glm::mat4& hand, float draw) {
  // Length of one limb measured along its curve, not the distance from grip to tip. As with
  // swords, the last match wins, and no bow leaves it at zero.
  float span = 0.0f;
  glm::vec4 color = wood;
  if (gear.has("short_bow")) span = 0.3f;
  if (gear.has("long_bow")) span = 0.42f;
  if (gear.has("recurve_bow")) {
    span = 0.44f;
    color = glm::vec4(0.35f, 0.22f, 0.14f, 1.0f);
  }
  if (gear.has("great_bow")) {
    span = 0.5f;
    color = glm::vec4(0.3f, 0.2f, 0.14f, 1.0f);
  }
  if (span <= 0.0f) return;
  constexpr int pieces = 3;
  glm::vec3 tips[2];
  for (const float side : {-1.0f, 1.0f}) {
    glm::vec3 at(0.0f);
    for (int i = 0; i < pieces; ++i) {
      // The pieces tilt by 10, 32 and 54 degrees from the hand's z axis, each starting where the
      // one before ended, so the limb curves more towards its tip.
      const float bend = 10.0f + 22.0f * static_cast<float>(i);
      const float len = span / pieces;
      const glm::vec3 dir(0.0f, std::sin(glm::radians(bend)), side * std::cos(glm::radians(bend)));
      const glm::vec3 middle = at + dir * (0.5f * len);
      // Turning by minus the bend lays the box's z axis along dir. For the lower limb it lies
      // along the opposite of dir, which looks the same on a symmetric box. The extra 5% of length
      // overlaps neighbouring pieces so the curve shows no gaps.
      p.add(MeshKind::Box, rotate_x(p.at(hand, middle), side * -bend), {0.0f, 0.0f, 0.0f},
            {0.035f, 0.03f, len * 1.05f}, color);
      at += dir * len;
    }
    tips[side < 0.0f ? 0 : 1] = at;
  }
  // The string, pulled back from the grip towards the archer.
  const glm::vec3 nock(0.0f, 0.08f + 0.22f * draw, 0.0f);
  for (const glm::vec3& tip : tips) {
    const glm::vec3 d = nock - tip;
    const float len = glm::length(d);
    // The angle of this half of the string from +z in the y-z plane; turning by its negative lays
    // the thin box from tip to nock. Its length is recomputed on each call, so both halves keep
    // meeting at the nock.
    const float angle = glm::degrees(std::atan2(d.y, d.z));
    p.add(MeshKind::Box, rotate_x(p.at(hand, (tip + nock) * 0.5f), -angle), {0.0f, 0.0f, 0.0f},
          {0.008f, 0.008f, len}, feather);
  }
  if (gear.has("great_bow") || gear.has("recurve_bow")) {
    p.add(MeshKind::Sphere, hand, {0.0f, 0.0f, 0.0f}, {0.06f, 0.06f, 0.06f}, gold);
  }
}

void add_shield(Parts& p, const Gear& gear, const glm::mat4& forearm, glm::vec4 cloth) {
  // Worn on the outside of the forearm, its face forwards.
  const glm::mat4 face = rotate_x(p.at(forearm, {-0.05f, 0.0f, 0.07f}), -90.0f);
  // At most one shield is drawn, the first match in this chain.
  if (gear.has("round_shield")) {
    p.add(MeshKind::Cylinder, rotate_x(face, 90.0f), {0.0f, 0.0f, 0.0f}, {0.34f, 0.04f, 0.34f},
          wood);
    p.add(MeshKind::Cylinder, rotate_x(face, 90.0f), {0.0f, 0.022f, 0.0f}, {0.28f, 0.02f, 0.28f},
          cloth);
    p.add(MeshKind::Sphere, face, {0.0f, 0.0f, 0.035f}, {0.08f, 0.08f, 0.05f}, steel);
  } else if (gear.has("kite_shield")) {
    // Each layer's front lies ahead of the one beneath, at 0.02, 0.032 and 0.039, so the faces
    // never share a plane and flicker. Keep that order when changing a thickness or an offset.
    p.add(MeshKind::Box, face, {0.0f, 0.0f, 0.0f}, {0.3f, 0.4f, 0.04f}, steel);
    p.add(MeshKind::Box, face, {0.0f, 0.0f, 0.022f}, {0.25f, 0.35f, 0.02f}, cloth);
    p.add(MeshKind::Box, face, {0.0f, 0.02f, 0.034f}, {0.05f, 0.24f, 0.01f}, gold);
  } else if (gear.has("tower_shield")) {
    p.add(MeshKind::Box, face, {0.0f, 0.0f, 0.0f}, {0.36f, 0.54f, 0.05f}, dark_steel);
    p.add(MeshKind::Box, face, {0.0f, 0.0f, 0.027f}, {0.3f, 0.48f, 0.02f}, cloth);
    p.add(MeshKind::Box, face, {0.0f, 0.06f, 0.04f}, {0.22f, 0.05f, 0.01f}, gold);
    p.add(MeshKind::Box, face, {0.0f, 0.06f, 0.04f}, {0.05f, 0.3f, 0.01f}, gold);
  }
}

void add_head(Parts& p, const Gear& gear, const glm::mat4& neck, glm::vec4 cloth) {
  p.add(MeshKind::Sphere, neck, {0.0f, 0.1f, 0.0f}, {0.23f, 0.23f, 0.23f}, skin);
  for (const float side : {-1.0f, 1.0f}) {
    // The head's surface is about 0.105 forwards at this spot and the eye's front is at 0.118, so
    // the eyes stand out of the sphere instead of sinking into it.
    p.add(MeshKind::Box, neck, {side * 0.045f, 0.11f, 0.108f}, {0.032f, 0.042f, 0.02f}, pupil);
  }
  // One head covering at most: a hood hides a helmet, and a helmet hides a cap. The crown is
  // tested separately and goes over whichever is worn.
  if (gear.has("hood") || gear.has("feathered_hood")) {
    // Open at the front: the face shows.
    p.add(MeshKind::Sphere, neck, {0.0f, 0.125f, -0.035f}, {0.26f, 0.25f, 0.26f}, cloth);
    p.add(MeshKind::Cone, rotate_x(p.at(neck, {0.0f, 0.17f, -0.14f}), -60.0f), {0.0f, 0.0f, 0.0f},
          {0.1f, 0.14f, 0.1f}, cloth);
    if (gear.has("feathered_hood")) {
      p.add(MeshKind::Box, rotate_z(p.at(neck, {0.12f, 0.22f, -0.02f}), -25.0f), {0.0f, 0.0f, 0.0f},
            {0.025f, 0.16f, 0.05f}, feather);
    }
  } else if (gear.has("helmet") || gear.has("plumed_helmet")) {
    p.add(MeshKind::Sphere, neck, {0.0f, 0.15f, -0.005f}, {0.255f, 0.19f, 0.255f}, steel);
    p.add(MeshKind::Box, neck, {0.0f, 0.09f, 0.12f}, {0.03f, 0.08f, 0.02f}, steel);
    p.add(MeshKind::Cylinder, neck, {0.0f, 0.075f, 0.0f}, {0.26f, 0.03f, 0.26f}, dark_steel);
    if (gear.has("plumed_helmet")) {
      p.add(MeshKind::Box, neck, {0.0f, 0.28f, -0.04f}, {0.04f, 0.1f, 0.2f}, cloth);
    }
  } else if (gear.has("cap")) {
    p.add(MeshKind::Sphere, neck, {0.0f, 0.16f, -0.01f}, {0.245f, 0.14f, 0.245f}, leather);
  }
  if (gear.has("crown")) {
    for (int i = 0; i < 5; ++i) {
      // Five points 72 degrees apart, the first at the front. Their radius of 0.07 keeps their
      // centres inside the band, whose radius is 0.085.
      const float a = two_pi * static_cast<float>(i) / 5.0f;
      p.add(MeshKind::Cone, neck, {0.07f * std::sin(a), 0.27f, 0.07f * std::cos(a)},
            {0.04f, 0.07f, 0.04f}, gold);
    }
    p.add(MeshKind::Cylinder, neck, {0.0f, 0.24f, 0.0f}, {0.17f, 0.03f, 0.17f}, gold);
  }
}

}  // namespace

glm::vec4 team_color(engine::Figure::Side side) {
  // Any side other than Player gets the enemy colour.
  return side == engine::Figure::Side::Player ? player_cloth : enemy_cloth;
}

// Blends field by field: t = 0 gives this pose, t = 1 the other, and t isn't clamped. A field
// added to Pose must be added here too, or it drops to its default in every blend. Angles mix as
// plain numbers without wrapping, so an arm from -165 to -10 passes through -87.5, in front of the
// body.
Pose Pose::mixed(const Pose& o, float t) const {
  auto m = [t](float a, float b) { return a + (b - a) * t; };
  Pose r;
  r.lift = m(lift, o.lift);
  r.lean = m(lean, o.lean);
  r.fall = m(fall, o.fall);
  r.squash = m(squash, o.squash);
  r.bend = m(bend, o.bend);
  r.twist = m(twist, o.twist);
  for (int i = 0; i < 2; ++i) {
    r.leg[i] = m(leg[i], o.leg[i]);
    r.arm[i] = m(arm[i], o.arm[i]);
    r.spread[i] = m(spread[i], o.spread[i]);
  }
  r.draw = m(draw, o.draw);
  r.cape = m(cape, o.cape);
  return r;
}

// Works in fractions of the clip: time and both events are divided by its length, so they must
// share its unit. A length of zero or less counts as 1. Time past the end holds the last moment,
// so looping is up to the caller. An unknown state name keeps the resting arms set first.
Pose pose_for(engine::Figure::Build build, const std::string& state, float time, float length,
              float hit_event, float shot_event, float since_hit) {
  const float len = length > 0.0f ? length : 1.0f;
  const float phase = std::clamp(time / len, 0.0f, 1.0f);
  const bool archer = build == engine::Figure::Build::Archer;
  Pose p;
  // Archers hold their bow half raised; melee units their weapon low.
  p.arm[0] = archer ? -20.0f : -10.0f;
  p.arm[1] = archer ? -5.0f : -25.0f;
  p.spread[0] = 8.0f;
  p.spread[1] = 8.0f;
  if (state == "idle") {
    // One whole sine per clip, so the pose at the end equals the one at the start and the loop has
    // no jump.
    const float breath = std::sin(two_pi * phase);
    p.squash = 0.012f * breath;
    p.arm[0] += 3.0f * breath;
    p.arm[1] -= 3.0f * breath;
  } else if (state == "run") {
    const float s = std::sin(two_pi * phase);
    p.leg[0] = 38.0f * s;
    p.leg[1] = -38.0f * s;
    // Each arm swings against the leg on its own side. These lines assign rather than add, so
    // archers run with the same arm swing as melee units.
    p.arm[0] = -32.0f * s - 10.0f;
    p.arm[1] = 32.0f * s - 25.0f;
    p.lean = 10.0f;
    // Highest when the legs pass each other and lowest at full stride, which makes two bounces per
    // clip.
    p.lift = 0.05f * std::abs(std::cos(two_pi * phase));
    p.cape = 35.0f;
  } else if (state == "hit" && !archer) {
    // Winds up overhead, swings down to land on the hit event, recovers.
    const float hit = std::clamp(hit_event / len, 0.1f, 1.0f);
    const float wind_start = std::max(0.0f, hit - 0.5f);
    const float strike_start = hit - 0.08f;
    float arm = -25.0f;
    float twist = 0.0f;
    if (phase >= wind_start && phase < strike_start) {
      // Each stage starts from the values the last one ended on: the arm goes -25, -170, -40, -25
      // and the twist 0, -15, 10, 0. Change an end value and the next stage's start must change
      // with it, or the limb jumps.
      const float t = ease((phase - wind_start) / std::max(strike_start - wind_start, 1e-3f));
      arm = -25.0f - 145.0f * t;
      twist = -15.0f * t;
    } else if (phase >= strike_start && phase < hit) {
      // Not eased, so the arm is still at full speed when the blow lands.
      const float t = (phase - strike_start) / 0.08f;
      arm = -170.0f + 130.0f * t;
      twist = -15.0f + 25.0f * t;
      p.bend = 12.0f * t;
    } else if (phase >= hit) {
      // With the hit at the very end of the clip, 1 - hit is zero; the floor of 1e-3 avoids
      // dividing by it.
      const float t = ease(std::clamp((phase - hit) / std::max(1.0f - hit, 1e-3f), 0.0f, 1.0f));
      arm = -40.0f + 15.0f * t;
      twist = 10.0f * (1.0f - t);
      p.bend = 12.0f * (1.0f - t);
    }
    p.arm[1] = arm;
    p.twist = twist;
    p.arm[0] = -40.0f;
    p.leg[0] = -14.0f;
    p.leg[1] = 10.0f;
  } else if (state == "hit") {
    // Raises the bow, draws until the shot and looses on it.
    const float shot = std::clamp(shot_event / len, 0.1f, 1.0f);
    const float start = std::max(0.0f, shot - 0.35f);
    p.arm[0] = -88.0f;
    p.spread[0] = -6.0f;
    p.arm[1] = -80.0f;
    p.spread[1] = -20.0f;
    if (phase < start) {
      p.draw = 0.0f;
    } else if (phase < shot) {
      p.draw = ease((phase - start) / std::max(shot - start, 1e-3f));
    } else {
      const float after = (phase - shot) / std::max(1.0f - shot, 1e-3f);
      p.draw = 0.0f;
      // The string arm swings out and returns within the first half of the time left. With the
      // shot at 0.6 it reaches -35 at 0.7 and is back at -80 by 0.8, where min holds it.
      p.arm[1] = -80.0f + 45.0f * std::sin(pi * std::min(after * 2.0f, 1.0f));
      p.spread[1] = -20.0f + 40.0f * std::sin(pi * std::min(after * 2.0f, 1.0f));
    }
    p.twist = 10.0f;
  } else if (state == "die") {
    const float f = ease(phase);
    // The phase stops at 1, so a fallen unit stays down however long the state lasts.
    p.fall = f;
    p.arm[0] = p.arm[1] = -60.0f * f;
    p.spread[0] = p.spread[1] = 50.0f * f;
    p.leg[0] = -20.0f * f;
  } else if (state == "win") {
    // The absolute value gives two hops per clip, each starting and ending on the ground.
    const float hop = std::abs(std::sin(two_pi * phase));
    p.lift = 0.18f * hop;
    p.arm[0] = p.arm[1] = -165.0f;
    p.spread[0] = p.spread[1] = 20.0f + 10.0f * hop;
    p.squash = 0.03f * hop;
    p.leg[0] = p.leg[1] = 10.0f * hop;
  }
  // A flinch when hit: the body jerks back for a moment.
  if (since_hit >= 0.0f && since_hit < 0.3f && state != "die") {
    // Half a sine over 0.3, zero at both ends, so the flinch comes and goes without a jump. It is
    // subtracted from the state's own pose: at its peak a runner's lean of 10 becomes -4. A
    // negative since_hit means no flinch.
    const float k = std::sin(pi * since_hit / 0.3f);
    p.lean -= 14.0f * k;
    p.squash -= 0.04f * k;
  }
  return p;
}

// Each joint's matrix is built from its parent's, so a turn carries everything further out. Legs
// hang from the hips, while head and arms hang from the torso; bending or twisting the torso
// therefore leaves the feet where they are.
void add_figure(Frame& frame, const engine::Figure& figure, const glm::mat4& feet, const Pose& pose,
                const FigureLook& look) {
  report_unknown(figure.gear);
  const Gear gear(figure.gear);
  const glm::vec4 cloth = team_color(figure.side);
  const float h = look.height;
  Parts p(frame, h, look);
  const bool plate = gear.has("plate");
  // Plate also turns greaves, pauldrons and a melee unit's bracers to bright steel.
  const glm::vec4 armour = plate ? steel : dark_steel;

  // The body: about the feet, falling back and leaning; breathing in its height.
  glm::mat4 root = glm::translate(feet, glm::vec3(0.0f, pose.lift * h, 0.0f));
  // Applied after the lift, so the body tips about the raised feet. A full fall turns it 88
  // degrees backwards.
  root = rotate_x(root, pose.lean - 88.0f * pose.fall);
  // Widths shrink by half the stretch in height, which nearly keeps the volume: a squash of 0.03
  // gives 1.03 * 0.985 * 0.985, about 0.999.
  root = glm::scale(
      root, glm::vec3(1.0f - 0.5f * pose.squash, 1.0f + pose.squash, 1.0f - 0.5f * pose.squash));
  // The soles lie 0.455 below this joint, so with straight legs they end 0.005 above the feet's
  // origin. Leg lengths and this height must change together.
  const glm::mat4 hips = p.at(root, {0.0f, 0.46f, 0.0f});

  // Legs and boots.
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    const glm::mat4 leg = rotate_x(p.at(hips, {side * 0.085f, 0.0f, 0.0f}), pose.leg[i]);
    p.add(MeshKind::Capsule, leg, {0.0f, -0.2f, 0.0f}, {0.13f, 0.46f, 0.13f},
          cloth * glm::vec4(0.7f, 0.7f, 0.7f, 1.0f));
    p.add(MeshKind::Box, leg, {0.0f, -0.42f, 0.035f}, {0.13f, 0.07f, 0.2f}, leather);
    if (gear.has("greaves")) {
      p.add(MeshKind::Cylinder, leg, {0.0f, -0.3f, 0.0f}, {0.15f, 0.16f, 0.15f}, armour);
    }
  }

  // The torso over the hips, with its tunic, belt and armour.
  glm::mat4 torso = rotate_x(hips, pose.bend);
  // Applied after the bend, so the torso twists about its own tilted axis.
  torso = rotate_y(torso, pose.twist);
  p.add(MeshKind::Box, torso, {0.0f, 0.16f, 0.0f}, {0.34f, 0.34f, 0.21f}, cloth);
  p.add(MeshKind::Box, torso, {0.0f, 0.02f, 0.0f}, {0.36f, 0.05f, 0.23f}, leather);
  if (gear.has("leather")) {
    p.add(MeshKind::Box, torso, {0.0f, 0.2f, 0.0f}, {0.355f, 0.24f, 0.225f}, leather);
  }
  if (gear.has("mail")) {
    p.add(MeshKind::Box, torso, {0.0f, 0.19f, 0.0f}, {0.36f, 0.27f, 0.225f}, dark_steel);
  }
  if (plate) {
    // Larger than the tunic, leather and mail boxes in each direction, so plate covers them when
    // worn together.
    p.add(MeshKind::Box, torso, {0.0f, 0.2f, 0.0f}, {0.37f, 0.29f, 0.235f}, steel);
    p.add(MeshKind::Box, torso, {0.0f, 0.2f, 0.115f}, {0.05f, 0.22f, 0.02f}, gold);
  }
  if (gear.has("cape")) {
    const glm::mat4 cape = rotate_x(p.at(torso, {0.0f, 0.31f, -0.12f}), -pose.cape);
    p.add(MeshKind::Box, cape, {0.0f, -0.22f, -0.01f}, {0.34f, 0.46f, 0.025f}, cloth);
  }
  if (gear.has("quiver")) {
    // Over the right shoulder blade, clear of the middle of the back.
    const glm::mat4 quiver = rotate_z(p.at(torso, {0.12f, 0.2f, -0.14f}), 22.0f);
    p.add(MeshKind::Cylinder, quiver, {0.0f, 0.0f, 0.0f}, {0.09f, 0.3f, 0.09f}, leather);
    for (const float dx : {-0.02f, 0.02f}) {
      p.add(MeshKind::Box, quiver, {dx, 0.18f, 0.0f}, {0.02f, 0.07f, 0.035f}, feather);
    }
  }

  // Head, then the arms from the shoulders, hands and what they hold.
  add_head(p, gear, p.at(torso, {0.0f, 0.32f, 0.0f}), cloth);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    glm::mat4 arm = p.at(torso, {side * 0.225f, 0.29f, 0.0f});
    // Spread turns the arm about the torso's z axis after the swing has placed it. An arm pointing
    // straight ahead lies along that axis, so there the spread only rolls the arm and whatever it
    // holds.
    arm = rotate_z(arm, side * pose.spread[i]);
    arm = rotate_x(arm, pose.arm[i]);
    p.add(MeshKind::Capsule, arm, {0.0f, -0.15f, 0.0f}, {0.1f, 0.34f, 0.1f}, cloth);
    if (gear.has("pauldrons")) {
      p.add(MeshKind::Sphere, arm, {side * 0.01f, 0.0f, 0.0f}, {0.16f, 0.11f, 0.16f}, armour);
    }
    if (gear.has("bracers")) {
      p.add(MeshKind::Cylinder, arm, {0.0f, -0.24f, 0.0f}, {0.115f, 0.09f, 0.115f},
            figure.build == engine::Figure::Build::Archer ? leather : armour);
    }
    const glm::mat4 hand = p.at(arm, {0.0f, -0.32f, 0.0f});
    // Under the 0.1 limit in Parts::add, so hands cast no shadow.
    p.add(MeshKind::Box, hand, {0.0f, 0.0f, 0.0f}, {0.085f, 0.085f, 0.085f}, skin);
    // The build decides what the hands hold: an archer's sword or shield and a melee unit's bow
    // are not drawn even when listed in the gear.
    if (i == 1 && figure.build == engine::Figure::Build::Melee) add_weapon(p, gear, hand);
    if (i == 0 && figure.build == engine::Figure::Build::Melee) {
      add_shield(p, gear, p.at(arm, {0.0f, -0.22f, 0.0f}), cloth);
    }
    if (i == 0 && figure.build == engine::Figure::Build::Archer) add_bow(p, gear, hand, pose.draw);
  }
}

}  // namespace render
