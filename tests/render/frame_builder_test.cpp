#include "render/frame/frame_builder.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "battle_run.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/figure.h"
#include "platform/mesh.h"
#include "platform/scenery.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/frame/frame.h"
#include "render/frame/viewport.h"
#include "support/battle_world.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

constexpr const char* font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Every solid is closed (each edge shared by two faces, so no hole at a
// pole or a seam) and its faces turn outwards, which the GPU's culling and
// lighting rely on.
TEST(Meshes, AreClosedAndFaceOutwards) {
  for (std::size_t k = 0; k < render::mesh_kind_count; ++k) {
    const auto kind = static_cast<render::MeshKind>(k);
    if (kind == render::MeshKind::Plane) continue;
    SCOPED_TRACE(k);
    const std::vector<render::MeshVertex> mesh = render::build_mesh(kind);
    ASSERT_FALSE(mesh.empty());
    ASSERT_EQ(mesh.size() % 3, 0u);
    auto key = [](glm::vec3 p) {
      return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f),
                             std::lround(p.z * 1e4f));
    };
    std::map<std::pair<decltype(key({})), decltype(key({}))>, int> edges;
    for (std::size_t i = 0; i < mesh.size(); i += 3) {
      const glm::vec3 a = mesh[i].position;
      const glm::vec3 b = mesh[i + 1].position;
      const glm::vec3 c = mesh[i + 2].position;
      const glm::vec3 cross = glm::cross(b - a, c - a);
      if (glm::length(cross) < 1e-7f) continue;  // a sliver at a pole
      const glm::vec3 centre = (a + b + c) / 3.0f;
      EXPECT_GT(glm::dot(cross, centre), 0.0f) << "a face turned inwards";
      EXPECT_GT(glm::dot(mesh[i].normal, centre), 0.0f) << "a normal pointing in";
      for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        if (key(p) == key(q)) continue;
        // The neighbour runs the edge the other way.
        edges[{key(p), key(q)}] += 1;
        edges[{key(q), key(p)}] -= 1;
      }
    }
    for (const auto& [edge, balance] : edges) EXPECT_EQ(balance, 0) << "an open edge";
  }
}

TEST(Viewport, ThePictureIsCentredAndThePointerFollowsItInEveryWindow) {
  const glm::vec2 picture(540.0f, 960.0f);
  struct Case {
    glm::ivec2 window;
    glm::ivec2 drawable;
    render::Viewport expected;  // from the bottom left
  };
  const Case cases[] = {
      {{540, 960}, {540, 960}, {0, 0, 540, 960}},
      {{1200, 700}, {1200, 700}, {403, 0, 393, 700}},  // bars left and right
      {{540, 1200}, {540, 1200}, {0, 120, 540, 960}},  // bars above and below
      {{360, 640}, {360, 640}, {0, 0, 360, 640}},      // smaller than the picture
      {{540, 960}, {1080, 1920}, {0, 0, 1080, 1920}},  // a high-density screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.x) + "x" + std::to_string(c.window.y));
    const render::Viewport v = render::letterbox(c.drawable, picture);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
    // The picture's corners and middle, seen in window coordinates, map back.
    const float scale =
        v.scale(picture) * static_cast<float>(c.window.x) / static_cast<float>(c.drawable.x);
    const glm::vec2 origin(static_cast<float>(v.x),
                           static_cast<float>(c.drawable.y - v.y - v.height));
    const glm::vec2 window_origin =
        origin * static_cast<float>(c.window.x) / static_cast<float>(c.drawable.x);
    for (const glm::vec2 p : {glm::vec2(0, 0), glm::vec2(270, 480), glm::vec2(540, 960)}) {
      const glm::vec2 mapped =
          render::picture_point(window_origin + p * scale, c.window, c.drawable, picture);
      EXPECT_NEAR(mapped.x, p.x, 2.0f);
      EXPECT_NEAR(mapped.y, p.y, 2.0f);
    }
  }
  // The first window on a 1366 x 768 screen with a top bar: the largest
  // picture that fits, never taller than the usable height.
  EXPECT_EQ(render::fit_size({1366, 740}, picture), glm::ivec2(416, 740));
  EXPECT_EQ(render::fit_size({1920, 1050}, picture), glm::ivec2(590, 1050));
}

