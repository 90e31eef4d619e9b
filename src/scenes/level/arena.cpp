/*
 * Picks the look of a level's land, then dresses the scene with it. arena_theme_for_level turns
 * the level number into a name, colours and a pattern. build_arena recolours the ground, lays
 * strips of land round it, adds the sky and picks a prop builder by the theme's name. The builders
 * place shapes through Props and draw places and sizes from one shared Scatter, so adding or
 * removing a draw shifts the props that come after it. The ground and the camera are looked up by
 * name and must exist by then, or their part is skipped.
 */
#include "scenes/level/arena.h"

#include <algorithm>
#include <cstdint>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/mesh.h"

namespace game {

namespace {

using engine::Shape;

// The themes in the order the levels meet them.
enum class Theme { Meadow, Desert, Snow, Courtyard, Count };

// A fixed sequence for the props' places: the same arena every time, and
// the world's own random generator, which the battles draw from, untouched.
class Scatter {
 public:
  // Seed 0 would leave the state at 0 without the + 1, and the shifts and xors of next() can never
  // leave 0.
  explicit Scatter(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  // An xorshift step on the state, then its remainder as a fraction: 0 up to 0.99999 in steps of
  // 0.00001, so 1 is never returned.
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ % 100000u) / 100000.0f;
  }
  float between(float lo, float hi) { return lo + (hi - lo) * next(); }

 private:
  std::uint32_t state_;
};

glm::vec4 rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
// Scales the colour and leaves alpha alone: wood's red of 0.50 with k = 1.1 becomes 0.55.
glm::vec4 varied(glm::vec4 c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }

// Puts the props, each part an object of its own under one root, on the
// scenery layer and without colliders.
class Props {
 public:
  Props(engine::World& world, int layer) : world_(world), layer_(layer) {
    root_ = &world.create_object("arena");
    root_->layer = layer;
  }

  // Takes the centre of the shape, not its foot, and a yaw in degrees about the upright axis.
  // Shadows are turned off for each part.
  void part(Shape shape, glm::vec3 centre, glm::vec3 size, glm::vec4 color, float yaw = 0.0f) {
    auto& object = world_.create_object("scenery", root_);
    object.layer = layer_;
    object.set_position(centre);
    if (yaw != 0.0f) object.set_euler_angles({0.0f, yaw, 0.0f});
    auto* mesh = object.add_component<engine::MeshRenderer>();
    mesh->shape = shape;
    mesh->size = size;
    mesh->color = color;
    mesh->casts_shadow = false;
  }
  // A part standing on the ground at `feet`.
  void stand(Shape shape, glm::vec3 feet, glm::vec3 size, glm::vec4 color, float yaw = 0.0f) {
    // Lifts the centre by half the height: a pole 3.2 high with its feet at y = 0 is centred at
    // 1.6.
    part(shape, feet + glm::vec3(0.0f, size.y * 0.5f, 0.0f), size, color, yaw);
  }

