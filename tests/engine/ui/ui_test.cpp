/*
 * Drives the UI layer through a headless world: canvases and rectangles are built in code, pointer
 * input is fed in, and layout, hit testing and clicks are checked. Layout uses points with y
 * upwards, while screen rectangles and pointer positions are pixels with y downwards from the top.
 * A tap goes from the fed input through a world step to the topmost element under the pointer,
 * then to the button's bound operation, which here raises a counter.
 */
#include "platform/ui.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

using engine::Canvas;
using engine::Component;
using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;
using engine::UiButton;
using engine::UiImage;
using engine::UiText;
using engine::World;

// A game component with a button operation, as the scene assembly binds them.
class Counter : public Component {
 public:
  Counter() {
    expose("btn_press", [this] { ++presses; });
  }
  int presses = 0;
};

class UiTest : public ::testing::Test {
 protected:
  // Declared before the world because the world's settings are built from its path. Members are
  // destroyed in reverse order, so the directory object outlives the world.
  testing_support::TempDir dir;
  World world{testing_support::headless_settings(dir.str())};

  SceneObject& canvas(const std::string& name, int sort_order = 0) {
    auto& o = world.create_object(name);
    o.add_component<Canvas>()->sort_order = sort_order;
    return o;
  }
  // The anchor also serves as the pivot: size {100, 50} at anchor {1, 1} with position {-20, -30}
  // puts the rectangle's top right corner 20 points left of the parent's and 30 below it.
  SceneObject& rect(const std::string& name, SceneObject& parent, glm::vec2 anchor, glm::vec2 size,
                    glm::vec2 position = {0.0f, 0.0f}) {
    auto& o = world.create_object(name, &parent);
    o.add_component<RectTransform>()->place(anchor, size, position);
    return o;
  }
  // A button bound to the counter's operation, with a drawn background.
  SceneObject& button(const std::string& name, SceneObject& parent, Counter& counter,
                      glm::vec2 anchor, glm::vec2 size, glm::vec2 position = {0.0f, 0.0f}) {
    auto& o = rect(name, parent, anchor, size, position);
    o.add_component<UiImage>();
    o.add_component<UiButton>()->bind(counter, "btn_press");
    return o;
  }
  Counter& counter() {
    auto& o = world.create_object("game");
    return *o.add_component<Counter>();
  }
  void press(glm::vec2 at) {
    world.input().feed_press(at);
    world.step();
  }
  // Moves before releasing, so the release is judged at this point and not where the press
  // happened. Without the move, a drag off the button would look like a click in place.
  void release_at(glm::vec2 at) {
    world.input().feed_move(at);
    world.input().feed_release();
    world.step();
  }
  void tap(glm::vec2 at) {
    press(at);
    release_at(at);
  }
};

void expect_rect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

