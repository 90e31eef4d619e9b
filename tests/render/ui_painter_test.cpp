/*
 * Builds small interface scenes in a headless world, has the painter turn them into batched
 * geometry on a 2D canvas, rasterises that canvas on the CPU and checks single pixels, pixel
 * counts or the batches themselves. The fixture owns one world, painter, glyph atlas and canvas
 * for each test, and its helpers run clear, paint and show in that order, so pixels read belong to
 * the last show. Tests on a full level compare two pictures, with and without a text, to find the
 * pixels that text alone put there. World-space bars go through the same canvas, but with a camera
 * and a projector.
 */
#include "render/frame/ui_painter.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/figure.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "promotion/promotion_feed.h"
#include "render/canvas_picture.h"
#include "render/frame/canvas2d.h"
#include "render/frame/portrait.h"
#include "render/frame/projector.h"
#include "render/frame/text_atlas.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using engine::Canvas;
using engine::RectTransform;
using engine::SceneObject;
using engine::UiButton;
using engine::UiImage;
using Rgb = testing_support::CanvasPicture::Rgb;

// Tests that measure letters skip themselves when this font is absent; the fixture still builds
// its atlas from the path, and the shape tests run either way.
constexpr const char* font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Compares channel by channel with the limit included, so with the default a difference of 14
// passes and 15 fails. Checks against the black background pass 2 instead, since a faint smear
// there must count as paint.
bool near(Rgb a, Rgb b, int tolerance = 14) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Adding 0.5 before the cast rounds to the nearest step instead of down: 0.95 gives 242.25 + 0.5,
// cut to 242. Alpha is dropped, so the result is the expected pixel only for an opaque colour.
Rgb rgb_of(glm::vec4 c) {
  return {static_cast<int>(c.x * 255.0f + 0.5f), static_cast<int>(c.y * 255.0f + 0.5f),
          static_cast<int>(c.z * 255.0f + 0.5f)};
}

// A headless world whose interface is built into a Canvas2D and drawn on
// the CPU into a 540 x 960 picture: no window, no GL context.
class UiPainterTest : public ::testing::Test {
 protected:
  // Declared before the world because members are built in this order and the world's settings
  // take its path; on the way out the world is destroyed first, while the directory still stands.
  testing_support::TempDir dir;
  engine::World world{testing_support::headless_settings(dir.str())};
  render::UiPainter painter;
  render::GlyphAtlas text{font_path};
  render::Canvas2D canvas2d;
  std::unique_ptr<testing_support::CanvasPicture> picture;

  // Clearing comes first because the canvas lives as long as the fixture: without it, shapes from
  // an earlier paint would stay under the new ones and the batch counts would grow.
  void paint_screen() {
    canvas2d.clear();
    painter.paint_screen(world, text, canvas2d);
    show();
  }
  // Starts a fresh black picture each time, so nothing drawn earlier lingers. The pixel helpers
  // read through this pointer, which is null until the first show.
  void show() {
    picture = std::make_unique<testing_support::CanvasPicture>(540, 960);
    picture->draw(canvas2d, text);
  }
  [[nodiscard]] Rgb pixel(int x, int y) const { return picture->at(x, y); }
  [[nodiscard]] Rgb pixel(glm::vec2 p) const { return picture->at(p); }
  [[nodiscard]] int lit_pixels(int x0, int y0, int x1, int y1) const {
    return picture->lit_pixels(x0, y0, x1, y1);
  }
  // Makes a root object with a canvas on it; the world keeps ownership, and the reference is good
  // until the object is destroyed.
  SceneObject& canvas(const std::string& name, int sort_order = 0) {
    auto& o = world.create_object(name);
    o.add_component<Canvas>()->sort_order = sort_order;
    return o;
  }
  // An image of a size (points, 1 point = 1 pixel here) centred at a screen point.
  UiImage& image(SceneObject& parent, glm::vec2 centre, glm::vec2 size, glm::vec4 color,
                 const std::string& name = "image") {
    auto& o = world.create_object(name, &parent);
    // Tests give the centre with y counted down from the top, as pixels are, while placement
    // counts y up from the bottom. A centre at y 300 is therefore placed at 960 - 300 = 660.
    o.add_component<RectTransform>()->place({0.0f, 0.0f}, size, {centre.x, 960.0f - centre.y});
    // With the pivot in the middle, the placed position is the centre of the image, so its edges
    // lie half a size away on either side.
    o.get_component<RectTransform>()->pivot = {0.5f, 0.5f};
    auto* img = o.add_component<UiImage>();
    img->color = color;
    return *img;
  }
};

// Both colours stand far from black in at least two channels, so a check for one of them can't
// pass on bare background.
const glm::vec4 blue{0.2f, 0.55f, 0.9f, 1.0f};
const glm::vec4 orange{0.95f, 0.55f, 0.15f, 1.0f};