 private:
  engine::World& world_;
  int layer_;
  engine::SceneObject* root_ = nullptr;
};

// The field's edges, with a margin the props keep off.
struct Field {
  // Left and right lie along x, near and far along z, with near the smaller z.
  float left, right, near, far;
};

// A place on the land round the field: mostly beyond its far edge, where the
// camera sees most land, the rest along its sides.
glm::vec3 place_outside(Scatter& s, const Field& f) {
  // About 65 in 100 places fall beyond the far edge, 1.5 to 18 units past it. Such a place uses
  // three draws and one at the sides four, so the choice made here also changes what later props
  // draw.
  if (s.next() < 0.65f) {
    // A braced list is evaluated left to right, so x takes its draw before z; plain function
    // arguments would not promise that.
    return {s.between(f.left - 12.0f, f.right + 12.0f), 0.0f,
            s.between(f.far + 1.5f, f.far + 18.0f)};
  }
  const float side = s.next() < 0.5f ? -1.0f : 1.0f;
  // Sides start 1.6 units off the field's edge, and z runs from 4 before the near edge to 1 past
  // the far one.
  const float x = side > 0.0f ? s.between(f.right + 1.6f, f.right + 12.0f)
                              : s.between(f.left - 12.0f, f.left - 1.6f);
  return {x, 0.0f, s.between(f.near - 4.0f, f.far + 1.0f)};
}

const glm::vec4 wood = rgb(0.50f, 0.34f, 0.20f);
const glm::vec4 team_blue = rgb(0.20f, 0.42f, 0.90f);
const glm::vec4 team_red = rgb(0.86f, 0.22f, 0.20f);

void fence(Props& p, float z, float x0, float x1, glm::vec4 color) {
  // The 0.01 lets the last post stand in spite of rounding in the repeated sum: from -4 to 4 there
  // are posts at -4, -2.4, -0.8, 0.8, 2.4 and 4. If the length is no multiple of 1.6, the last
  // post stands short of x1.
  for (float x = x0; x <= x1 + 0.01f; x += 1.6f) {
    p.stand(Shape::Cylinder, {x, 0.0f, z}, {0.16f, 1.0f, 0.16f}, color);
  }
  const float mid = 0.5f * (x0 + x1);
  for (const float y : {0.45f, 0.8f}) {
    // Each rail is one box over the whole length, centred between the ends, so it reaches x1
    // wherever the last post falls.
    p.part(Shape::Box, {mid, y, z}, {x1 - x0, 0.1f, 0.08f}, varied(color, 1.1f));
  }
}

void banner(Props& p, glm::vec3 feet, glm::vec4 cloth) {
  p.stand(Shape::Cylinder, feet, {0.12f, 3.2f, 0.12f}, rgb(0.35f, 0.30f, 0.26f));
  // The cloth spans x from 0.05 to 0.85 beside the pole, whose radius is 0.06, so the two just
  // touch. It hangs from 3.1 down to 2.0.
  p.part(Shape::Box, feet + glm::vec3(0.45f, 2.55f, 0.0f), {0.8f, 1.1f, 0.06f}, cloth);
  p.part(Shape::Sphere, feet + glm::vec3(0.0f, 3.25f, 0.0f), glm::vec3(0.22f),
         rgb(0.9f, 0.75f, 0.3f));
}

// Stacked by height: the wall ends at 1.0, where the roof starts and rises to 2.6. The pole starts
// at 2.4, inside the peak, so no gap shows. A change to one height needs the others moved with it.
void tent(Props& p, glm::vec3 feet, glm::vec4 cloth, glm::vec4 trim) {
  p.stand(Shape::Cylinder, feet, {2.4f, 1.0f, 2.4f}, trim);
  p.stand(Shape::Cone, feet + glm::vec3(0.0f, 1.0f, 0.0f), {2.8f, 1.6f, 2.8f}, cloth);
  p.stand(Shape::Cylinder, feet + glm::vec3(0.0f, 2.4f, 0.0f), {0.08f, 0.8f, 0.08f}, wood);
}

void rock(Props& p, Scatter& s, glm::vec3 feet, glm::vec4 stone) {
  const float k = s.between(0.6f, 1.4f);
  // The centre is lower than half the height, so the stone sits partly in the ground: with k = 1
  // it reaches from -0.2 to 0.5.
  p.part(Shape::Sphere, feet + glm::vec3(0.0f, 0.15f * k, 0.0f),
         glm::vec3(s.between(0.8f, 1.4f), 0.7f, s.between(0.7f, 1.2f)) * k,
         varied(stone, s.between(0.85f, 1.1f)), s.between(0.0f, 180.0f));
}

void meadow(Props& p, Scatter& s, const Field& f) {
  fence(p, f.far + 0.9f, f.left, f.right, wood);
  for (int i = 0; i < 16; ++i) {
    const glm::vec3 at = place_outside(s, f);
    const float k = s.between(0.8f, 1.3f);
    p.stand(Shape::Cylinder, at, glm::vec3(0.35f, 1.5f, 0.35f) * k, wood);
    // The crown overlaps the trunk: with k = 1 the trunk ends at 1.5 and the crown reaches from
    // 1.35 to 3.25. Both scale by the same k, which keeps them joined.
    p.part(Shape::Sphere, at + glm::vec3(0.0f, 2.3f * k, 0.0f), glm::vec3(2.0f, 1.9f, 2.0f) * k,
           varied(rgb(0.22f, 0.48f, 0.18f), s.between(0.8f, 1.15f)));
  }
  for (int i = 0; i < 10; ++i) {
    const glm::vec3 at = place_outside(s, f);
    p.part(Shape::Sphere, at + glm::vec3(0.0f, 0.25f, 0.0f), {1.1f, 0.8f, 1.0f},
           varied(rgb(0.27f, 0.52f, 0.2f), s.between(0.85f, 1.1f)));
  }
  for (int i = 0; i < 8; ++i) rock(p, s, place_outside(s, f), rgb(0.55f, 0.55f, 0.52f));
  tent(p, {f.left - 3.5f, 0.0f, f.far + 3.5f}, rgb(0.92f, 0.90f, 0.84f), team_red);
  tent(p, {f.right + 4.0f, 0.0f, f.far + 6.0f}, team_red, rgb(0.92f, 0.90f, 0.84f));
  banner(p, {f.left - 0.8f, 0.0f, f.far + 0.6f}, team_red);
  banner(p, {f.right + 0.8f, 0.0f, f.far + 0.6f}, team_red);
  for (int i = 0; i < 6; ++i) {
    // Hills centred on ground level, so only their upper halves show. They stand at fixed places,
    // x from -40 to 40 in steps of 16, and do not follow the field's size.
    p.part(Shape::Sphere, {-40.0f + 16.0f * static_cast<float>(i), 0.0f, s.between(44.0f, 54.0f)},
           {s.between(22.0f, 30.0f), s.between(8.0f, 13.0f), 18.0f},
           varied(rgb(0.30f, 0.50f, 0.24f), s.between(0.8f, 1.0f)));
  }
}

void desert(Props& p, Scatter& s, const Field& f) {
  const glm::vec4 sandstone = rgb(0.78f, 0.52f, 0.34f);
  for (int i = 0; i < 9; ++i) {
    const glm::vec3 at = place_outside(s, f);
    const float k = s.between(0.8f, 1.2f);
    p.stand(Shape::Cylinder, at, glm::vec3(0.28f, 3.2f, 0.28f) * k, rgb(0.55f, 0.40f, 0.25f));
    for (int leaf = 0; leaf < 3; ++leaf) {
      // Three flat, long ellipsoids cross at the trunk's top, turned 0, 60 and 120 degrees; each
      // reaches out both ways, so they look like six leaves.
      p.part(Shape::Sphere, at + glm::vec3(0.0f, 3.2f * k, 0.0f), glm::vec3(2.6f, 0.35f, 0.7f) * k,
             rgb(0.25f, 0.52f, 0.2f), 60.0f * static_cast<float>(leaf));
    }
  }
  for (int i = 0; i < 9; ++i) {
    const glm::vec3 at = place_outside(s, f);
    const glm::vec4 green = varied(rgb(0.30f, 0.55f, 0.30f), s.between(0.85f, 1.1f));
    p.stand(Shape::Capsule, at, {0.45f, 1.8f, 0.45f}, green);
    // The arms keep fixed offsets, as the body has no size factor: this one starts at x = 0.21,
    // inside the body's radius of 0.225, and so stays attached.
    p.part(Shape::Capsule, at + glm::vec3(0.35f, 1.1f, 0.0f), {0.28f, 0.8f, 0.28f}, green);
    p.part(Shape::Capsule, at + glm::vec3(-0.32f, 0.8f, 0.0f), {0.25f, 0.6f, 0.25f}, green);
  }
  for (int i = 0; i < 12; ++i) rock(p, s, place_outside(s, f), sandstone);
  tent(p, {f.left - 3.5f, 0.0f, f.far + 3.5f}, rgb(0.93f, 0.84f, 0.64f), team_red);
  tent(p, {f.right + 4.0f, 0.0f, f.far + 5.0f}, team_red, rgb(0.93f, 0.84f, 0.64f));
  tent(p, {f.right + 9.0f, 0.0f, f.far + 9.0f}, rgb(0.93f, 0.84f, 0.64f), team_red);
  banner(p, {f.left - 0.8f, 0.0f, f.far + 0.6f}, team_red);
  banner(p, {f.right + 0.8f, 0.0f, f.far + 0.6f}, team_red);
  for (int i = 0; i < 5; ++i) {
    p.stand(Shape::Cylinder,
            {-36.0f + 18.0f * static_cast<float>(i), 0.0f, s.between(40.0f, 52.0f)},
            {s.between(8.0f, 14.0f), s.between(4.0f, 8.0f), 9.0f},
            varied(sandstone, s.between(0.85f, 1.05f)));
    // Dunes use the spacing of the rocks above, shifted by half of it (-27 against -36), and stand
    // nearer on the whole, so they fill the gaps between them.
    p.part(Shape::Sphere, {-27.0f + 18.0f * static_cast<float>(i), 0.0f, s.between(36.0f, 44.0f)},
           {s.between(20.0f, 26.0f), 6.0f, 14.0f}, rgb(0.90f, 0.74f, 0.50f));
  }
}

void snow(Props& p, Scatter& s, const Field& f) {
  const glm::vec4 white = rgb(0.94f, 0.96f, 0.99f);
  fence(p, f.far + 0.9f, f.left, f.right, rgb(0.42f, 0.30f, 0.22f));
  for (int i = 0; i < 18; ++i) {
    const glm::vec3 at = place_outside(s, f);
    const float k = s.between(0.8f, 1.4f);
    const glm::vec4 needles = varied(rgb(0.14f, 0.34f, 0.22f), s.between(0.85f, 1.1f));
    p.stand(Shape::Cylinder, at, glm::vec3(0.3f, 0.8f, 0.3f) * k, wood);
    // The tiers overlap so that no trunk shows between them: with k = 1 they cover 0.6 to 2.4, 1.6
    // to 3.1 and, for the white tip, 2.6 to 3.4.
    p.stand(Shape::Cone, at + glm::vec3(0.0f, 0.6f * k, 0.0f), glm::vec3(2.2f, 1.8f, 2.2f) * k,
            needles);
    p.stand(Shape::Cone, at + glm::vec3(0.0f, 1.6f * k, 0.0f), glm::vec3(1.6f, 1.5f, 1.6f) * k,
            needles);
    p.stand(Shape::Cone, at + glm::vec3(0.0f, 2.6f * k, 0.0f), glm::vec3(0.8f, 0.8f, 0.8f) * k,
            white);
  }
  for (int i = 0; i < 10; ++i) {
    const glm::vec3 at = place_outside(s, f);
    // Centred on the ground, so a drift rises only 0.45, half its height.
    p.part(Shape::Sphere, at, {s.between(2.0f, 3.5f), 0.9f, s.between(1.4f, 2.4f)}, white,
           s.between(0.0f, 180.0f));
  }
  for (int i = 0; i < 6; ++i) rock(p, s, place_outside(s, f), rgb(0.52f, 0.55f, 0.60f));
  tent(p, {f.left - 3.5f, 0.0f, f.far + 3.5f}, rgb(0.55f, 0.40f, 0.28f), team_red);
  banner(p, {f.left - 0.8f, 0.0f, f.far + 0.6f}, team_red);
  banner(p, {f.right + 0.8f, 0.0f, f.far + 0.6f}, team_red);
  for (int i = 0; i < 6; ++i) {
    const glm::vec3 at{-45.0f + 18.0f * static_cast<float>(i), 0.0f, s.between(46.0f, 58.0f)};
    const float h = s.between(14.0f, 22.0f);
    p.stand(Shape::Cone, at, {h * 1.6f, h, h * 1.6f}, rgb(0.50f, 0.55f, 0.64f));
    // The cap continues the mountain's own slope: 0.55 + 0.45 brings both peaks to h, and 0.72 is
    // 1.6 * 0.45, the cone's width at that height. With h = 20 the cap starts at 11 and is 14.4
    // wide.
    p.stand(Shape::Cone, at + glm::vec3(0.0f, h * 0.55f, 0.0f),
            glm::vec3(h * 0.72f, h * 0.45f, h * 0.72f), white);
  }
}

void courtyard(Props& p, Scatter& s, const Field& f) {
  const glm::vec4 stone = rgb(0.62f, 0.60f, 0.57f);
  // The walls are placed from the right edge alone and mirrored about x = 0, so this layout counts
  // on a field centred there.
  const float wall_z = f.far + 4.0f;
  const float wall_x = f.right + 4.5f;
  // The far wall with its battlements and the side walls running back.
  p.stand(Shape::Box, {0.0f, 0.0f, wall_z}, {2.0f * wall_x + 2.0f, 4.0f, 1.4f}, stone);
  // Blocks 0.8 wide every 1.6 leave gaps as wide as themselves. They stand at y = 4, the top of
  // the wall; the 0.01 absorbs rounding at the far end.
  for (float x = -wall_x; x <= wall_x + 0.01f; x += 1.6f) {
    p.stand(Shape::Box, {x, 4.0f, wall_z - 0.2f}, {0.8f, 0.7f, 1.0f}, varied(stone, 0.95f));
  }
  for (const float side : {-1.0f, 1.0f}) {
    // The wall runs from near - 6 to the far wall: with near at -5 and wall_z at 9 it goes from
    // -11 to 9, so its centre is -1 and its length 20.
    p.stand(Shape::Box, {side * wall_x, 0.0f, 0.5f * (f.near - 6.0f + wall_z)},
            {1.4f, 4.0f, wall_z - f.near + 6.0f}, varied(stone, 0.92f));
    for (float z = f.near - 5.0f; z <= wall_z; z += 1.6f) {
      p.stand(Shape::Box, {side * (wall_x - 0.2f), 4.0f, z}, {1.0f, 0.7f, 0.8f},
              varied(stone, 0.95f));
    }
    // A tower on each far corner, wider than the walls and 7 high against their 4, covers the
    // place where they meet.
    const glm::vec3 tower{side * wall_x, 0.0f, wall_z};
    p.stand(Shape::Cylinder, tower, {3.4f, 7.0f, 3.4f}, varied(stone, 0.9f));
    p.stand(Shape::Cone, tower + glm::vec3(0.0f, 7.0f, 0.0f), {4.0f, 3.4f, 4.0f}, team_red);
  }
  // Banners down the far wall, the gate between them.
  for (int i = -2; i <= 2; ++i) {
    // The far wall's front face is at wall_z - 0.7, so these thin boxes stand slightly out of it
    // instead of vanishing inside.
    const glm::vec3 at{static_cast<float>(i) * 3.2f, 1.9f, wall_z - 0.75f};
    if (i == 0) {
      p.part(Shape::Box, {0.0f, 1.5f, wall_z - 0.72f}, {2.6f, 3.0f, 0.1f},
             rgb(0.36f, 0.25f, 0.16f));
      continue;
    }
    // The remainder of -1 is -1, not 1, but the test against 0 still treats both sides alike: red
    // at -2 and 2, gold at -1 and 1.
    p.part(Shape::Box, at, {1.1f, 2.4f, 0.08f}, i % 2 == 0 ? team_red : rgb(0.92f, 0.75f, 0.25f));
  }
  for (int i = 0; i < 10; ++i) {
    // Barrels and crates keep to the strip between the field and the far wall, from 0.8 to 2.8
    // past the far edge.
    glm::vec3 at{s.between(f.left - 2.5f, f.right + 2.5f), 0.0f,
                 s.between(f.far + 0.8f, wall_z - 1.2f)};
    if (i % 2 == 0) {
      p.stand(Shape::Cylinder, at, {0.8f, 1.0f, 0.8f}, varied(wood, s.between(0.85f, 1.1f)));
    } else {
      // A single draw sets all three sides, so the crate is a cube.
      p.stand(Shape::Box, at, glm::vec3(s.between(0.7f, 1.0f)),
              varied(rgb(0.60f, 0.45f, 0.28f), s.between(0.85f, 1.1f)), s.between(0.0f, 90.0f));
    }
  }
  for (int i = 0; i < 8; ++i) {
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    // Keeps the barrels between the field's side and the wall, 1.5 to 3.3 units out, alternating
    // left and right.
    const glm::vec3 at{side * s.between(f.right + 1.5f, wall_x - 1.2f), 0.0f,
                       s.between(f.near - 3.0f, f.far)};
    p.stand(Shape::Cylinder, at, {0.8f, 1.0f, 0.8f}, varied(wood, s.between(0.85f, 1.1f)));
  }
  // The keep and the towers of the town beyond the wall.
  p.stand(Shape::Box, {0.0f, 0.0f, wall_z + 16.0f}, {14.0f, 12.0f, 8.0f}, varied(stone, 0.9f));
  for (int i = 0; i < 6; ++i) {
    const glm::vec3 at{-30.0f + 12.0f * static_cast<float>(i), 0.0f,
                       wall_z + s.between(10.0f, 22.0f)};
    const float h = s.between(6.0f, 11.0f);
    p.stand(Shape::Cylinder, at, {3.0f, h, 3.0f}, varied(stone, s.between(0.8f, 0.95f)));
    // The roof starts at the tower's own drawn height h, so it sits on top whatever that height
    // is.
    p.stand(Shape::Cone, at + glm::vec3(0.0f, h, 0.0f), {3.6f, 3.0f, 3.6f},
            i % 2 == 0 ? team_red : rgb(0.30f, 0.36f, 0.55f));
  }
}

}  // namespace

