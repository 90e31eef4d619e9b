/*
 * Builds three rating dialogs, which differ in colours, sizes and layout, out of the same parts.
 * Each dialog function fills a DialogLook, has dialog_frame create the root, backdrop and window,
 * then adds title, message, stars and answer buttons to that window. Along the way the texts,
 * stars and buttons are stored in the RateBoxUI component on the root, which also receives the
 * clicks. The frame must come first, because the stars take their colour from that component. The
 * dialogs, a canvas and an event system are registered as named templates, so registering creates
 * no objects.
 */
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/animation.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "rating/rate_box_ui.h"
#include "scenes/start/rating_scene.h"

namespace game {

namespace {

using engine::SceneObject;

// Both the row's width and the highest number passed to Stars follow from this.
constexpr int star_count = 5;
// Under the dialog's root: the dimmed backdrop (the visible panel that the
// root's scale is handed to), then the window that pops in and out.
constexpr const char* panel_name = "rate_panel";
// The animation clips find the window by the path rate_panel/rate_window, so it must stay a direct
// child of the panel.
constexpr const char* window_name = "rate_window";

// Splits a 0xRRGGBB number into channels from 0 to 1. For example 0x3DBA6A gives 61, 186 and 106,
// which divided by 255 are about 0.24, 0.73 and 0.42. Bits above the low 24 are masked off, so
// opacity comes only from alpha.
glm::vec4 rgb(unsigned hex, float alpha = 1.0f) {
  return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f,
          static_cast<float>((hex >> 8) & 0xFF) / 255.0f, static_cast<float>(hex & 0xFF) / 255.0f,
          alpha};
}

// What tells the three dialogs apart.
struct DialogLook {
  // Names the dialog's root object and equals the template name it is registered under.
  const char* name;
  glm::vec4 backdrop;
  glm::vec4 window;
  float radius;
  // Point of the backdrop the window is placed against: {0.5, 0.5} for its centre, {0.5, 0} for
  // the middle of its bottom edge.
  glm::vec2 window_anchor;
  glm::vec2 window_size;
  glm::vec2 window_position;
  glm::vec4 title;
  glm::vec4 message;
  // Starting colour of the stars; the sheet also uses it for its grip.
  glm::vec4 empty_star;
  glm::vec4 filled_star;
  float star_size;
  // Face of the rate button, and in the banner look the header band as well.
  glm::vec4 rate;
  glm::vec4 rate_caption;
  glm::vec4 other;
  glm::vec4 other_caption;
};

SceneObject& element(engine::World& world, const std::string& name, SceneObject& parent,
                     glm::vec2 anchor, glm::vec2 size, glm::vec2 position) {
  auto& object = world.create_object(name, &parent);
  object.add_component<engine::RectTransform>()->place(anchor, size, position);
  return object;
}

engine::UiImage& paint(SceneObject& object, glm::vec4 color, float radius,
                       const std::string& sprite = "") {
  auto* image = object.add_component<engine::UiImage>();
  image->color = color;
  image->corner_radius = radius;
  image->sprite = sprite;
  return *image;
}

engine::UiText& write(SceneObject& object, float size, glm::vec4 color, bool bold) {
  auto* text = object.add_component<engine::UiText>();
  text->font_size = size;
  text->color = color;
  text->bold = bold;
  return *text;
}

// A label filling its parent.
engine::UiText& label(engine::World& world, const std::string& name, SceneObject& parent,
                      float size, glm::vec4 color, bool bold) {
  auto& object = world.create_object(name, &parent);
  object.add_component<engine::RectTransform>()->stretch();
  return write(object, size, color, bold);
}

// Pops the window in, and on "Hide" shrinks it away and ends the dialog.
std::vector<engine::AnimationClip> show_and_hide_clips() {
  // The path starts below the root, which carries the Animator, and has to match the nesting made
  // in dialog_frame.
  const std::string window = std::string(panel_name) + "/" + window_name;
  auto uniform = [](float s) { return glm::vec3(s, s, 1.0f); };
  // Grows from 85% past full size to 104% at 0.18 s and settles at 100% at 0.3 s, the clip's
  // length.
  engine::AnimationClip show{"Show", 0.3f, false, {}, {}};
  show.scale_tracks.push_back(
      {window, {{0.0f, uniform(0.85f)}, {0.18f, uniform(1.04f)}, {0.3f, uniform(1.0f)}}});
  // The clip is named after the dialog's hide trigger. Its Die event sits at 0.2 s, the clip's
  // full length, so the shrinking is over before the dialog ends.
  engine::AnimationClip hide{QX::RateBoxUI::hide_trigger, 0.2f, false, {{0.2f, "Die"}}, {}};
  hide.scale_tracks.push_back(
      {window, {{0.0f, uniform(1.0f)}, {0.07f, uniform(1.04f)}, {0.2f, uniform(0.75f)}}});
  return {show, hide};
}

// One answer button of the window: its face, its caption, and the dialog
// operation it calls.
struct Answer {
  const char* button;
  const char* caption;
  // Looked up by name on RateBoxUI when the button is bound, so it must match an operation exposed
  // there.
  const char* operation;
  glm::vec2 size;
  glm::vec2 position;  // from the window's bottom centre
  bool primary;        // the rate button stands out
};

// Makes a button from its spec and stores its label through the caption parameter, which answers
// points at the matching field of the dialog.
SceneObject& answer(engine::World& world, QX::RateBoxUI& ui, SceneObject& window,
                    const DialogLook& look, const Answer& spec,
                    engine::Ref<engine::UiText>& caption) {
  auto& button = element(world, spec.button, window, {0.5f, 0.0f}, spec.size, spec.position);
  // Rounding follows the height: a 72-point button gets a radius of 21.6.
  paint(button, spec.primary ? look.rate : look.other, spec.size.y * 0.3f);
  button.add_component<engine::UiButton>()->bind(ui, spec.operation);
  caption = &label(world, spec.caption, button, spec.primary ? 30.0f : 24.0f,
                   spec.primary ? look.rate_caption : look.other_caption, true);
  return button;
}

void answers(engine::World& world, QX::RateBoxUI& ui, SceneObject& window, const DialogLook& look,
             const Answer& rate, const Answer& later, const Answer& opt_out) {
  // The rate field takes the UiButton component, while the other two take the whole button object.
  ui.rateButton =
      answer(world, ui, window, look, rate, ui.rateText).get_component<engine::UiButton>();
  ui.laterButton = &answer(world, ui, window, look, later, ui.laterText);
  ui.optOutButton = &answer(world, ui, window, look, opt_out, ui.optOutText);
}

Answer rate_answer(glm::vec2 size, glm::vec2 position) {
  return {"rateButton", "rateText", "Rate", size, position, true};
}
Answer later_answer(glm::vec2 size, glm::vec2 position) {
  return {"laterButton", "laterText", "Later", size, position, false};
}
Answer opt_out_answer(glm::vec2 size, glm::vec2 position) {
  return {"optOutButton", "optOutText", "OptOut", size, position, false};
}

// Five star buttons in a row centred `y` points above the window's centre;
// each chooses its number.
void star_row(engine::World& world, QX::RateBoxUI& ui, SceneObject& window, float y, float size) {
  const float gap = size * 0.18f;
  // Five stars and four gaps: at size 64 the gap is 11.52 and the span 366.08, so the centres run
  // from -151.04 to 151.04 in steps of 75.52 and the third lands on 0.
  const float span = star_count * size + (star_count - 1) * gap;
  // The click handlers keep this reference and test it before use, because a handler could
  // otherwise reach a dialog that is gone.
  const engine::Ref<QX::RateBoxUI> dialog(&ui);
  for (int n = 1; n <= star_count; ++n) {
    const float x = -span * 0.5f + size * 0.5f + static_cast<float>(n - 1) * (size + gap);
    auto& star =
        element(world, "star_" + std::to_string(n), window, {0.5f, 0.5f}, {size, size}, {x, y});
    // Added in ascending order, so star n is at index n - 1.
    ui.stars.emplace_back(&paint(star, ui.emptyColor, 0.0f, "star"));
    star.add_component<engine::UiButton>()->on_click = [dialog, n] {
      if (dialog) dialog->Stars(n);
    };
  }
}

// The parts every look shares: the root with its component and animations,
// the dimmed backdrop and the window.
struct Frame {
  // These are references: a const Frame still lets the helpers fill in the component, and it owns
  // none of the objects.
  SceneObject& root;
  QX::RateBoxUI& ui;
  SceneObject& window;
};

Frame dialog_frame(engine::World& world, SceneObject* parent, const DialogLook& look) {
  auto& root = world.create_object(look.name, parent);
  root.add_component<engine::RectTransform>()->stretch();
  auto& ui = *root.add_component<QX::RateBoxUI>();
  // Set before star_row runs, since it paints the stars with emptyColor.
  ui.emptyColor = look.empty_star;
  ui.filledColor = look.filled_star;
  auto* animator = root.add_component<engine::Animator>();
  // The clips have to be in place before Show is played by name.
  animator->states = show_and_hide_clips();
  animator->play("Show");
  ui.showAnimator = animator;

  // The backdrop takes every press, so the game waits behind the dialog.
  auto& panel = world.create_object(panel_name, &root);
  panel.add_component<engine::RectTransform>()->stretch();
  paint(panel, look.backdrop, 0.0f);

  auto& window = element(world, window_name, panel, look.window_anchor, look.window_size,
                         look.window_position);
  paint(window, look.window, look.radius);
  return {root, ui, window};
}

// Both lines hang from the window's top centre, so the y values are negative and measured
// downwards.
void title_and_message(engine::World& world, const Frame& frame, const DialogLook& look,
                       float title_y, float message_y, float width) {
  auto& title =
      element(world, "titleText", frame.window, {0.5f, 1.0f}, {width, 56.0f}, {0.0f, title_y});
  frame.ui.titleText = &write(title, 34.0f, look.title, true);
  auto& message =
      element(world, "messageText", frame.window, {0.5f, 1.0f}, {width, 76.0f}, {0.0f, message_y});
  frame.ui.messageText = &write(message, 22.0f, look.message, false);
}

// A light card: the stars in the middle, a wide rate button, later and never
// side by side under it.
SceneObject& card_dialog(engine::World& world, SceneObject* parent) {
  const DialogLook look{.name = "RateBoxUI01",
                        .backdrop = rgb(0x000000, 0.55f),
                        .window = rgb(0xFDFBF6),
                        .radius = 28.0f,
                        .window_anchor = {0.5f, 0.5f},
                        .window_size = {460.0f, 540.0f},
                        .window_position = {0.0f, 0.0f},
                        .title = rgb(0x2B2F3F),
                        .message = rgb(0x5C6275),
                        .empty_star = rgb(0xD5D9E2),
                        .filled_star = rgb(0xFFC531),
                        .star_size = 64.0f,
                        .rate = rgb(0x3DBA6A),
                        .rate_caption = rgb(0xFFFFFF),
                        .other = rgb(0xE3E6EE),
                        .other_caption = rgb(0x4A5068)};
  const Frame frame = dialog_frame(world, parent, look);
  title_and_message(world, frame, look, -34.0f, -96.0f, 420.0f);
  star_row(world, frame.ui, frame.window, 20.0f, look.star_size);
  // The lower two buttons, 182 wide and centred at -99 and 99, span -190 to 190 with 16 between
  // them, which matches the 380-wide rate button above.
  answers(world, frame.ui, frame.window, look, rate_answer({380.0f, 72.0f}, {0.0f, 112.0f}),
          later_answer({182.0f, 60.0f}, {-99.0f, 30.0f}),
          opt_out_answer({182.0f, 60.0f}, {99.0f, 30.0f}));
  return frame.root;
}

// A dark window under a bright header band, big stars, the three answers in
// one row.
SceneObject& banner_dialog(engine::World& world, SceneObject* parent) {
  const DialogLook look{.name = "RateBoxUI02",
                        .backdrop = rgb(0x05070F, 0.65f),
                        .window = rgb(0x1E2438),
                        .radius = 24.0f,
                        .window_anchor = {0.5f, 0.5f},
                        .window_size = {480.0f, 560.0f},
                        .window_position = {0.0f, 10.0f},
                        .title = rgb(0xFFFFFF),
                        .message = rgb(0xC9D1E8),
                        .empty_star = rgb(0x3A4260),
                        .filled_star = rgb(0xFFD23F),
                        .star_size = 72.0f,
                        .rate = rgb(0xFF8A3D),
                        .rate_caption = rgb(0xFFFFFF),
                        .other = rgb(0x2E3550),
                        .other_caption = rgb(0xC9D1E8)};
  const Frame frame = dialog_frame(world, parent, look);
  // Created before the title so that the title is drawn over it. It is as wide as the window and
  // shares its corner radius.
  auto& band =
      element(world, "rate_header", frame.window, {0.5f, 1.0f}, {480.0f, 110.0f}, {0.0f, 0.0f});
  paint(band, look.rate, look.radius).raycast_target = false;
  title_and_message(world, frame, look, -27.0f, -140.0f, 440.0f);
  star_row(world, frame.ui, frame.window, -40.0f, look.star_size);
  const glm::vec2 size{136.0f, 64.0f};
  answers(world, frame.ui, frame.window, look, rate_answer(size, {150.0f, 36.0f}),
          later_answer(size, {0.0f, 36.0f}), opt_out_answer(size, {-150.0f, 36.0f}));
  return frame.root;
}

// A sheet rising from the bottom, clear of the advert banner's strip, with a
// wide rate button and two quiet answers.
SceneObject& sheet_dialog(engine::World& world, SceneObject* parent) {
  const DialogLook look{.name = "RateBoxUI03",
                        .backdrop = rgb(0x0B1020, 0.45f),
                        .window = rgb(0xF2F6FF),
                        .radius = 32.0f,
                        .window_anchor = {0.5f, 0.0f},
                        .window_size = {520.0f, 470.0f},
                        .window_position = {0.0f, 62.0f},
                        .title = rgb(0x16324F),
                        .message = rgb(0x3F5670),
                        .empty_star = rgb(0xC3CEDE),
                        .filled_star = rgb(0xFF6B57),
                        .star_size = 62.0f,
                        .rate = rgb(0x2F80ED),
                        .rate_caption = rgb(0xFFFFFF),
                        .other = rgb(0xDDE7FA),
                        .other_caption = rgb(0x2F80ED)};
  const Frame frame = dialog_frame(world, parent, look);
  // A purely decorative bar that ignores presses; its radius of 3 is half its height, which rounds
  // the ends fully.
  auto& grip =
      element(world, "rate_grip", frame.window, {0.5f, 1.0f}, {64.0f, 6.0f}, {0.0f, -12.0f});
  paint(grip, look.empty_star, 3.0f).raycast_target = false;
  title_and_message(world, frame, look, -30.0f, -88.0f, 470.0f);
  star_row(world, frame.ui, frame.window, 30.0f, look.star_size);
  answers(world, frame.ui, frame.window, look, rate_answer({460.0f, 70.0f}, {0.0f, 96.0f}),
          later_answer({200.0f, 56.0f}, {-115.0f, 24.0f}),
          opt_out_answer({200.0f, 56.0f}, {115.0f, 24.0f}));
  return frame.root;
}

}  // namespace

// The dialog functions fit the builder signature directly: world and parent in, root object out.
void add_rate_box_templates(engine::World& world) {
  auto& resources = world.service<engine::Resources>();
  resources.add({"Canvas", [](engine::World& w, SceneObject* parent) -> SceneObject& {
                   auto& object = w.create_object("Canvas", parent);
                   object.add_component<engine::Canvas>();
                   return object;
                 }});
  resources.add({"EventSystem", [](engine::World& w, SceneObject* parent) -> SceneObject& {
                   auto& object = w.create_object("EventSystem", parent);
                   object.add_component<engine::EventSystem>();
                   return object;
                 }});
  resources.add({"RateBoxUI01", card_dialog});
  resources.add({"RateBoxUI02", banner_dialog});
  resources.add({"RateBoxUI03", sheet_dialog});
}

}  // namespace game