TEST(Text, DecodesUtf8AndMarksBrokenBytes) {
  EXPECT_EQ(render::decode_utf8("A\xE2\x82\xAC"), (std::vector<std::uint32_t>{'A', 0x20AC}));
  EXPECT_EQ(render::decode_utf8("\xE2\x82"), (std::vector<std::uint32_t>{0xFFFD, 0xFFFD}));
  EXPECT_EQ(render::decode_utf8("\x80z"), (std::vector<std::uint32_t>{0xFFFD, 'z'}));
}

class FrameBuilderTest : public ::testing::Test {
 protected:
  // The camera over the board, as the level scene has it.
  static void add_eye(engine::World& world) {
    auto& eye = world.create_object("Main Camera");
    eye.set_position({0.0f, 16.0f, -15.0f});
    eye.look_at({0.0f, 0.0f, -4.0f});
    eye.add_component<engine::Camera>();
  }
  // A grass field round the board, in its ground pattern.
  static void add_grass_field(engine::World& world) {
    auto& field = world.create_object("ground");
    auto* grass = field.add_component<engine::MeshRenderer>();
    grass->shape = engine::Shape::Plane;
    grass->size = {20.0f, 0.0f, 30.0f};
    grass->color = {0.3f, 0.6f, 0.3f, 1.0f};
    field.add_component<engine::GroundDetail>()->pattern = engine::GroundPattern::Grass;
  }

  // The board's slab in front of the camera with two of its cells.
  static engine::MeshRenderer* add_board_with_two_cells(engine::World& world) {
    auto& board = world.create_object("board");
    board.set_position({0.0f, 0.02f, -4.0f});
    auto* slab = board.add_component<engine::MeshRenderer>();
    slab->size = {10.3f, 0.04f, 6.3f};
    slab->color = {0.55f, 0.42f, 0.28f, 1.0f};
    slab->tile_color = {0.2f, 0.5f, 0.9f, 1.0f};
    slab->tiles = {{{-2.0f, 0.0f}, {1.8f, 1.8f}}, {{2.0f, 2.0f}, {1.8f, 1.8f}}};
    return slab;
  }

  testing_support::TempDir dir;
  render::FrameBuilder builder{font_path};
  render::Frame frame;
};

// The board's cells are layers on the ground: a rim and a face in the tile
// colour over the board's own, gone with the board when it is switched off.
TEST_F(FrameBuilderTest, BoardTilesLieOnTheBoardAndGoWithIt) {
  engine::World world(testing_support::headless_settings(dir.str()));
  add_eye(world);
  engine::MeshRenderer* slab = add_board_with_two_cells(world);
  builder.build(world, frame);
  const render::Color8 tile = render::to_color8(slab->tile_color);
  int tile_vertices = 0;
  for (const render::WorldVertex& v : frame.ground) {
    EXPECT_NEAR(v.position.y, 0.04f, 1e-4f) << "on the board's top";
    EXPECT_GT(v.normal.y, 0.99f);
    if (v.color.r == tile.r && v.color.g == tile.g && v.color.b == tile.b) ++tile_vertices;
  }
  EXPECT_EQ(tile_vertices, 2 * 6);  // one face each
  for (const auto& list : frame.solids) EXPECT_TRUE(list.empty()) << "a flat slab stands up";

  slab->enabled = false;
  builder.build(world, frame);
  EXPECT_TRUE(frame.ground.empty());
}