// The blue image covers x 120 to 280 and y 260 to 340, and the orange one x 350 to 450 and y 550
// to 650. The sampled points lie a few pixels to one side or the other of those edges.
TEST_F(UiPainterTest, ImagePaintsItsColourInsideItsRectangleOnly) {
  auto& root = canvas("hud");
  image(root, {200.0f, 300.0f}, {160.0f, 80.0f}, blue);
  UiImage& rounded = image(root, {400.0f, 600.0f}, {100.0f, 100.0f}, orange, "rounded");
  // The corner's arc is centred at (380, 580). The point (352, 552) is 28 away on both axes, about
  // 39.6 in all, so it falls outside the radius of 30 and must stay black.
  rounded.corner_radius = 30.0f;
  paint_screen();

  EXPECT_TRUE(near(pixel(200, 300), rgb_of(blue))) << pixel(200, 300);
  EXPECT_TRUE(near(pixel(130, 270), rgb_of(blue), 20)) << pixel(130, 270);
  // Just outside the rectangle: the background.
  EXPECT_TRUE(near(pixel(115, 300), {0, 0, 0}, 2)) << pixel(115, 300);
  EXPECT_TRUE(near(pixel(200, 345), {0, 0, 0}, 2)) << pixel(200, 345);
  // The bottom lip is a darker shade of the same colour.
  const Rgb lip = pixel(200, 338);
  // The two bounds hold the lip between the face colour and black: clearly darker than the blue
  // around it, but still painted.
  EXPECT_LT(lip.b, rgb_of(blue).b - 30) << lip;
  EXPECT_GT(lip.b, 40) << lip;

  EXPECT_TRUE(near(pixel(400, 600), rgb_of(orange))) << pixel(400, 600);
  // The rounded corner leaves its very corner empty; the middle of its edge is drawn.
  EXPECT_TRUE(near(pixel(352, 552), {0, 0, 0}, 2)) << pixel(352, 552);
  EXPECT_TRUE(near(pixel(352, 600), rgb_of(orange), 20)) << pixel(352, 600);
}

// Every picture the interface names is a shape of its own in the image's
// colour, not the plain panel; "coin" and "icon:coin" are one picture, and
// an unknown name is the plain panel, logged once.
TEST_F(UiPainterTest, EveryNamedSpriteIsAShapeOfItsOwn) {
  const std::vector<std::string> names = {
      "circle",         "ring",           "coin",           "icon:settings",  "icon:cards",
      "icon:hand",      "star",           "diamond",        "triangle_up",    "triangle_down",
      "triangle_left",  "triangle_right", "check",          "cross",          "icon:sound",
      "icon:sound_off", "icon:music",     "icon:music_off", "icon:vibration", "icon:vibration_off",
      "icon:close",     "icon:retry",     "icon:games",     "icon:trophy",    "icon:broken_shield"};
  auto& root = canvas("hud");
  UiImage& shown = image(root, {270.0f, 480.0f}, {100.0f, 100.0f}, orange);
  // Turns a sprite into a string of 70 by 70 samples, one every 2 pixels, marking each as painted
  // or background. The window reaches 20 pixels past the 100-pixel image on each side, so a shape
  // that spills out also changes its mask. Colour is ignored, so two sprites differ only by
  // outline or holes.
  auto mask = [&](const std::string& sprite) {
    shown.sprite = sprite;
    paint_screen();
    std::string lit;
    for (int y = 410; y < 550; y += 2) {
      for (int x = 200; x < 340; x += 2) lit += near(pixel(x, y), {0, 0, 0}, 10) ? '.' : '#';
    }
    return lit;
  };
  const std::string panel = mask("");
  std::map<std::string, std::string> seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string lit = mask(name);
    EXPECT_NE(lit.find('#'), std::string::npos) << "nothing drawn";
    EXPECT_NE(lit, panel) << "drawn as the plain panel";
    // Each mask is held against those before it, which covers every pair once the loop ends.
    for (const auto& [other, other_lit] : seen) EXPECT_NE(lit, other_lit) << "looks like " << other;
    seen[name] = lit;
  }
  // The lookup relies on "coin" being in the list above; for an absent key the map would insert an
  // empty string and the comparison would fail.
  EXPECT_EQ(mask("icon:coin"), seen["coin"]);

  // The log is emptied here so the count covers just the next two paints. Both ask for the same
  // unknown name, and the second must add no line.
  engine::clear_log();
  const std::string unknown = mask("no such picture");
  EXPECT_EQ(mask("no such picture"), unknown);
  EXPECT_EQ(engine::log_count("ui: no picture named \"no such picture\", drawn as a plain panel"),
            1);
  // A full 100 by 100 panel gives about 50 x 50 = 2500 painted samples; the lower limit leaves
  // room for rounded corners.
  EXPECT_GT(std::count(unknown.begin(), unknown.end(), '#'), 2000);
}