TEST_F(UiTest, LayoutRectanglesFollowAnchorsOffsetsAndScreenHeight) {
  auto& root = canvas("Canvas");
  rect("centre", root, {0.5f, 0.5f}, {200, 100});
  rect("bottom", root, {0.5f, 0.0f}, {300, 120}, {0, 40});
  rect("top_right", root, {1.0f, 1.0f}, {100, 50}, {-20, -30});
  auto& stretched = world.create_object("stretched", &root);
  stretched.add_component<RectTransform>()->stretch(10.0f);
  // Stretched along the bottom half of a centred parent, 10 points in on each side.
  auto& panel = rect("panel", root, {0.5f, 0.5f}, {200, 100});
  auto& half = world.create_object("half", &panel);
  // The anchors span the lower half of the 200x100 panel, and size_delta is added to that span:
  // 200 - 20 = 180 wide and 50 + 0 = 50 high. The 20 points are shared by both sides, so x is 170
  // + 10 = 180.
  auto* half_rt = half.add_component<RectTransform>();
  half_rt->anchor_min = {0.0f, 0.0f};
  half_rt->anchor_max = {1.0f, 0.5f};
  half_rt->size_delta = {-20.0f, 0.0f};
  // A half-scale parent scales its children about its pivot.
  auto& small = rect("small", root, {0.0f, 0.0f}, {200, 200}, {0, 0});
  small.set_local_scale({0.5f, 0.5f, 1.0f});
  // The parent shrinks towards its lower left corner to 100x100 pixels. The child sits in the
  // parent's top right and is halved with it, giving 50x50 starting at x 50.
  rect("small_child", small, {1.0f, 1.0f}, {100, 100});

  struct Row {
    int width, height;
    const char* name;
    Rect want;
  };
  // Expected values are x, y, width and height in pixels. For "bottom" at 540x960, x is 270 - 150
  // = 120 and y is 960 - 40 - 120 = 800. The scale follows the height, with 960 as the reference:
  // 1920 doubles everything, while 960x960 keeps scale 1 and moves the centre to x 480, so
  // "centre" starts at 480 - 100 = 380.
  const Row rows[] = {
      {540, 960, "centre", {170, 430, 200, 100}},
      {540, 960, "bottom", {120, 800, 300, 120}},
      {540, 960, "top_right", {420, 30, 100, 50}},
      {540, 960, "stretched", {10, 10, 520, 940}},
      {540, 960, "half", {180, 480, 180, 50}},
      {540, 960, "small", {0, 860, 100, 100}},
      {540, 960, "small_child", {50, 860, 50, 50}},
      // Twice the height: every point is two pixels.
      {1080, 1920, "centre", {340, 860, 400, 200}},
      {1080, 1920, "bottom", {240, 1600, 600, 240}},
      {1080, 1920, "top_right", {840, 60, 200, 100}},
      {1080, 1920, "stretched", {20, 20, 1040, 1880}},
      {1080, 1920, "half", {360, 960, 360, 100}},
      // A wider screen at the reference height gets a wider canvas.
      {960, 960, "centre", {380, 430, 200, 100}},
      {960, 960, "top_right", {840, 30, 100, 50}},
  };
  for (const Row& row : rows) {
    // The objects stay the same while the screen changes, so layout has to follow the current size
    // and not the one at creation.
    world.set_screen_size(row.width, row.height);
    auto got = engine::screen_rect(*world.find_object(row.name));
    ASSERT_TRUE(got.has_value()) << row.name;
    expect_rect(*got, row.want,
                std::string(row.name) + " at " + std::to_string(row.width) + "x" +
                    std::to_string(row.height));
  }
  EXPECT_FALSE(engine::screen_rect(world.create_object("outside")).has_value());
}

TEST_F(UiTest, WorldSpaceCanvasGivesWorldCornersAndFillCutsTheImage) {
  auto& bar = world.create_object("health_bar");
  bar.set_position({1.0f, 2.0f, 0.0f});
  auto* c = bar.add_component<Canvas>();
  // At 100 pixels per unit the 100x20 canvas measures 1.0x0.2 world units around {1, 2}, so x runs
  // from 0.5 to 1.5 and y from 1.9 to 2.1. Corner 0 is the lower left one and corner 2 lies
  // opposite.
  c->render_mode = engine::RenderMode::WorldSpace;
  c->size = {100.0f, 20.0f};
  c->pixels_per_unit = 100.0f;
  auto& fill = world.create_object("fill", &bar);
  fill.add_component<RectTransform>()->stretch();
  auto* image = fill.add_component<UiImage>();

  auto corners = engine::world_corners(fill);
  ASSERT_TRUE(corners.has_value());
  EXPECT_NEAR((*corners)[0].x, 0.5f, 1e-5f);
  EXPECT_NEAR((*corners)[0].y, 1.9f, 1e-5f);
  EXPECT_NEAR((*corners)[2].x, 1.5f, 1e-5f);
  EXPECT_NEAR((*corners)[2].y, 2.1f, 1e-5f);
  EXPECT_FALSE(engine::screen_rect(fill).has_value());

  // A quarter of width 100 is 25. Filling from the right keeps the right edge in place, so x
  // becomes 10 + 100 - 25 = 85. Amounts above 1 count as a full image.
  image->fill_amount = 0.25f;
  expect_rect(image->filled({10, 20, 100, 8}), {10, 20, 25, 8}, "from the left");
  image->fill_origin = engine::FillOrigin::Right;
  expect_rect(image->filled({10, 20, 100, 8}), {85, 20, 25, 8}, "from the right");
  image->fill_amount = 3.0f;
  expect_rect(image->filled({10, 20, 100, 8}), {10, 20, 100, 8}, "clamped");
}