ArenaTheme arena_theme_for_level(int stored_level, glm::vec4 board_ground) {
  const int count = static_cast<int>(Theme::Count);
  // Whole division groups the levels and the remainder below wraps them: level 7 gives 1, desert;
  // level 20 gives 4, which wraps to 0, meadow again. Negative levels count as 0.
  const int round = std::max(stored_level, 0) / levels_per_arena;
  ArenaTheme theme;
  switch (static_cast<Theme>(round % count)) {
    case Theme::Meadow:
      // The values follow the order of ArenaTheme's fields. The name is more than a label:
      // build_arena compares it to choose the props and seeds their places from it.
      theme = {"meadow",
               board_ground,
               rgb(0.40f, 0.58f, 0.27f),
               engine::GroundPattern::Grass,
               {0.45f, 0.68f, 0.90f},
               {0.78f, 0.89f, 0.96f}};
      break;
    case Theme::Desert:
      theme = {"desert",
               rgb(0.86f, 0.71f, 0.47f),
               rgb(0.90f, 0.76f, 0.52f),
               engine::GroundPattern::Sand,
               {0.40f, 0.62f, 0.88f},
               {0.96f, 0.88f, 0.72f}};
      break;
    case Theme::Snow:
      theme = {"snow",
               rgb(0.86f, 0.90f, 0.95f),
               rgb(0.92f, 0.94f, 0.98f),
               engine::GroundPattern::Snow,
               {0.56f, 0.68f, 0.82f},
               {0.87f, 0.91f, 0.96f}};
      break;
    case Theme::Courtyard:
    // The remainder is always below Count, so that label is never reached and only completes the
    // list of cases.
    case Theme::Count:
      theme = {"courtyard",
               rgb(0.63f, 0.59f, 0.53f),
               rgb(0.55f, 0.52f, 0.47f),
               engine::GroundPattern::Cobbles,
               {0.42f, 0.58f, 0.82f},
               {0.80f, 0.85f, 0.92f}};
      break;
  }
  return theme;
}