// An image of a fighter is its portrait, at the portrait's own shape in the
// middle of the image, tinted by the image (a held button darkens it); the
// same look is one portrait however many images show it, and the old
// painted unit bodies are gone.
TEST_F(UiPainterTest, AFightersImageIsItsPortraitSharedByEveryImageOfTheSameLook) {
  auto& root = canvas("hud");
  // The figure goes on the same object as the image, which is what makes the painter show a
  // portrait. White as the image colour leaves the portrait untinted, so its vertices keep 255.
  auto fighter = [&](glm::vec2 centre, std::vector<std::string> gear, const std::string& name) {
    UiImage& img = image(root, centre, {100.0f, 200.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, name);
    auto* figure = img.object().add_component<engine::Figure>();
    figure->gear = std::move(gear);
    return figure;
  };
  fighter({100.0f, 200.0f}, {"club", "cap"}, "first");
  fighter({300.0f, 200.0f}, {"cap", "club"}, "same gear named the other way round");
  engine::Figure* archer = fighter({100.0f, 600.0f}, {"short_bow"}, "archer");
  archer->build = engine::Figure::Build::Archer;
  UiImage& dark = image(root, {300.0f, 600.0f}, {100.0f, 200.0f}, {0.1f, 0.1f, 0.1f, 1.0f});
  dark.object().add_component<engine::Figure>()->gear = {"club", "cap"};
  paint_screen();

  // Portrait batches are gathered in drawing order, which here follows creation: 0 and 1 wear the
  // same gear, 2 is the archer, 3 is the darkened copy. The checks below depend on that order.
  std::vector<const render::Batch2D*> portraits;
  for (const render::Batch2D& batch : canvas2d.batches()) {
    if (batch.portrait) portraits.push_back(&batch);
  }
  ASSERT_EQ(portraits.size(), 4u);
  EXPECT_EQ(portraits[0]->portrait, portraits[1]->portrait);
  EXPECT_EQ(portraits[0]->portrait, portraits[3]->portrait);
  EXPECT_NE(portraits[0]->portrait, portraits[2]->portrait);
  EXPECT_EQ(portraits[2]->portrait->build, engine::Figure::Build::Archer);
  EXPECT_EQ(portraits[0]->portrait->side, engine::Figure::Side::Player);

  // A 100 x 200 image holds a portrait 100 wide and 125 high, centred.
  const auto& v = canvas2d.vertices();
  // A batch points into the index list, and the index there points into the vertices, so two
  // lookups reach the portrait's first corner. With the image centred at y 200 and the portrait
  // 125 high, its top is at 200 - 62.5 = 137.5.
  const render::Vertex2D& top_left = v[canvas2d.indices()[portraits[0]->first_index]];
  EXPECT_NEAR(top_left.position.x, 50.0f, 0.01f);
  EXPECT_NEAR(top_left.position.y, 200.0f - 62.5f, 0.01f);
  EXPECT_EQ(top_left.color.r, 255);
  // The tint travels in the vertex colour and not in the portrait, which is why a dark image can
  // share one with a bright image: 0.1 x 255 = 25.5, rounded to 26.
  EXPECT_EQ(v[canvas2d.indices()[portraits[3]->first_index]].color.r, 26) << "the dark tint";

  engine::clear_log();
  // One clearing of the log is enough for all three, because each message carries its own name and
  // is counted by its full text.
  for (const char* old : {"unit:melee", "unit:archer", "unit:capsule"}) {
    UiImage& shape = image(root, {450.0f, 800.0f}, {60.0f, 60.0f}, orange, old);
    shape.sprite = old;
    paint_screen();
    EXPECT_EQ(engine::log_count("ui: no picture named \"" + std::string(old) +
                                "\", drawn as a plain panel"),
              1)
        << old;
    // Switched off so that the next name is painted without this one still on the screen.
    shape.object().set_active(false);
  }
}

// A framed panel: its rim in the rim's colour round the edge, the face
// inside, the rounded corner left empty; a see-through panel keeps no rim,
// which would show through its face.
TEST_F(UiPainterTest, ARimFramesAnOpaquePanelInsideItsRoundedEdge) {
  const glm::vec4 gold{0.95f, 0.79f, 0.3f, 1.0f};
  auto& root = canvas("hud");
  UiImage& framed = image(root, {270.0f, 300.0f}, {300.0f, 200.0f}, blue, "framed");
  framed.corner_radius = 24.0f;
  framed.border_color = gold;
  framed.border_width = 8.0f;
  UiImage& veil = image(root, {270.0f, 700.0f}, {300.0f, 200.0f}, {0.2f, 0.55f, 0.9f, 0.5f});
  veil.border_color = gold;
  veil.border_width = 8.0f;
  paint_screen();

  EXPECT_TRUE(near(pixel(270, 300), rgb_of(blue), 16)) << pixel(270, 300);
  // The panel spans x 120 to 420 and y 200 to 400, so each point lies 4 pixels inside an edge,
  // halfway into the 8-pixel rim. The bottom edge is left out of the samples.
  for (const glm::vec2 edge : {glm::vec2(124, 300), glm::vec2(416, 300), glm::vec2(270, 204)}) {
    EXPECT_TRUE(near(pixel(edge), rgb_of(gold), 24))
        << edge.x << ", " << edge.y << ": " << pixel(edge);
  }
  // The arc of this corner is centred at (144, 224); the point is 21 away on both axes, about 29.7
  // in all, beyond the radius of 24.
  EXPECT_TRUE(near(pixel(123, 203), {0, 0, 0}, 2)) << pixel(123, 203);
  const Rgb see_through = pixel(124, 700);
  // Half-transparent blue over black gives a red of about 25 and a blue of about 115. A gold rim
  // blended the same way would bring red to about 121, so the limit of 80 separates the two cases.
  EXPECT_LT(see_through.r, 80) << see_through;
  EXPECT_GT(see_through.b, 80) << see_through;
}

// The whole screen of a world's interface, as the painter draws it.
std::unique_ptr<testing_support::CanvasPicture> painted_screen(engine::World& world,
                                                               render::UiPainter& painter,
                                                               render::GlyphAtlas& text) {
  // The canvas is needed only until the picture is drawn, so it can be local; the painter and the
  // atlas come from the caller and are kept across calls. The caller owns the returned picture.
  render::Canvas2D canvas;
  painter.paint_screen(world, text, canvas);
  auto picture = std::make_unique<testing_support::CanvasPicture>(540, 960);
  picture->draw(canvas, text);
  return picture;
}

// The level title: the word and the number run together, as the game writes
// it, on a badge with room either side, drawn at its full size with its
// letters standing apart; a long level number still stays on its badge.
TEST(LevelTitle, LevelOneStandsOnItsBadgeWithRoomAndItsLettersApart) {
  if (!std::filesystem::exists(font_path)) GTEST_SKIP() << "no font at " << font_path;
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  SceneObject* holder = world->find_object("level_nbr_txt");
  ASSERT_NE(holder, nullptr);
  auto* title = holder->get_component<engine::UiText>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "LEVEL1");
  const std::optional<engine::Rect> rect = engine::screen_rect(*holder);
  ASSERT_TRUE(rect);

  render::UiPainter painter;
  render::GlyphAtlas text{font_path};
  const auto paint = [&] { return painted_screen(*world, painter, text); };
  // The screen without the title is the baseline. The world is not stepped between paints, so any
  // pixel that differs later was put there by the title.
  title->enabled = false;
  const auto without = paint();
  title->enabled = true;
  // Compares exactly, without a tolerance, so even the faintest edge of a letter or its shadow
  // counts towards the title's extent.
  const auto changed = [&](const testing_support::CanvasPicture& with, int x, int y) {
    const Rgb a = without->at(x, y);
    const Rgb b = with.at(x, y);
    return a.r != b.r || a.g != b.g || a.b != b.b;
  };
  {
    const auto with = paint();
    // The bounds start inside out, so the first changed pixel sets all four. If nothing changed,
    // right stays at -1, below left, and the assertion after the loops stops the test before the
    // bounds are used.
    int left = 540;
    int right = -1;
    int top = 960;
    int bottom = -1;
    std::vector<bool> letter_column(540, false);
    for (int y = 0; y < 960; ++y) {
      for (int x = 0; x < 540; ++x) {
        if (!changed(*with, x, y)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        // The letters' white face, not their dark rim or shadow.
        const Rgb c = with->at(x, y);
        // A column counts as part of a letter if one pixel in it is bright in all three channels.
        // Taking the smallest channel rejects coloured or dark pixels.
        if (std::min({c.r, c.g, c.b}) > 200) letter_column[static_cast<std::size_t>(x)] = true;
      }
    }
    ASSERT_GE(right, left) << "the title is drawn";
    // The margin is 8 percent of the badge's width on each side; a badge 300 wide would ask for 24
    // clear pixels.
    const float margin = 0.08f * rect->width;
    EXPECT_GE(static_cast<float>(left), rect->x + margin) << "room on the left";
    EXPECT_LE(static_cast<float>(right), rect->x + rect->width - margin) << "room on the right";
    EXPECT_GE(static_cast<float>(top), rect->y) << "inside the badge";
    EXPECT_LE(static_cast<float>(bottom), rect->y + rect->height) << "inside the badge";
    // Text too wide for its box can be shrunk to fit, which would satisfy the margin checks as
    // well; the height of the drawn title rules that out.
    EXPECT_GT(static_cast<float>(bottom - top), 0.6f * title->font_size) << "not shrunk";
    // "LEVEL1": six letters, each with clear space before the next.
    std::vector<int> gaps;
    int letters = 0;
    int run = 0;
    // Reads the columns from left to right, with run counting the dark ones since the last letter.
    // Lit, lit, dark, dark, dark, lit gives one letter, a gap of 3, then a second letter. Dark
    // columns before the first letter or after the last are never stored as gaps, so six letters
    // yield five gaps.
    for (int x = left; x <= right; ++x) {
      if (letter_column[static_cast<std::size_t>(x)]) {
        // The gap must be stored before the letter count and the run are updated, as both are read
        // here. The first letter has no gap before it.
        if (letters > 0 && run > 0) gaps.push_back(run);
        if (run > 0 || letters == 0) ++letters;
        run = 0;
      } else if (letters > 0) {
        ++run;
      }
    }
    EXPECT_EQ(letters, 6);
    // A sixth of the letters' size between them: a word, not a run of glyphs.
    for (const int gap : gaps) {
      EXPECT_GE(static_cast<float>(gap), title->font_size / 6.0f) << "letters too close";
    }
  }

  // The same baseline still serves, because only the title's text has changed.
  title->text = "LEVEL1000";
  const auto long_number = paint();
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 540; ++x) {
      if (!changed(*long_number, x, y)) continue;
      // An assertion, not an expectation, so the test ends at the first stray pixel instead of
      // reporting thousands. Only the sides are checked, since a longer number grows sideways.
      ASSERT_TRUE(static_cast<float>(x) >= rect->x && static_cast<float>(x) < rect->x + rect->width)
          << x << ", " << y;
    }
  }
}

