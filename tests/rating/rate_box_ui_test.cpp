/*
 * Drives the rating dialog in a running world and checks what each look shows, how stars and
 * buttons answer clicks, and how Show builds a dialog or gives up. The EveryLook cases run once
 * for each of the three looks, and most get their dialog from open(), which launches a box that
 * asks at once. The PromptRuns cases call RateBox::Show themselves. Both then find objects in the
 * shared world by name, so a check depends on how far run_frames or run_seconds has taken the
 * animation.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/resources.h"
#include "rating/prompt_runs.h"
#include "rating/rate_boxes.h"
#include "support/ui_clicks.h"

namespace {

using game::QX::RateBoxes;
using rating_test::ask_at_launch;
using rating_test::PromptRuns;
using rating_test::RateBox;
using rating_test::RateBoxUI;
using testing_support::click;
using testing_support::label_text;
using testing_support::shown;

constexpr int sort_order_of_dialogs = 100;

// A dialog of each look, shown at once on launch.
class EveryLook : public PromptRuns, public ::testing::WithParamInterface<RateBoxes> {
 protected:
  // Launches afresh with the look under test and the two captions, then returns the single dialog.
  // The count must be one even on a second call in the same test, so a dialog left from the
  // earlier launch would fail here.
  RateBoxUI& open(const std::string& later = "Later", const std::string& never = "Never") {
    launch([&](RateBox& box) {
      ask_at_launch(box);
      box.postponeButton = later;
      box.optOutButton = never;
      box.rateBoxStyles = GetParam();
    });
    world->run_seconds(0.5);
    EXPECT_EQ(dialogs(), 1);
    return dialog();
  }

  // Colours are copied in star order, so a list taken before a click can be compared with one
  // taken after it.
  [[nodiscard]] std::vector<glm::vec4> star_colors() const {
    std::vector<glm::vec4> colors;
    for (const auto& star : dialog().stars) colors.push_back(star->color);
    return colors;
  }

  // A rectangle in points of the 540 x 960 screen.
  [[nodiscard]] engine::Rect points(const std::string& name) const {
    // Both the object and its rectangle are dereferenced unchecked, so the name must belong to an
    // object on screen. Dividing by the scale turns pixels into points: 88 pixels at a scale of 2
    // are 44 points.
    const auto rect = engine::screen_rect(*world->find_object(name));
    const float scale = engine::ui_scale(*world);
    return {rect->x / scale, rect->y / scale, rect->width / scale, rect->height / scale};
  }
};

// GoogleTest takes only letters, digits and underscores in these names and needs them to differ,
// which the template names satisfy.
std::string look_name(const ::testing::TestParamInfo<RateBoxes>& info) {
  return std::string(game::QX::template_name(info.param));
}

INSTANTIATE_TEST_SUITE_P(Rating, EveryLook,
                         ::testing::Values(RateBoxes::RateBoxUI01, RateBoxes::RateBoxUI02,
                                           RateBoxes::RateBoxUI03),
                         look_name);

TEST_P(EveryLook, ShowsThePromptsTextsAndFiveStarsWithTheRateButtonWaitingForOne) {
  RateBoxUI& ui = open();
  EXPECT_EQ(label_text(*world, "titleText"), "Enjoying the game?");
  EXPECT_EQ(label_text(*world, "messageText"), "Tap a star");
  EXPECT_EQ(label_text(*world, "rateText"), "Rate");
  EXPECT_EQ(label_text(*world, "laterText"), "Later");
  EXPECT_EQ(label_text(*world, "optOutText"), "Never");
  ASSERT_EQ(ui.stars.size(), 5u);
  // A click reports false when the button does not take it, so the button is visible here but
  // refuses the press.
  EXPECT_FALSE(click(*world, "rateButton")) << "no star chosen yet";
  EXPECT_TRUE(shown(*world, "rateButton"));
  EXPECT_EQ(ui.rating, 0);
}

TEST_P(EveryLook, ChosenStarsTakeTheFilledColourAndTheOthersTheEmptyOne) {
  RateBoxUI& ui = open();
  // The two colours must differ, or the star lists below would match whatever was chosen.
  const glm::vec4 f = ui.filledColor;
  const glm::vec4 e = ui.emptyColor;
  ASSERT_NE(f, e);
  EXPECT_EQ(star_colors(), (std::vector<glm::vec4>{e, e, e, e, e}));
  ASSERT_TRUE(click(*world, "star_3"));
  EXPECT_EQ(ui.rating, 3);
  EXPECT_EQ(star_colors(), (std::vector<glm::vec4>{f, f, f, e, e}));
  // Going down from three stars to one shows that a new choice also empties stars filled earlier.
  ASSERT_TRUE(click(*world, "star_1"));
  EXPECT_EQ(ui.rating, 1);
  EXPECT_EQ(star_colors(), (std::vector<glm::vec4>{f, e, e, e, e}));
  EXPECT_TRUE(ui.rateButton->interactable);
}

TEST_P(EveryLook, AnEmptyCaptionHidesItsButton) {
  open("", "Never");
  EXPECT_FALSE(shown(*world, "laterButton"));
  EXPECT_TRUE(shown(*world, "optOutButton"));
  open("Later", "");
  EXPECT_TRUE(shown(*world, "laterButton"));
  EXPECT_FALSE(shown(*world, "optOutButton"));
}

TEST_P(EveryLook, EveryButtonIsAFingerWideOnScreenAndClearOfTheOthers) {
  open();
  const std::vector<std::string> buttons{"star_1", "star_2",     "star_3",      "star_4",
                                         "star_5", "rateButton", "laterButton", "optOutButton"};
  world->run_seconds(1.0);  // the window has popped up to its full size
  const engine::Rect window = points("rate_window");
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const engine::Rect a = points(buttons[i]);
    EXPECT_GE(a.width, 44.0f) << buttons[i];
    EXPECT_GE(a.height, 44.0f) << buttons[i];
    EXPECT_TRUE(window.contains(a.min()) && window.contains(a.max())) << buttons[i];
    // Starting at i + 1 compares each pair once and never a button with itself.
    for (std::size_t j = i + 1; j < buttons.size(); ++j) {
      const engine::Rect b = points(buttons[j]);
      // Touching edges count as apart: a button from 10 to 54 and the next one starting at 54
      // pass.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << buttons[i] << " and " << buttons[j];
    }
  }
  // The advert banner's strip at the bottom stays clear.
  EXPECT_LE(window.y + window.height, 960.0f - 50.0f);
  // Rectangles measure y downwards from the top edge, so the window has to fit between 0 and 910.
  EXPECT_GE(window.y, 0.0f);
}

TEST_P(EveryLook, TheWindowPopsUpAndAnAnswerShrinksItAwayAndEndsTheDialog) {
  launch([&](RateBox& box) {
    ask_at_launch(box);
    box.rateBoxStyles = GetParam();
  });
  // Two frames are enough to build the dialog but leave it still growing. open() would run half a
  // second first and could miss the small scale.
  world->run_frames(2);
  ASSERT_EQ(dialogs(), 1);
  engine::SceneObject& window = *world->find_object("rate_window");
  EXPECT_LT(window.local_scale().x, 1.0f) << "just appeared";
  world->run_seconds(1.0);
  EXPECT_FLOAT_EQ(window.local_scale().x, 1.0f);

  ASSERT_TRUE(click(*world, "laterButton"));
  EXPECT_EQ(dialog().showAnimator->current_state(), RateBoxUI::hide_trigger);
  EXPECT_TRUE(click(*world, "optOutButton")) << "still on screen while it hides";
  // The second button took the press, yet nothing may be stored for it, because laterButton has
  // already answered.
  EXPECT_EQ(int_pref(rating_test::Prefs::OPTED_OUT), 0) << "one answer per dialog";
  world->run_seconds(0.3);
  EXPECT_EQ(dialogs(), 0);
  EXPECT_EQ(world->find_object("Canvas") != nullptr, true) << "the canvas copy stays";
}

TEST_F(PromptRuns, EveryShowBuildsAnotherCanvasAndDialogOverTheLastWithOneEventSystem) {
  // Nothing asks at launch here, so both dialogs counted below come from the two calls to Show.
  launch([](RateBox& box) { box.title = "Rate us"; });
  RateBox::Show();
  RateBox::Show();
  world->run_seconds(0.5);
  const auto canvases = world->find_objects_of_type<engine::Canvas>();
  ASSERT_EQ(canvases.size(), 2u);
  for (const engine::Canvas* canvas : canvases)
    EXPECT_EQ(canvas->sort_order, sort_order_of_dialogs);
  const auto both = world->find_objects_of_type<RateBoxUI>();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(world->find_objects_of_type<engine::EventSystem>().size(), 1u);
  // A press goes to the dialog built last.
  ASSERT_TRUE(click(*world, "star_2"));
  // Both canvases have the same sort order, so build order decides which gets the press. The older
  // dialog is expected first in the list.
  EXPECT_EQ(both[0]->rating, 0);
  EXPECT_EQ(both[1]->rating, 2);
}

TEST_F(PromptRuns, TheDialogsPanelKeepsTheTemplatesScaleUpToFullSizeAndTheRootIsReset) {
  struct Case {
    glm::vec3 root;
    glm::vec3 panel;
  };
  // A root scaled to 2 is capped, leaving the panel at (1, 1, 0), while a root at 0.8 passes its
  // scale to the panel unchanged.
  for (const Case& c : {Case{{2.0f, 2.0f, 1.0f}, {1.0f, 1.0f, 0.0f}},
                        Case{{0.8f, 0.8f, 1.0f}, {0.8f, 0.8f, 1.0f}}}) {
    launch([](RateBox&) {});
    auto& resources = world->service<engine::Resources>();
    // Copied before the name is registered again, so the new builder can call the shipped one
    // instead of finding itself.
    const engine::Template made = *resources.load("RateBoxUI01");
    resources.add(
        {"RateBoxUI01",
         [made, c](engine::World& w, engine::SceneObject* parent) -> engine::SceneObject& {
           engine::SceneObject& root = made.build(w, parent);
           root.set_local_scale(c.root);
           return root;
         }});
    RateBox::Show();
    engine::SceneObject& root = dialog().object();
    EXPECT_EQ(root.local_scale(), glm::vec3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(root.child(0)->local_scale(), c.panel) << c.root.x;
    EXPECT_EQ(root.parent()->get_component<engine::Canvas>()->sort_order, sort_order_of_dialogs);
    const auto rect = root.get_component<engine::RectTransform>();
    EXPECT_EQ(rect->anchored_position, glm::vec2(0.0f));
    EXPECT_EQ(rect->size_delta, glm::vec2(0.0f));
  }
}

TEST_F(PromptRuns, ADialogWhoseTemplateIsMissingIsLoggedAndLeavesNothingBehind) {
  // The cast makes a style outside the three looks, which has no template to load.
  launch([](RateBox& box) { box.rateBoxStyles = static_cast<RateBoxes>(7); });
  // Cleared after the launch so that the counts below cover this one Show.
  engine::clear_log();
  RateBox::Show();
  world->run_frames(2);
  EXPECT_EQ(dialogs(), 0);
  EXPECT_EQ(world->find_object("Canvas"), nullptr);
  EXPECT_EQ(engine::log_count("rating prompt: rateBoxStyles 7 names no dialog"), 1);
  EXPECT_EQ(engine::log_count("rating prompt: the dialog cannot be built"), 1);
}

}  // namespace