// A border round an opaque face lies round it, not under it: the board's
// frame and a tile's rim with their faces cover their rectangle once, with
// no gap; under a see-through face the border stays whole.
TEST_F(FrameBuilderTest, ABorderLiesRoundAnOpaqueFaceAndUnderASeeThroughOne) {
  for (const float alpha : {1.0f, 0.6f}) {
    SCOPED_TRACE(alpha);
    engine::World world(testing_support::headless_settings(dir.str()));
    add_eye(world);
    auto& board = world.create_object("board");
    board.set_position({0.0f, 0.02f, -4.0f});
    auto* slab = board.add_component<engine::MeshRenderer>();
    slab->size = {10.0f, 0.04f, 6.0f};
    slab->color = {0.6f, 0.4f, 0.2f, alpha};
    slab->tile_color = {0.2f, 0.5f, 0.9f, alpha};
    slab->tiles = {{{-2.0f, 0.0f}, {2.0f, 2.0f}}};
    builder.build(world, frame);
    std::map<std::tuple<int, int, int>, float> area;  // by colour
    for (std::size_t i = 0; i + 2 < frame.ground.size(); i += 3) {
      const glm::vec3 a = frame.ground[i].position;
      const glm::vec3 b = frame.ground[i + 1].position;
      const glm::vec3 c = frame.ground[i + 2].position;
      const render::Color8 k = frame.ground[i].color;
      area[{k.r, k.g, k.b}] += 0.5f * glm::length(glm::cross(b - a, c - a));
    }
    auto of = [&](glm::vec4 colour) {
      const render::Color8 k = render::to_color8(colour);
      return area[{k.r, k.g, k.b}];
    };
    auto darker = [](glm::vec4 c, float k) { return glm::vec4(glm::vec3(c) * k, c.w); };
    const float board_face = of(slab->color);
    const float board_frame = of(darker(slab->color, 0.72f));
    const float tile_face = of(slab->tile_color);
    const float tile_rim = of(darker(slab->tile_color, 0.7f));
    ASSERT_GT(board_face, 0.0f);
    ASSERT_GT(tile_face, 0.0f);
    if (alpha == 1.0f) {
      EXPECT_NEAR(board_frame + board_face, 60.0f, 1e-3f);
      EXPECT_NEAR(tile_rim + tile_face, 4.0f, 1e-4f);
    } else {
      EXPECT_NEAR(board_frame, 60.0f, 1e-3f);
      EXPECT_NEAR(tile_rim, 4.0f, 1e-4f);
    }
  }
}

// A field under an opaque board leaves out what the board hides (less a
// margin round its edge, where the raised board may not cover it on the
// picture); under a see-through board it stays whole.
TEST_F(FrameBuilderTest, AFieldLeavesOutWhatAnOpaqueBoardOnItHides) {
  for (const float alpha : {1.0f, 0.6f}) {
    SCOPED_TRACE(alpha);
    engine::World world(testing_support::headless_settings(dir.str()));
    add_eye(world);
    add_grass_field(world);
    auto& board = world.create_object("board");
    board.set_position({1.0f, 0.02f, -4.0f});
    auto* slab = board.add_component<engine::MeshRenderer>();
    slab->size = {10.0f, 0.04f, 6.0f};
    slab->color = {0.6f, 0.4f, 0.2f, alpha};
    builder.build(world, frame);
    float field_area = 0.0f;
    for (std::size_t i = 0; i + 2 < frame.ground.size(); i += 3) {
      const render::WorldVertex& a = frame.ground[i];
      if (a.detail.r == 0) continue;  // the board
      const glm::vec3 b = frame.ground[i + 1].position;
      const glm::vec3 c = frame.ground[i + 2].position;
      field_area += 0.5f * glm::length(glm::cross(b - a.position, c - a.position));
      const glm::vec3 middle = (a.position + b + c) / 3.0f;
      if (alpha == 1.0f) {
        EXPECT_FALSE(std::abs(middle.x - 1.0f) < 4.9f && std::abs(middle.z + 4.0f) < 2.9f)
            << "field under the board at " << middle.x << " " << middle.z;
      }
    }
    const float hidden = alpha == 1.0f ? (10.0f - 0.2f) * (6.0f - 0.2f) : 0.0f;
    EXPECT_NEAR(field_area, 600.0f - hidden, 1e-2f);
  }
}