TEST_F(UiTest, ButtonClicksOnceOnlyForAPressAndReleaseInsideIt) {
  Counter& game = counter();
  auto& root = canvas("Canvas");
  button("btn", root, game, {0.5f, 0.5f}, {200, 100});  // pixels 170..370 x 430..530
  const glm::vec2 inside{270, 480};
  const glm::vec2 inside_too{200, 450};
  const glm::vec2 outside{270, 700};

  struct Row {
    const char* what;
    glm::vec2 down, up;
    int clicks;
  };
  const Row rows[] = {
      {"inside, inside", inside, inside, 1},
      {"moved within the button", inside, inside_too, 1},
      {"dragged off before release", inside, outside, 0},
      {"started outside", outside, inside, 0},
  };
  for (const Row& row : rows) {
    game.presses = 0;
    press(row.down);
    EXPECT_EQ(game.presses, 0) << row.what << ": nothing on the press";
    world.run_frames(5);  // held a while
    release_at(row.up);
    // These extra frames would expose a click that repeats after the release.
    world.run_frames(5);
    EXPECT_EQ(game.presses, row.clicks) << row.what;
  }
}

TEST_F(UiTest, HiddenOrDisabledButtonsTakeNoPressAndCannotBeLocated) {
  Counter& game = counter();
  auto& root = canvas("Canvas");
  auto& panel = rect("panel", root, {0.5f, 0.5f}, {400, 400});
  auto& btn = button("btn", panel, game, {0.5f, 0.5f}, {200, 100});
  auto* b = btn.get_component<UiButton>();
  const glm::vec2 centre{270, 480};
  ASSERT_TRUE(engine::locate_button(world, "btn").has_value());
  EXPECT_NEAR(engine::locate_button(world, "btn")->x, centre.x, 0.01f);
  EXPECT_NEAR(engine::locate_button(world, "btn")->y, centre.y, 0.01f);

  struct Row {
    const char* what;
    std::function<void(bool)> apply;  // true: put the obstacle in place
  };
  const Row rows[] = {
      {"not interactable", [&](bool on) { b->interactable = !on; }},
      {"parent hidden", [&](bool on) { panel.set_active(!on); }},
      {"button hidden", [&](bool on) { btn.set_active(!on); }},
      {"canvas disabled", [&](bool on) { root.get_component<Canvas>()->enabled = !on; }},
  };
  // With the obstacle in place the button can be neither located nor tapped; once it is removed,
  // the same tap counts. The second half shows that the obstacle caused the miss, and it leaves
  // the scene whole for the next row.
  for (const Row& row : rows) {
    game.presses = 0;
    row.apply(true);
    EXPECT_FALSE(engine::locate_button(world, "btn").has_value()) << row.what;
    tap(centre);
    EXPECT_EQ(game.presses, 0) << row.what;
    row.apply(false);
    tap(centre);
    EXPECT_EQ(game.presses, 1) << row.what << ", then restored";
  }
}

TEST_F(UiTest, ButtonDisabledDuringThePressDoesNotClick) {
  Counter& game = counter();
  auto& root = canvas("Canvas");
  auto& btn = button("btn", root, game, {0.5f, 0.5f}, {200, 100});
  press({270, 480});
  EXPECT_TRUE(btn.get_component<UiButton>()->pressed());
  // The pointer stays inside the button, so it is the button's state at release that prevents the
  // click. The pressed flag must drop all the same, or the button would remain held.
  btn.get_component<UiButton>()->interactable = false;
  release_at({270, 480});
  EXPECT_EQ(game.presses, 0);
  EXPECT_FALSE(btn.get_component<UiButton>()->pressed());
}