TEST_F(UiPainterTest, HiddenThingsPaintNothing) {
  struct Case {
    const char* what;
    // The lambdas below capture nothing, which is what lets them convert to this plain function
    // pointer. Each is handed all three levels of the tree and switches off one.
    void (*hide)(SceneObject& canvas_object, SceneObject& panel, UiImage& image);
  };
  const Case cases[] = {
      {"hidden panel", [](SceneObject&, SceneObject& panel, UiImage&) { panel.set_active(false); }},
      {"switched-off image", [](SceneObject&, SceneObject&, UiImage& img) { img.enabled = false; }},
      {"switched-off canvas",
       [](SceneObject& c, SceneObject&, UiImage&) { c.get_component<Canvas>()->enabled = false; }},
      {"empty fill", [](SceneObject&, SceneObject&, UiImage& img) { img.fill_amount = 0.0f; }},
      {"see-through colour", [](SceneObject&, SceneObject&, UiImage& img) { img.color.w = 0.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& root = canvas(std::string("canvas ") + c.what);
    auto& panel = world.create_object("panel", &root);
    // The image helper places its child as if the parent covered the whole screen, so the panel in
    // between is stretched over its canvas.
    panel.add_component<RectTransform>()->stretch();
    UiImage& img = image(panel, {270.0f, 480.0f}, {300.0f, 300.0f}, orange);
    c.hide(root, panel, img);
    paint_screen();
    // The image would cover x 120 to 420 and y 330 to 630; the counted area is 20 pixels larger
    // all round, so any leftover edge would be seen too.
    EXPECT_EQ(lit_pixels(100, 310, 440, 650), 0);
    // Each case gets its own canvas and removes it, so a switched-off part can't affect the next
    // case.
    world.destroy(&root);
    world.step();
  }
}

// Both bars span x 70 to 470, and a quarter of 400 is 100 pixels. The left one should be painted
// from 70 to 170 and the right one from 370 to 470, so each is sampled once inside its share and
// once 30 pixels beyond it.
TEST_F(UiPainterTest, FillAmountDrawsOnlyItsShareFromItsOrigin) {
  auto& root = canvas("hud");
  UiImage& left = image(root, {270.0f, 200.0f}, {400.0f, 40.0f}, blue, "left");
  left.fill_amount = 0.25f;
  UiImage& right = image(root, {270.0f, 400.0f}, {400.0f, 40.0f}, blue, "right");
  right.fill_amount = 0.25f;
  right.fill_origin = engine::FillOrigin::Right;
  paint_screen();
  EXPECT_TRUE(near(pixel(100, 195), rgb_of(blue))) << pixel(100, 195);
  EXPECT_TRUE(near(pixel(200, 195), {0, 0, 0}, 2)) << pixel(200, 195);
  EXPECT_TRUE(near(pixel(440, 395), rgb_of(blue))) << pixel(440, 395);
  EXPECT_TRUE(near(pixel(340, 395), {0, 0, 0}, 2)) << pixel(340, 395);
}

// The canvas with the higher order is created first, so painting in plain creation order would
// cover the orange with blue. The point at x 190 lies only in the larger image and shows that the
// lower canvas is drawn as well.
TEST_F(UiPainterTest, HigherSortOrderCoversLowerWhateverTheCreationOrder) {
  auto& top = canvas("top", 5);
  image(top, {270.0f, 480.0f}, {100.0f, 100.0f}, orange);
  auto& bottom = canvas("bottom", 1);
  image(bottom, {270.0f, 480.0f}, {200.0f, 200.0f}, blue);
  paint_screen();
  EXPECT_TRUE(near(pixel(270, 470), rgb_of(orange))) << pixel(270, 470);
  EXPECT_TRUE(near(pixel(190, 470), rgb_of(blue))) << pixel(190, 470);
}

TEST_F(UiPainterTest, HeldButtonDarkensAndSinksAndGreysWhenNotInteractable) {
  auto& root = canvas("hud");
  UiImage& face = image(root, {270.0f, 480.0f}, {200.0f, 100.0f}, orange, "btn");
  auto* button = face.object().add_component<UiButton>();
  world.step();
  paint_screen();
  const Rgb idle = pixel(270, 470);
  ASSERT_TRUE(near(idle, rgb_of(orange))) << idle;
  // The face starts at x 170, so this point is 4 pixels inside its left edge. It is orange while
  // idle and becomes background once the button shrinks.
  EXPECT_TRUE(near(pixel(174, 470), rgb_of(orange), 24)) << pixel(174, 470);

  // A press fed to the input reaches the button during the next step, so a step has to come
  // between feeding and painting. The middle of the screen is the same point whether y is counted
  // from the top or the bottom.
  world.input().feed_press({270.0f, 480.0f});
  world.step();
  ASSERT_TRUE(button->pressed());
  paint_screen();
  const Rgb held = pixel(270, 470);
  EXPECT_LT(held.r, idle.r - 20) << held;
  EXPECT_LT(held.g, idle.g - 15) << held;
  // Smaller while held: the rim it had is now background.
  EXPECT_TRUE(near(pixel(174, 470), {0, 0, 0}, 2)) << pixel(174, 470);

  world.input().feed_release();
  world.step();
  ASSERT_FALSE(button->pressed());
  paint_screen();
  // After the release the colour must return to the idle one almost exactly, so the darkening
  // can't build up from press to press.
  EXPECT_TRUE(near(pixel(270, 470), idle, 2)) << pixel(270, 470);

  // No step is needed here: the painter reads this flag when it paints.
  button->interactable = false;
  paint_screen();
  const Rgb grey = pixel(270, 470);
  // Grey is tested as a small spread between the strongest and the weakest channel. The idle
  // orange has a spread of about 242 - 38 = 204.
  EXPECT_LT(std::max({grey.r, grey.g, grey.b}) - std::min({grey.r, grey.g, grey.b}), 50) << grey;
}

TEST_F(UiPainterTest, RawImageShowsItsPictureAndFollowsAChange) {
  auto& root = canvas("hud");
  auto& o = world.create_object("picture", &root);
  o.add_component<RectTransform>()->place({0.0f, 0.0f}, {200.0f, 200.0f}, {270.0f, 480.0f});
  o.get_component<RectTransform>()->pivot = {0.5f, 0.5f};
  auto* raw = o.add_component<engine::UiRawImage>();
  auto texture = std::make_shared<engine::Texture>();
  texture->width = 2;
  texture->height = 2;
  // Four bytes a pixel, row by row from the top: red and green, then blue and white. The image
  // covers x 170 to 370 and y 380 to 580, and each sample below sits in the middle of one quarter,
  // away from the seams where neighbours could blend.
  texture->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  raw->texture = texture;
  paint_screen();
  EXPECT_TRUE(near(pixel(220, 430), {255, 0, 0}, 30)) << pixel(220, 430);
  EXPECT_TRUE(near(pixel(320, 430), {0, 255, 0}, 30)) << pixel(320, 430);
  EXPECT_TRUE(near(pixel(220, 530), {0, 0, 255}, 30)) << pixel(220, 530);
  EXPECT_TRUE(near(pixel(320, 530), {255, 255, 255}, 30)) << pixel(320, 530);
  ASSERT_EQ(canvas2d.batches().size(), 2u);  // the picture, then the atlas again
  EXPECT_EQ(canvas2d.batches()[0].picture, texture);

  // A new picture at run time shows at once.
  auto other = std::make_shared<engine::Texture>(*texture);
  other->rgba[0] = 0;
  other->rgba[2] = 255;
  raw->texture = other;
  paint_screen();
  EXPECT_TRUE(near(pixel(220, 430), {0, 0, 255}, 30)) << pixel(220, 430);

  // No picture, or a broken one, shows the colour.
  for (const bool broken : {false, true}) {
    auto bad = std::make_shared<engine::Texture>();
    bad->width = 4;
    bad->height = 4;  // and no pixels
    raw->texture = broken ? bad : nullptr;
    raw->color = blue;
    paint_screen();
    EXPECT_TRUE(near(pixel(220, 430), rgb_of(blue))) << pixel(220, 430);
    for (const auto& batch : canvas2d.batches()) EXPECT_EQ(batch.picture, nullptr);
  }
}

// Shapes and text share the glyph atlas, so a screen of panels and labels
// is one batch; only a picture starts another.
TEST_F(UiPainterTest, ShapesAndTextShareOneBatchUntilAPicture) {
  auto& root = canvas("hud");
  for (int i = 0; i < 6; ++i) {
    UiImage& img =
        image(root, {100.0f + 60.0f * static_cast<float>(i), 200.0f}, {50.0f, 50.0f}, blue);
    // The label sits on the same object as its panel, so shapes and glyphs alternate through the
    // six items; a switch between them would show up as extra batches.
    img.object().add_component<engine::UiText>()->text = std::to_string(i);
  }
  paint_screen();
  EXPECT_EQ(canvas2d.batches().size(), 1u);
  auto& o = world.create_object("picture", &root);
  o.add_component<RectTransform>()->place({0.0f, 0.0f}, {50.0f, 50.0f}, {270.0f, 300.0f});
  auto texture = std::make_shared<engine::Texture>();
  texture->width = 1;
  texture->height = 1;
  texture->rgba = {255, 0, 0, 255};
  o.add_component<engine::UiRawImage>()->texture = texture;
  // This panel comes after the picture in the tree and needs the atlas again, which makes three
  // batches: atlas, picture, atlas.
  image(root, {270.0f, 100.0f}, {50.0f, 50.0f}, blue);
  paint_screen();
  int drawn = 0;
  // Empty batches are left out, so the count holds even if a batch was opened and nothing was put
  // in it.
  for (const auto& batch : canvas2d.batches()) drawn += batch.index_count > 0 ? 1 : 0;
  EXPECT_EQ(drawn, 3);
}

TEST_F(UiPainterTest, LabelDrawsInsideItsRectangleOnItsAlignedSide) {
  if (!std::filesystem::exists(font_path)) GTEST_SKIP() << "no font at " << font_path;
  auto& root = canvas("hud");
  auto& o = world.create_object("label", &root);
  o.add_component<RectTransform>()->place({0.0f, 0.0f}, {400.0f, 60.0f}, {270.0f, 480.0f});
  o.get_component<RectTransform>()->pivot = {0.5f, 0.5f};
  auto* label = o.add_component<engine::UiText>();
  label->text = "99$";
  label->font_size = 40.0f;
  label->horizontal_align = engine::HorizontalAlign::Left;
  paint_screen();
  // The box spans x 70 to 470 and y 450 to 510. The short text must leave ink near the left side
  // and none in the last 130 pixels.
  EXPECT_GT(lit_pixels(70, 450, 200, 510), 200);
  EXPECT_EQ(lit_pixels(340, 440, 470, 520), 0);

  // A text too long for its box shrinks to fit inside it.
  label->text = "A very long line of text that cannot fit in four hundred pixels at all";
  label->horizontal_align = engine::HorizontalAlign::Center;
  paint_screen();
  // The areas that must stay empty start 4 pixels outside the box, which allows for the letters'
  // rim.
  EXPECT_EQ(lit_pixels(0, 440, 66, 520), 0);
  EXPECT_EQ(lit_pixels(474, 440, 540, 520), 0);
  EXPECT_GT(lit_pixels(70, 450, 470, 510), 200);
}

// A promoted game's name as long as a feed may make it, in the more-games
// panel's title: it wraps and shrinks inside the title's box, and nothing of
// it is drawn past the box.
TEST(MoreGamesTitle, TheLongestShownNameStaysInsideTheTitlesBox) {
  if (!std::filesystem::exists(font_path)) GTEST_SKIP() << "no font at " << font_path;
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  // Both panels are switched on before the baseline is painted, so the later difference holds the
  // title alone and not the panel around it.
  world->find_object("setting_panel")->set_active(true);
  world->find_object("more_games_panel")->set_active(true);
  SceneObject* box = world->find_object("more_games_box");
  ASSERT_NE(box, nullptr);
  SceneObject* holder = nullptr;
  // The title is looked up among the box's own children, since so common a name could match
  // another object if the whole world were searched.
  for (SceneObject* child : box->children()) {
    if (child->name == "title") holder = child;
  }
  ASSERT_NE(holder, nullptr);
  auto* title = holder->get_component<engine::UiText>();
  ASSERT_NE(title, nullptr);
  const std::optional<engine::Rect> rect = engine::screen_rect(*holder);
  ASSERT_TRUE(rect);

  render::UiPainter painter;
  render::GlyphAtlas text{font_path};
  const auto paint = [&] { return painted_screen(*world, painter, text); };
  title->enabled = false;
  const auto without = paint();
  // A wide and a narrow letter strain the layout differently: in this font far fewer W than i fit
  // on a line. The name goes through shown_name first, so the title gets what the game would show
  // for it.
  for (const char letter : {'W', 'i'}) {
    title->text = game::shown_name(std::string(300000, letter));
    title->enabled = true;
    const auto with = paint();
    // The letters' dark rim reaches a pixel or two past their own box.
    constexpr float rim = 3.0f;
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 960; ++y) {
      for (int x = 0; x < 540; ++x) {
        const Rgb a = without->at(x, y);
        const Rgb b = with->at(x, y);
        if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
        const bool in = x >= rect->x - rim && x < rect->x + rect->width + rim &&
                        y >= rect->y - rim && y < rect->y + rect->height + rim;
        // The conditional yields the counter itself, so the increment lands on one of the two.
        ++(in ? inside : outside);
      }
    }
    EXPECT_EQ(outside, 0) << letter;
    // Without this lower limit a title that was not drawn at all would pass the check above.
    EXPECT_GT(inside, 1000) << letter << ": the name is drawn";
  }
}

class WorldPaintTest : public UiPainterTest {
 protected:
  // The camera stands at the origin, so objects at a positive z are in front of it. It must exist
  // before camera() is called, which dereferences the main camera unchecked.
  void SetUp() override {
    UiPainterTest::SetUp();
    auto& eye = world.create_object("Main Camera");
    eye.set_position({0.0f, 0.0f, 0.0f});
    eye.add_component<engine::Camera>();
  }
  const engine::Camera& camera() { return *world.main_camera(); }
};

TEST_F(WorldPaintTest, HealthBarFacesTheCameraOverADarkTrack) {
  auto& unit = world.create_object("unit");
  unit.set_position({0.0f, 0.0f, 5.0f});
  // Turned sideways: the bar still reads across the screen.
  unit.set_rotation(engine::quat_from_euler_degrees({0.0f, 80.0f, 0.0f}));
  auto& bar_canvas = world.create_object("canvas_parrent", &unit);
  auto* canvas = bar_canvas.add_component<Canvas>();
  canvas->render_mode = engine::RenderMode::WorldSpace;
  canvas->size = {120.0f, 16.0f};
  // The canvas of 120 by 16 becomes 1.2 by 0.16 world units. Half filled, it is red from -0.6 to 0
  // and dark track from 0 to 0.6, so the points at -0.3 and 0.3 fall in the middle of each half.
  canvas->pixels_per_unit = 100.0f;
  auto* fill = world.create_object("bar", &bar_canvas).add_component<UiImage>();
  fill->color = {0.85f, 0.15f, 0.15f, 1.0f};
  fill->fill_amount = 0.5f;

  // The three steps are written out because the fixture's paint_screen draws the screen interface,
  // while bars in the world take a camera.
  canvas2d.clear();
  painter.paint_world(world, camera(), canvas2d);
  show();
  const render::Projector view(camera());
  const glm::vec2 left(view.project({-0.3f, 0.0f, 5.0f}));
  const glm::vec2 right(view.project({0.3f, 0.0f, 5.0f}));
  const Rgb red = pixel(left);
  EXPECT_GT(red.r, 150) << red;
  EXPECT_LT(red.g, 80) << red;
  const Rgb track = pixel(right);
  EXPECT_LT(track.r, 60) << track;
  // A dark pixel alone could also be bare background; finding lit pixels around the point shows
  // that the track is really painted.
  EXPECT_GT(lit_pixels(static_cast<int>(right.x) - 3, static_cast<int>(right.y) - 3,
                       static_cast<int>(right.x) + 3, static_cast<int>(right.y) + 3),
            0);

  // A hidden bar (a fallen unit's) is not drawn.
  bar_canvas.set_active(false);
  // Without this clear, the bar from the first paint would still be on the canvas and the count
  // could not be zero.
  canvas2d.clear();
  painter.paint_world(world, camera(), canvas2d);
  show();
  EXPECT_EQ(lit_pixels(0, 0, 540, 960), 0);
}

TEST_F(WorldPaintTest, ProjectorAgreesWithTheCamera) {
  auto& eye = *world.find_object("Main Camera");
  eye.set_position({1.0f, 16.0f, -15.0f});
  eye.look_at({0.0f, 0.0f, 4.5f});
  // Built after the camera has been moved and turned, so that it starts from the final view. The
  // high, tilted position makes all three coordinates matter, where a straight view along z would
  // hide mistakes in the rotation.
  const render::Projector view(camera());
  for (const glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(-4, 1, -2), glm::vec3(5, 0, 12)}) {
    const glm::vec3 a = view.project(p);
    const glm::vec3 b = camera().world_to_screen_point(p);
    EXPECT_NEAR(a.x, b.x, 1e-2f);
    EXPECT_NEAR(a.y, b.y, 1e-2f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
  }
}

}  // namespace