// Adds objects and components without looking for earlier ones, so it is meant to run once per
// loaded scene, after the ground and the camera are made.
void build_arena(engine::World& world, const BoardSpec& board, const ArenaTheme& theme) {
  if (engine::SceneObject* ground = world.find_object("ground")) {
    if (auto* mesh = ground->get_component<engine::MeshRenderer>()) mesh->color = theme.field;
    auto* detail = ground->add_component<engine::GroundDetail>();
    detail->pattern = theme.pattern;
    detail->mown = theme.pattern == engine::GroundPattern::Grass;
  }
  // The land to the horizon round the field, drawn first of the ground's
  // layers and never under the field, which would only paint it twice.
  const glm::vec3 c = board.ground_position;
  // The ground's size is two-dimensional: its y is the depth along the world's z.
  const glm::vec2 half = board.ground_size * 0.5f;
  const Field field{c.x - half.x, c.x + half.x, c.z - half.y, c.z + half.y};
  constexpr float reach = 200.0f;
  // Each strip holds left, near, right and far in x, y, z and w. The first two take the full
  // width, corners included; the side ones stop at the field's near and far edges, so no two
  // strips overlap.
  const glm::vec4 strips[] = {
      {field.left - reach, field.far, field.right + reach, field.far + reach},
      {field.left - reach, field.near - reach, field.right + reach, field.near},
      {field.left - reach, field.near, field.left, field.far},
      {field.right, field.near, field.right + reach, field.far},
  };
  for (const glm::vec4& strip : strips) {
    auto& land = world.create_object("arena_land");
    land.layer = board.scenery_layer;
    // The centre is the mean of opposite edges: a strip from x = 5 to 205 is centred at 105 and is
    // 200 wide. The land lies 0.02 below the field's height.
    land.set_position({0.5f * (strip.x + strip.z), c.y - 0.02f, 0.5f * (strip.y + strip.w)});
    auto* plane = land.add_component<engine::MeshRenderer>();
    plane->shape = Shape::Plane;
    plane->size = {strip.z - strip.x, 0.0f, strip.w - strip.y};
    plane->color = theme.terrain;
    land.add_component<engine::GroundDetail>()->pattern = theme.pattern;
  }

  if (engine::SceneObject* eye = world.find_object("Main Camera")) {
    auto* sky = eye->add_component<engine::Sky>();
    sky->top = theme.sky_top;
    sky->horizon = theme.sky_bottom;
  }

  Props props(world, board.scenery_layer);
  // The seed comes from the name alone, so a theme looks the same on each of its levels. Meadow
  // and desert are equally long, and the first letter separates them: 5971 and 5962.
  Scatter scatter(static_cast<std::uint32_t>(theme.name.size() * 977u + theme.name[0]));
  if (theme.name == "meadow") {
    meadow(props, scatter, field);
  } else if (theme.name == "desert") {
    desert(props, scatter, field);
  } else if (theme.name == "snow") {
    snow(props, scatter, field);
  } else if (theme.name == "courtyard") {
    courtyard(props, scatter, field);
  } else {
    // An unknown name costs only the props; the field, land and sky are already dressed by now.
    engine::log("arena: no props for the theme \"" + theme.name + "\"");
  }
}

}  // namespace game