TEST_F(UiTest, TopmostElementTakesThePress) {
  auto& game_object = world.create_object("game");
  Counter& below = *game_object.add_component<Counter>();
  // Both counters sit on one object and expose the same operation name, so a binding has to keep
  // to the component it was given for the two counts to stay apart.
  Counter& above = *game_object.add_component<Counter>();
  const glm::vec2 centre{270, 480};

  // The canvas with the higher sort order wins, though created first.
  auto& front = canvas("front", 10);
  auto& back = canvas("back", 0);
  button("front_btn", front, above, {0.5f, 0.5f}, {200, 100});
  // Covers pixels 120..420 x 330..630, while the front button ends at y 530, so {270, 600} hits
  // this one alone.
  button("back_btn", back, below, {0.5f, 0.5f}, {300, 300});
  tap(centre);
  EXPECT_EQ(above.presses, 1);
  EXPECT_EQ(below.presses, 0);
  // Outside the front button but inside the back one.
  tap({270, 600});
  EXPECT_EQ(below.presses, 1);
  EXPECT_TRUE(engine::is_point_over_ui(world, {270, 600}));
  EXPECT_FALSE(engine::is_point_over_ui(world, {20, 20}));

  // Within one canvas the later sibling is drawn on top. A label lets the
  // press through; a drawn image blocks it; an image not drawn does not.
  front.set_active(false);
  auto& label = rect("label", back, {0.5f, 0.5f}, {400, 400});
  label.add_component<UiText>()->text = "over the button";
  tap(centre);
  EXPECT_EQ(below.presses, 2);
  auto& cover = rect("cover", back, {0.5f, 0.5f}, {400, 400});
  auto* cover_image = cover.add_component<UiImage>();
  tap(centre);
  EXPECT_EQ(below.presses, 2);
  cover_image->enabled = false;
  tap(centre);
  EXPECT_EQ(below.presses, 3);
  // A press on a child of the button (its caption with a raycast) is the button's.
  cover.set_active(false);
  auto& caption = rect("caption", *world.find_object("back_btn"), {0.5f, 0.5f}, {50, 50});
  caption.add_component<UiText>()->raycast_target = true;
  tap(centre);
  EXPECT_EQ(below.presses, 4);
}

TEST_F(UiTest, LocatedButtonIsClickedThroughThePointerAndCallsItsOperation) {
  Counter& game = counter();
  auto& root = canvas("Canvas");
  button("btn_buy", root, game, {0.5f, 0.0f}, {240, 96}, {0, 80});
  int direct = 0;
  auto& other = button("btn_other", root, game, {0.0f, 1.0f}, {120, 120}, {80, -80});
  other.get_component<UiButton>()->on_click = [&] { ++direct; };
  // The helper bound the counter's operation; with that name cleared, a tap runs on_click and the
  // counter stays at 1.
  other.get_component<UiButton>()->operation.clear();

  auto at = engine::locate_button(world, "btn_buy");
  ASSERT_TRUE(at.has_value());
  // The button is 96 high and raised 80 points from the bottom edge, so its centre is 80 + 48 =
  // 128 above it, at y 832.
  EXPECT_NEAR(at->x, 270.0f, 0.01f);
  EXPECT_NEAR(at->y, 960.0f - 80.0f - 48.0f, 0.01f);
  tap(*at);
  EXPECT_EQ(game.presses, 1);
  tap(*engine::locate_button(world, "btn_other"));
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(game.presses, 1);
  EXPECT_FALSE(engine::locate_button(world, "no_such_button").has_value());

  // A button bound to an operation its target lacks says so.
  engine::clear_log();
  // The name is resolved when the click happens, so a change made after binding applies to the
  // next tap.
  world.find_object("btn_buy")->get_component<UiButton>()->operation = "btn_missing";
  tap(*at);
  EXPECT_EQ(engine::log_count("button btn_buy: no operation named btn_missing"), 1);
}

}  // namespace