// The ground is drawn in stretches of one pattern each, in the order its
// layers were built, whole triangles only; a pattern past the last shows the
// last, as the patterned ground always has.
TEST(GroundRuns, SplitTheGroundByPatternInOrder) {
  auto vertices = [](std::initializer_list<std::uint8_t> patterns) {
    std::vector<render::WorldVertex> ground;
    for (const std::uint8_t p : patterns) {
      render::WorldVertex v{};
      v.detail = {p, 255, 0, 0};
      ground.push_back(v);
    }
    return ground;
  };
  struct Case {
    std::vector<render::WorldVertex> ground;
    std::vector<std::tuple<std::size_t, std::size_t, int>> runs;  // first, count, pattern
  };
  const Case cases[] = {
      {vertices({}), {}},
      {vertices({0, 0, 0}), {{0, 3, 0}}},
      {vertices({2, 2, 2, 2, 2, 2, 0, 0, 0, 1, 1, 1, 2, 2, 2}),
       {{0, 6, 2}, {6, 3, 0}, {9, 3, 1}, {12, 3, 2}}},
      {vertices({4, 4, 4, 9, 9, 9, 0, 0, 0}), {{0, 6, 4}, {6, 3, 0}}},
      {vertices({1, 1, 1, 1, 1}), {{0, 3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground.size());
    std::vector<std::tuple<std::size_t, std::size_t, int>> got;
    for (const render::GroundRun& run : render::ground_runs(c.ground))
      got.emplace_back(run.first, run.count, run.pattern);
    EXPECT_EQ(got, c.runs);
  }
}

// A patterned field with a plain board on it and its cells: one draw for
// each stretch of the ground, every vertex of a stretch in its pattern.
TEST_F(FrameBuilderTest, APatternedFieldUnderAPlainBoardIsAFewGroundDraws) {
  engine::World world(testing_support::headless_settings(dir.str()));
  add_eye(world);
  add_grass_field(world);
  add_board_with_two_cells(world);
  builder.build(world, frame);

  const std::vector<render::GroundRun> runs = render::ground_runs(frame.ground);
  ASSERT_EQ(runs.size(), 2u) << "the field's grass, then the plain board and its cells";
  EXPECT_EQ(runs[0].pattern, static_cast<std::uint8_t>(engine::GroundPattern::Grass));
  EXPECT_EQ(runs[1].pattern, 0);
  EXPECT_EQ(runs[1].first, runs[0].count);
  EXPECT_EQ(runs[0].count + runs[1].count, frame.ground.size());
  for (const render::GroundRun& run : runs) {
    for (std::size_t i = run.first; i < run.first + run.count; ++i)
      ASSERT_EQ(frame.ground[i].detail.r, run.pattern) << i;
  }
  EXPECT_EQ(frame.draw_calls(), 1 + 2) << "the sky and the ground's two stretches";
}

// The biggest battle, a full board against a strong line-up, is a few dozen
// draws whatever the number of units: one per mesh kind and pass.
TEST_F(FrameBuilderTest, ABigBattleIsAFewDozenDraws) {
  using testing_support::enemy_monster;
  using testing_support::enemy_warrior;
  std::vector<game::EnemySpec> enemies;
  for (int i = 0; i < 5; ++i) {
    enemies.push_back(enemy_monster(1 + 2 * i, {-4.0f + 2.0f * static_cast<float>(i), 0.0f, 8.0f}));
    enemies.push_back(enemy_warrior(1 + i, {-4.0f + 2.0f * static_cast<float>(i), 0.0f, 11.0f}));
  }
  std::vector<testing_support::SavedCell> cells;
  for (int i = 0; i < 15; ++i)
    cells.push_back({i, i < 8 ? 5 - i / 2 : 0, i < 8 ? 0 : 5 - (i - 8) / 2});
  auto world = testing_support::make_battle_world(dir.str(),
                                                  testing_support::one_level_data(enemies), cells);
  ASSERT_TRUE(game::start_fight(*world));
  int most = 0;
  std::size_t solids = 0;
  for (int step = 0; step < 240; ++step) {
    world->step();
    builder.build(*world, frame);
    most = std::max(most, frame.draw_calls());
    std::size_t count = 0;
    for (const auto& list : frame.solids) count += list.size();
    solids = std::max(solids, count);
  }
  EXPECT_GT(solids, 25u) << "every unit is drawn";
  EXPECT_LE(most, 36);
}

// A floating text is moved, as little as it can be, to lie whole on the
// picture and off the rectangles it keeps clear of.
TEST(KeptClear, FloatingTextsStayOnThePictureAndOffTheTitleAndThePurse) {
  const glm::vec2 picture(540.0f, 960.0f);
  const engine::Rect title{180.0f, 20.0f, 180.0f, 56.0f};
  const engine::Rect purse{366.0f, 20.0f, 160.0f, 56.0f};
  const std::vector<engine::Rect> clear{title, purse};
  const glm::vec2 half(30.0f, 14.0f);
  struct Case {
    const char* what;
    glm::vec2 centre;
    glm::vec2 expected;
  };
  const Case cases[] = {
      {"free: left where it is", {100.0f, 500.0f}, {100.0f, 500.0f}},
      {"past the left edge", {-40.0f, 500.0f}, {30.0f, 500.0f}},
      {"past the right edge and the bottom", {600.0f, 990.0f}, {510.0f, 946.0f}},
      {"above the picture, over the title", {270.0f, -30.0f}, {270.0f, 90.0f}},
      {"on the title's left end: out to its left", {190.0f, 48.0f}, {150.0f, 48.0f}},
      {"between the title and the purse: below them", {363.0f, 48.0f}, {363.0f, 90.0f}},
      {"on the purse at the corner", {530.0f, 30.0f}, {510.0f, 90.0f}},
      {"just under the purse", {450.0f, 90.0f}, {450.0f, 90.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::vec2 at = render::kept_clear(c.centre, half, picture, clear);
    EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
  }
  // A text wider than the picture is centred on it.
  EXPECT_NEAR(render::kept_clear({0.0f, 500.0f}, {400.0f, 14.0f}, picture, {}).x, 270.0f, 1e-3f);
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// In a big battle the coin texts crowd over the enemy's back rows, at the
// top of the picture: on every frame each one is drawn whole on the picture
// and clear of the level title and the purse.
TEST_F(FrameBuilderTest, CoinTextsOfABigBattleStayOnThePictureAndOffTheTitleAndThePurse) {
  using testing_support::enemy_monster;
  using testing_support::enemy_warrior;
  std::vector<game::EnemySpec> enemies;
  for (int i = 0; i < 5; ++i) {
    const float x = -5.0f + 2.5f * static_cast<float>(i);
    enemies.push_back(enemy_monster(6 + i, {x, 0.0f, 9.0f}));
    enemies.push_back(enemy_warrior(4 + i, {x, 0.0f, 12.0f}));
  }
  std::vector<testing_support::SavedCell> cells;
  for (int i = 0; i < 15; ++i) cells.push_back({i, i < 8 ? 7 : 0, i < 8 ? 0 : 6});
  auto world = testing_support::make_battle_world(dir.str(),
                                                  testing_support::one_level_data(enemies), cells);
  ASSERT_TRUE(game::start_fight(*world));
  const engine::SceneObject* title = world->find_object("level_nbr_txt");
  const engine::SceneObject* purse = world->find_object("coin_box");
  ASSERT_TRUE(title && purse);
  int texts = 0;
  int bad = 0;
  const game::BattleOutcome outcome = game::run_battle(*world, 90.0, [&] {
    builder.build(*world, frame);
    const auto title_rect = engine::screen_rect(*title);
    const auto purse_rect = engine::screen_rect(*purse);
    ASSERT_TRUE(title_rect && purse_rect);
    for (const engine::Rect& r : builder.world_text_rects()) {
      ++texts;
      const bool on_picture = r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= frame.screen.x &&
                              r.y + r.height <= frame.screen.y;
      if (!on_picture || overlap(r, *title_rect) || overlap(r, *purse_rect)) ++bad;
    }
  });
  EXPECT_TRUE(outcome.ended);
  EXPECT_GT(texts, 100) << "the battle paid its hits";
  EXPECT_EQ(bad, 0) << "texts cut at the edge or over the title or the purse, of " << texts;
}

// A field the builder watches from frame to frame: a camera over standing
// fighters, coin texts and a purse, with nothing else drawn.
class FrameBuilderMemory : public FrameBuilderTest {
 public:  // for the cases' changes
  std::unique_ptr<engine::World> world = make_world();
  std::unique_ptr<render::FrameBuilder> watching =
      std::make_unique<render::FrameBuilder>(font_path);

  std::unique_ptr<engine::World> make_world() {
    auto made = std::make_unique<engine::World>(testing_support::headless_settings(dir.str()));
    add_camera(*made);
    return made;
  }
  static void add_camera(engine::World& into) {
    auto& eye = into.create_object("Main Camera");
    eye.set_position({0.0f, 12.0f, -12.0f});
    eye.look_at({0.0f, 0.0f, 0.0f});
    eye.add_component<engine::Camera>();
  }
  static engine::SceneObject& fighter(engine::World& into, float x) {
    auto& unit = into.create_object("fighter");
    unit.set_position({x, 0.0f, 0.0f});
    auto* mesh = unit.add_component<engine::MeshRenderer>();
    mesh->shape = engine::Shape::Capsule;
    mesh->size = {0.8f, 1.8f, 0.8f};
    mesh->offset = {0.0f, 0.9f, 0.0f};
    mesh->color = {0.2f, 0.4f, 0.9f, 1.0f};
    unit.add_component<engine::Animator>()->states = {{"idle", 1.2f, true, {}, {}},
                                                      {"hit", 0.6f, false, {}, {}}};
    unit.add_component<engine::Figure>();
    return unit;
  }
  engine::SceneObject& fighter(float x) { return fighter(*world, x); }

  void step_and_build(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      world->step();
      watching->build(*world, frame);
    }
  }
  // Units drawn popping: each pop lays one ring of 28 quads on the ground.
  [[nodiscard]] std::size_t pops() const {
    std::size_t ring = 0;
    for (const render::WorldVertex& v : frame.particles) {
      if (v.color.r == 255 && v.color.g == 242 && v.color.b == 153) ++ring;
    }
    return ring / (28 * 6);
  }
};

// Every instance the world pass draws, as numbers to compare pictures by.
std::vector<float> solids_of(const render::Frame& frame) {
  std::vector<float> numbers;
  for (const auto* lists : {&frame.solids, &frame.details, &frame.see_through}) {
    for (const auto& list : *lists) {
      for (const render::Instance& instance : list) {
        for (int c = 0; c < 4; ++c) {
          for (int r = 0; r < 4; ++r) numbers.push_back(instance.model[c][r]);
        }
        numbers.push_back(instance.color.x);
      }
    }
  }
  return numbers;
}

void expect_same_picture(const std::vector<float>& a, const std::vector<float>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-5f) << "number " << i;
}

// A unit that comes into view while others stand (a merge, a purchase)
// pops for a moment; a whole line-up coming at once is a scene starting.
TEST_F(FrameBuilderMemory, AUnitComingIntoViewWhileOthersStandPops) {
  struct Case {
    const char* what;
    std::function<void(FrameBuilderMemory&, std::vector<engine::SceneObject*>&)> change;
    std::size_t pops;
  };
  const Case cases[] = {
      {"nothing", [](auto&, auto&) {}, 0},
      {"one merged in", [](auto& t, auto&) { t.fighter(3.0f); }, 1},
      {"two bought", [](auto& t, auto&) { t.fighter(3.0f), t.fighter(4.0f); }, 2},
      {"a new line-up of three",
       [](auto& t, auto&) { t.fighter(3.0f), t.fighter(4.0f), t.fighter(5.0f); }, 0},
      {"one hidden for a frame",
       [](auto& t, auto& units) {
         units[0]->set_active(false);
         t.step_and_build();
         units[0]->set_active(true);
         t.world->step();
       },
       1},
      // The new one may well take the old one's place in memory: it is
      // still a unit of its own.
      {"one replaced in the same frame",
       [](auto& t, auto& units) {
         t.world->destroy(units[0]);
         t.world->step();
         units[0] = &t.fighter(-2.0f);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world = make_world();
    watching = std::make_unique<render::FrameBuilder>(font_path);
    std::vector<engine::SceneObject*> units = {&fighter(-2.0f), &fighter(0.0f), &fighter(2.0f)};
    step_and_build();
    EXPECT_EQ(pops(), 0u) << "the scene's first line-up";
    step_and_build(3);
    c.change(*this, units);
    watching->build(*world, frame);
    EXPECT_EQ(pops(), c.pops);
    world->run_seconds(0.4);
    watching->build(*world, frame);
    EXPECT_EQ(pops(), 0u) << "the pop is over";
  }
}

// A change of state blends from the pose drawn last to the new one, which it
// reaches after a moment, drawn then as a builder seeing it anew draws it.
TEST_F(FrameBuilderMemory, AChangeOfStateBlendsFromTheLastPose) {
  engine::SceneObject& unit = fighter(0.0f);
  step_and_build(20);
  const std::vector<float> last = solids_of(frame);
  unit.get_component<engine::Animator>()->play("hit");
  world->step();
  watching->build(*world, frame);
  expect_same_picture(solids_of(frame), last);

  world->run_seconds(0.1);
  watching->build(*world, frame);
  const std::vector<float> blending = solids_of(frame);
  render::FrameBuilder fresh(font_path);
  render::Frame fresh_frame;
  fresh.build(*world, fresh_frame);
  EXPECT_NE(blending, solids_of(fresh_frame)) << "still on the way";
  EXPECT_NE(blending, last);

  world->run_seconds(0.1);
  watching->build(*world, frame);
  fresh.build(*world, fresh_frame);
  expect_same_picture(solids_of(frame), solids_of(fresh_frame));
}

// Coins fly from a paid hit's text to the purse, once, for a moment; a text
// or a picture that only looks the part plays no part.
TEST_F(FrameBuilderMemory, CoinsFlyFromAPaidHitToThePurse) {
  auto& hud = world->create_object("hud");
  hud.add_component<engine::Canvas>();
  auto& purse = world->create_object("purse", &hud);
  purse.add_component<engine::RectTransform>()->place({1.0f, 1.0f}, {40.0f, 40.0f},
                                                      {-40.0f, -40.0f});
  auto* picture = purse.add_component<engine::UiImage>();
  picture->color = {0.1f, 0.1f, 0.1f, 1.0f};
  auto& hit = world->create_object("coin_text");
  hit.set_position({-2.0f, 0.0f, 0.0f});
  auto* text = hit.add_component<engine::TextMesh>();
  text->text = "5$";
  text->color = {1.0f, 1.0f, 1.0f, 0.0f};
  const glm::vec2 from(world->main_camera()->world_to_screen_point({-2.0f, 1.6f, 0.0f}));

  auto coins = [&] {
    std::vector<glm::vec2> faces;
    for (const render::Vertex2D& v : frame.overlay.vertices()) {
      if (v.color.r == 250 && v.color.g == 205 && v.color.b == 70) faces.push_back(v.position);
    }
    return faces;
  };
  auto flight_frames = [&] {
    int shown = 0;
    for (int i = 0; i < 60; ++i) {
      step_and_build();
      if (!coins().empty()) ++shown;
    }
    return shown;
  };
  EXPECT_EQ(flight_frames(), 0) << "a text ending in $ is no paid hit";
  text->role = engine::TextRole::PaidHit;
  EXPECT_EQ(flight_frames(), 0) << "no purse to fly to";

  picture->role = engine::ImageRole::Purse;
  const glm::vec2 to = engine::screen_rect(purse)->center();
  hit.set_active(false);
  step_and_build();
  hit.set_active(true);
  int shown = 0;
  for (int i = 0; i < 60; ++i) {
    step_and_build();
    for (const glm::vec2 p : coins()) {
      EXPECT_GE(p.x, std::min(from.x, to.x) - 20.0f);
      EXPECT_LE(p.x, std::max(from.x, to.x) + 20.0f);
      EXPECT_GE(p.y, std::min(from.y, to.y) - 80.0f) << "over the arc";
      EXPECT_LE(p.y, std::max(from.y, to.y) + 20.0f);
    }
    if (!coins().empty()) ++shown;
  }
  // 0.7 s of flight, none at its very start or end.
  EXPECT_GE(shown, 36);
  EXPECT_LE(shown, 42);
  EXPECT_EQ(flight_frames(), 0) << "a text flies its coins once";
  world->destroy(&hit);
  step_and_build(2);
  EXPECT_EQ(watching->remembered_coin_texts(), 0u);
}

// What the builder remembers is of the units it sees: a scene loaded again
// or another world leaves nothing of the old units behind.
TEST_F(FrameBuilderMemory, NothingOfTheOldUnitsOutlivesThem) {
  world->register_scene("field", 0, [](engine::World& into) {
    add_camera(into);
    auto& hurt = fighter(into, -2.0f);
    fighter(into, 0.0f);
    fighter(into, 2.0f);
    hurt.get_component<engine::Animator>()->play("hit");
  });
  world->load_scene("field");
  step_and_build(10);
  EXPECT_EQ(watching->remembered_units(), 3u);
  world->load_scene("field");
  step_and_build(2);
  EXPECT_EQ(watching->remembered_units(), 3u) << "the new line-up only";
  EXPECT_EQ(pops(), 0u);

  // A second world counts its ids and frames from the start again.
  std::unique_ptr<engine::World> again = make_world();
  fighter(*again, -2.0f);
  again->step();
  watching->build(*again, frame);
  render::FrameBuilder fresh(font_path);
  render::Frame fresh_frame;
  fresh.build(*again, fresh_frame);
  expect_same_picture(solids_of(frame), solids_of(fresh_frame));
  EXPECT_EQ(watching->remembered_units(), 1u);
}

}  // namespace
