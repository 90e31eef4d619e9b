/*
 * Checks the aids that help a player in the level scene: the first-run guide with its moving hand,
 * toasts for failed actions, the merge preview, the strength forecast, prices and earnings, unit
 * cards and the advice after a defeat. Most of the checks act through clicks and drags at screen
 * points, then read labels, screen rectangles and stored preferences. An ordinary level world has
 * the guide switched off, so the guide's walkthroughs use guided_world. Progress is written to the
 * store before the board is arranged or the level reloaded, since the level starts from what is
 * stored.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aids/defeat_advice.h"
#include "aids/guide.h"
#include "aids/merge_preview.h"
#include "aids/strength_bar.h"
#include "aids/toast.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "interface/number_text.h"
#include "interface/ui_manager.h"
#include "platform/ads.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress/game_manager.h"
#include "scenes/level/level_scene.h"
#include "scenes/scenes.h"
#include "support/battle_world.h"
#include "support/level_world.h"
#include "support/pointer.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::cell_object;
using testing_support::click;
using testing_support::label_text;
using testing_support::SavedCell;
using testing_support::shown;

template <class T>
T& the(engine::World& world) {
  T* found = world.find_object_of_type<T>(true);
  EXPECT_NE(found, nullptr);
  return *found;
}

// A player's level scene with the first-run guide switched on, as the window has it.
std::unique_ptr<engine::World> guided_world(const std::string& dir) {
  engine::Settings settings = testing_support::headless_settings(dir);
  settings.set("guide", "1");
  auto world = std::make_unique<engine::World>(settings);
  const game::LevelSceneData data = testing_support::shipped_level_data();
  // The lambda copies the data, because reloading the level runs it again long after this
  // function's own copy is gone.
  world->register_scene(game::level_scene_name, game::level_scene_index,
                        [data](engine::World& w) { game::build_level_scene(w, data); });
  world->load_scene(game::level_scene_name);
  // Two frames give the requested scene time to load and start before a test looks at it.
  world->run_frames(2);
  return world;
}

// Empty when the object is missing or has no screen rectangle, so that a caller can assert on the
// result before using it.
std::optional<glm::vec2> button_centre(engine::World& world, const std::string& name) {
  const engine::SceneObject* object = world.find_object(name);
  if (object == nullptr) return std::nullopt;
  const auto rect = engine::screen_rect(*object);
  if (!rect) return std::nullopt;
  return rect->center();
}

// The hand is shown and its finger is on the button.
void expect_hand_on(engine::World& world, const std::string& button) {
  // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
  ASSERT_TRUE(shown(world, "guide_hand")) << button;
  const auto hand = engine::screen_rect(*world.find_object("guide_hand"));
  const auto centre = button_centre(world, button);
  ASSERT_TRUE(hand && centre) << button;
  EXPECT_TRUE(hand->contains(*centre)) << button;
}

// The two cells holding equal units, in board order.
std::pair<int, int> equal_pair(engine::World& world) {
  const auto cells = testing_support::board_state(world);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      // Two free cells also compare equal, so the first cell must hold a unit before the two count
      // as a pair.
      if ((cells[i].has_din || cells[i].has_warrior) && cells[i] == cells[j]) {
        return {static_cast<int>(i), static_cast<int>(j)};
      }
    }
  }
  // No pair was found. The caller checks that the first index is not negative before it uses
  // either of them.
  return {-1, -1};
}

// The inner block destroys the first world before a second is opened on the same directory, so the
// second run knows only what was stored.
TEST(Guide, LeadsAFirstRunThroughFightBuyAndMergeThenNeverShowsAgain) {
  testing_support::TempDir dir;
  {
    auto world = guided_world(dir.str());
    // The two starting units win the first level: the first thing to do is
    // to fight, not to watch the video the empty purse offers.
    ASSERT_TRUE(shown(*world, "btn_monster_ads"));
    EXPECT_EQ(the<game::Guide>(*world).step(), game::Guide::Step::fight);
    expect_hand_on(*world, "btn_fight");
    EXPECT_EQ(label_text(*world, "guide_text"), "Tap FIGHT: each hit pays coins");
    ASSERT_TRUE(click(*world, "btn_fight"));
    world->run_frames(2);
    EXPECT_EQ(the<game::Guide>(*world).step(), game::Guide::Step::buy);
    // The step is stored once the tap on the button has been handled, well before the battle is
    // decided.
    EXPECT_EQ(world->prefs().get_int(game::Guide::fight_key), 1);
    EXPECT_FALSE(shown(*world, "guide_hand")) << "the battle is the player's to watch";

    // A purse that still cannot pay: the hand goes back to FIGHT, never to the video.
    testing_support::reload_level(*world);
    world->run_frames(2);
    ASSERT_TRUE(shown(*world, "btn_monster_ads"));
    expect_hand_on(*world, "btn_fight");
    EXPECT_EQ(label_text(*world, "guide_text"), "Win a battle to earn coins");

    // The purse is filled before the reload, so that the level comes up with the button that sells
    // a unit and not the advert one.
    game::GameManager::instance->setcoin(100);
    testing_support::reload_level(*world);
    world->run_frames(2);
    auto& guide = the<game::Guide>(*world);
    EXPECT_EQ(guide.step(), game::Guide::Step::buy);
    expect_hand_on(*world, "btn_monster_");
    EXPECT_EQ(label_text(*world, "guide_text"), "Tap to buy a unit");

    ASSERT_TRUE(click(*world, "btn_monster_"));
    world->run_frames(2);
    EXPECT_EQ(guide.step(), game::Guide::Step::merge);
    EXPECT_EQ(world->prefs().get_int(game::Guide::buy_key), 1);
    EXPECT_EQ(label_text(*world, "guide_text"), "Drag a unit onto its twin to merge");
    // The hand travels from one unit to its twin.
    const auto [from, to] = equal_pair(*world);
    ASSERT_GE(from, 0);
    const glm::vec2 start = testing_support::screen_point(*world, cell_object(*world, from));
    const glm::vec2 end = testing_support::screen_point(*world, cell_object(*world, to));
    bool near_start = false;
    bool near_end = false;
    // Ninety steps are 1.5 s at sixty a second. The hand may be at either end first, so the two
    // sightings are remembered separately and checked after the loop.
    for (int i = 0; i < 90; ++i) {
      world->step();
      const auto hand = engine::screen_rect(*world->find_object("guide_hand"));
      ASSERT_TRUE(hand);
      near_start = near_start || hand->contains(start);
      near_end = near_end || hand->contains(end);
    }
    EXPECT_TRUE(near_start && near_end);

    testing_support::drag(*world, cell_object(*world, from), cell_object(*world, to));
    world->run_frames(2);
    EXPECT_EQ(world->prefs().get_int(game::Guide::merge_key), 1);
    EXPECT_EQ(guide.step(), game::Guide::Step::done);
    // The merge opened the panel for a new unit. It is closed first, so that the last checks look
    // at the plain board.
    ASSERT_TRUE(click(*world, "btn_close_new_character_monster_panel"));
    world->run_frames(2);
    EXPECT_FALSE(shown(*world, "guide_hand"));
    EXPECT_FALSE(shown(*world, "guide_caption"));
  }
  // The next run of the same player shows no guide at all.
  auto again = guided_world(dir.str());
  // Half a second of frames would also reveal a guide that appeared late.
  again->run_frames(30);
  EXPECT_EQ(the<game::Guide>(*again).step(), game::Guide::Step::done);
  EXPECT_FALSE(shown(*again, "guide_hand"));
  EXPECT_FALSE(shown(*again, "guide_caption"));
}

// Where the hand's finger is on screen, while it is shown.
std::optional<glm::vec2> fingertip(engine::World& world) {
  if (!shown(world, "guide_hand")) return std::nullopt;
  const engine::SceneObject& hand = *world.find_object("guide_hand");
  const auto rect = engine::screen_rect(hand);
  const auto* layout = hand.get_component<engine::RectTransform>();
  // The pivot counts y upwards and the screen rectangle downwards, hence the flip below: a pivot y
  // of 0.75 on a hand 80 high puts the finger 20 below its upper edge.
  if (!rect || layout == nullptr) return std::nullopt;
  // The layout's pivot, y up, is the finger's place.
  return glm::vec2(rect->x + layout->pivot.x * rect->width,
                   rect->y + (1.0f - layout->pivot.y) * rect->height);
}

// Also false for a missing or hidden object, as a button that is not shown cannot be tapped by
// mistake.
bool over(engine::World& world, const std::string& name, glm::vec2 point) {
  const engine::SceneObject* object = world.find_object(name);
  if (object == nullptr || !shown(world, name)) return false;
  const auto rect = engine::screen_rect(*object);
  return rect && rect->contains(point);
}

// A new player who does what the hand shows, step by step: taps where it
// taps, drags where it drags, and takes the prize wheel's "no thanks" (the
// hand is not on the result panel). No advert plays on the way to the
// second level, and the guide's steps after it need none either.
TEST(Guide, AFirstRunThatFollowsTheHandWatchesNoAdvertBeforeItsSecondLevel) {
  testing_support::TempDir dir;
  auto world = guided_world(dir.str());
  // Adverts loaded, so any request for one would show it.
  testing_support::wait_for_adverts(*world);
  const engine::Advertising& ads = world->ads();
  ASSERT_TRUE(ads.is_rewarded_video_available());
  ASSERT_TRUE(ads.is_interstitial_available());
  // The count before play begins. A higher one later means that the level scene was loaded again,
  // which marks the second level.
  const int first_loads = world->scene_loads();
  bool second_level_seen = false;
  int taps = 0;
  int drags = 0;
  // Bounded to 7200 frames, two minutes at sixty a second. If the guide is not done by then, the
  // checks after the loop fail.
  for (int frame = 0; frame < 60 * 120; ++frame) {
    // Looked up again on each pass, because a scene load may replace the guide and leave an older
    // pointer dangling.
    const game::Guide* guide = world->find_object_of_type<game::Guide>();
    ASSERT_NE(guide, nullptr);
    if (!second_level_seen && world->scene_loads() > first_loads) {
      second_level_seen = true;
      EXPECT_EQ(game::GameManager::instance->getlevel(), 1) << "the first level was won";
      // Read at the moment the second level has loaded; the same counts are read again at the end
      // to cover the steps after it.
      EXPECT_EQ(ads.videos_shown(), 0);
      EXPECT_EQ(ads.interstitials_shown(), 0);
    }
    if (guide->step() == game::Guide::Step::done) break;
    if (const auto tip = fingertip(*world)) {
      // Comes before the tap, so that a hand on the wrong button fails the test instead of playing
      // an advert.
      for (const char* advert : {"btn_monster_ads", "btn_warrior_ads"}) {
        ASSERT_FALSE(over(*world, advert, *tip)) << "the hand shows an advert button";
      }
      // Any caption but the merge one is answered with a tap at the finger; the merge caption
      // needs the hand's path first.
      if (label_text(*world, "guide_text") != "Drag a unit onto its twin to merge") {
        testing_support::press_at(*world, *tip);
        testing_support::release(*world);
        ++taps;
        continue;
      }
      // The hand's trip: from a unit to its twin, then a jump back.
      std::vector<glm::vec2> trip{*tip};
      // Two seconds of samples are enough to hold the jump back, wherever in its trip the hand was
      // when sampling began.
      for (int i = 0; i < 120; ++i) {
        world->step();
        if (const auto next = fingertip(*world)) trip.push_back(*next);
      }
      // The longest hop between neighbouring samples is the jump back, so the sample after it is
      // the trip's start and the one before it the end. With x at 10, 40, 70 and 10 the hops are
      // 30, 30 and 60: jump is 3, and the drag runs from 10 to 70.
      std::size_t jump = 1;
      for (std::size_t i = 1; i < trip.size(); ++i) {
        if (glm::distance(trip[i], trip[i - 1]) > glm::distance(trip[jump], trip[jump - 1])) {
          jump = i;
        }
      }
      // With fewer than three samples there would be no way to tell the jump from the ordinary
      // movement.
      ASSERT_GT(trip.size(), 2u);
      testing_support::drag_through(*world, {trip[jump], trip[jump - 1]}, 8);
      ++drags;
      continue;
    }
    // Reached only while no hand is shown, as the branch above ends in a continue. Open panels are
    // closed here, and with none open the game just runs on.
    if (shown(*world, "no_thanks_btn")) {
      ASSERT_TRUE(click(*world, "no_thanks_btn"));
    } else if (shown(*world, "btn_close_new_character_monster_panel")) {
      ASSERT_TRUE(click(*world, "btn_close_new_character_monster_panel"));
    } else {
      world->step();
    }
  }
  EXPECT_TRUE(second_level_seen);
  EXPECT_EQ(game::GameManager::instance->getlevel(), 1);
  EXPECT_EQ(world->find_object_of_type<game::Guide>()->step(), game::Guide::Step::done);
  EXPECT_GE(taps, 2) << "fight, then buy";
  // A second drag would mean that the hand had led to a drop that did not merge.
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(ads.videos_shown(), 0);
  EXPECT_EQ(ads.interstitials_shown(), 0);
}

TEST(Guide, StaysAwayWhenSwitchedOffAndWritesNothing) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  world->run_frames(30);
  EXPECT_FALSE(shown(*world, "guide_hand"));
  EXPECT_FALSE(shown(*world, "guide_caption"));
  // Asks for the key itself and not its value, since a stored 0 would look the same as a step not
  // yet done.
  for (const char* key : {game::Guide::buy_key, game::Guide::merge_key, game::Guide::fight_key}) {
    EXPECT_FALSE(world->prefs().has_key(key)) << key;
  }
}

// --- what failed ------------------------------------------------------------

struct FailedAction {
  // Also becomes the end of the test's name, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  std::vector<SavedCell> board;
  // Done by the player: a button, or a drag from a cell to a cell (-1: beside the board).
  const char* button;
  // Read, together with the next field, only when there is no button; the buying rows leave both
  // at 0.
  int from;
  int to;
  const char* toast;  // empty: nothing failed
};

class FailureToast : public ::testing::TestWithParam<FailedAction> {};

// What the game writes while it is played comes in the player's language;
// its log lines stay English.
TEST(DefeatAdvice, TheLosePanelAndTheToastsSpeakThePlayersLanguage) {
  const testing_support::EnglishAfterwards english;
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  // Language, level and purse are written before the board is arranged, so that the level to be
  // fought already has them.
  world->prefs().set_string("language", "fr");
  world->prefs().set_int("level_general", 2);
  world->prefs().set_int("coin", 0);
  testing_support::arrange_board(*world, {{0, 1, 0}, {1, 1, 0}});
  engine::clear_log();
  // The same message is expected in two forms: translated on the label, and in English in the log
  // lines searched at the end.
  the<game::Toast>(*world).show(game::toast_not_equal);
  EXPECT_EQ(label_text(*world, "toast_text"), "Seules les unités identiques fusionnent");
  auto& bar = the<game::StrengthBar>(*world);
  // The forecast has to be finished before the fight begins, because the lose panel quotes it.
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return !bar.forecasting(); }, 60.0));
  ASSERT_TRUE(click(*world, "btn_fight"));
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return shown(*world, "lose_panel"); }, 240.0));
  // A search at position 0 tests only how the line begins; the numbers after it depend on the
  // battles. The no-break space before the colon is French typography.
  EXPECT_EQ(
      label_text(*world, "txt_lose_forecast").rfind("Prévision\u00a0: l'ennemi gagne avec ", 0), 0u)
      << label_text(*world, "txt_lose_forecast");
  EXPECT_EQ(label_text(*world, "txt_lose_result").rfind("Combat\u00a0: l'ennemi a gagné avec ", 0),
            0u);
  EXPECT_EQ(label_text(*world, "txt_lose_tip").rfind("Astuce\u00a0: ", 0), 0u);
  EXPECT_EQ(label_text(*world, "lose_title"), "DÉFAITE");
  bool english_log = false;
  for (const std::string& line : engine::log_lines()) {
    english_log = english_log || line == "toast: Only equal units merge";
  }
  EXPECT_TRUE(english_log);
}

std::vector<SavedCell> full_board() {
  std::vector<SavedCell> cells;
  // Melee units of levels 1, 2 and 3 take turns through the 15 cells: cell 4 gets 1 + 4 % 3, which
  // is level 2.
  for (int i = 0; i < 15; ++i) cells.push_back({i, 1 + i % 3, 0});
  return cells;
}

TEST_P(FailureToast, SaysWhyTheActionDidNothing) {
  const FailedAction& row = GetParam();
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  // Far more than a unit costs, so that a refused purchase can only be due to the board.
  game::GameManager::instance->setcoin(10000);
  testing_support::arrange_board(*world, row.board);
  // Taken after the board is arranged, so that the later comparison covers the player's action
  // alone.
  const auto before = testing_support::board_state(*world);
  // A row without a button is a drag between two screen points.
  if (row.button != nullptr) {
    ASSERT_TRUE(click(*world, row.button));
  } else {
    const glm::vec2 start = testing_support::screen_point(*world, cell_object(*world, row.from));
    // Beside the board: up the field, over the enemy's side.
    const glm::vec2 end = row.to >= 0
                              ? testing_support::screen_point(*world, cell_object(*world, row.to))
                              : glm::vec2(270.0f, 300.0f);
    testing_support::drag_through(*world, {start, end});
  }
  world->step();
  const game::Toast& toast = the<game::Toast>(*world);
  EXPECT_EQ(toast.message(), row.toast);
  // The expected text is empty when nothing failed, and its first character is enough to tell. No
  // toast may be shown in that case.
  EXPECT_EQ(shown(*world, "toast"), *row.toast != '\0');
  if (*row.toast != '\0') {
    EXPECT_EQ(testing_support::board_state(*world), before) << "a failed action changes nothing";
    // The message goes by itself.
    world->run_seconds(game::Toast::seconds + 0.1);
    EXPECT_FALSE(shown(*world, "toast"));
  }
}

// The board entries read cell, melee level, archer level: {1, 0, 1} is a level-1 archer in cell 1.
// It refuses a level-1 melee unit although the levels agree.
INSTANTIATE_TEST_SUITE_P(
    Actions, FailureToast,
    ::testing::Values(
        FailedAction{"MeleeOnAFullBoard", full_board(), "btn_monster_", 0, 0, "Board is full"},
        FailedAction{"ArcherOnAFullBoard", full_board(), "btn_warrior_", 0, 0, "Board is full"},
        FailedAction{
            "OnAnotherLevel", {{0, 1, 0}, {1, 2, 0}}, nullptr, 0, 1, "Only equal units merge"},
        FailedAction{
            "OnAnotherKind", {{0, 1, 0}, {1, 0, 1}}, nullptr, 0, 1, "Only equal units merge"},
        FailedAction{"BesideTheBoard", {{0, 1, 0}}, nullptr, 0, -1, "Drop units on the board"},
        FailedAction{"AMerge", {{0, 1, 0}, {1, 1, 0}}, nullptr, 0, 1, ""},
        FailedAction{"AMoveToAFreeCell", {{0, 1, 0}}, nullptr, 0, 2, ""},
        FailedAction{"ABuyWithRoom", {{0, 1, 0}}, "btn_monster_", 0, 0, ""}),
    [](const ::testing::TestParamInfo<FailedAction>& info) {
      return std::string(info.param.name);
    });

TEST(FailureToast, ShakesTheBuyButtonOfAFullBoard) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  game::GameManager::instance->setcoin(10000);
  testing_support::arrange_board(*world, full_board());
  auto* rect = world->find_object("btn_warrior_")->get_component<engine::RectTransform>();
  // The resting place is read before the click, because the shake moves this very value.
  const glm::vec2 home = rect->anchored_position;
  ASSERT_TRUE(click(*world, "btn_warrior_"));
  world->step();
  EXPECT_NE(rect->anchored_position, home);
  // Runs just past the shake's length. The button must be back exactly where it was, or repeated
  // failures would make it drift.
  world->run_seconds(game::Shake::seconds + 0.05);
  EXPECT_EQ(rect->anchored_position, home);
}

// --- merge preview ----------------------------------------------------------

TEST(MergePreview, ShowsTheNextLevelOnTheEqualUnitUnderTheDrag) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  // Cells 0 and 1 hold equal level-1 melee units, cell 3 a level-2 archer, and cell 2 stays free
  // for the second half of the test.
  testing_support::arrange_board(*world, {{0, 1, 0}, {1, 1, 0}, {3, 0, 2}});
  const auto& preview = the<game::MergePreview>(*world);
  // The pointer is pressed and moved but not yet released, because the preview belongs to a drag
  // in progress.
  testing_support::press_at(*world, testing_support::screen_point(*world, cell_object(*world, 0)));
  testing_support::move_to(*world, testing_support::screen_point(*world, cell_object(*world, 1)));
  ASSERT_TRUE(preview.showing());
  const game::Cadre& twin = testing_support::cell(*world, 1);
  // The list starts at level 1, so index 1 is the level-2 unit. The ghost has to match that unit's
  // shape and size.
  const auto* level_two = twin.list_dinosaurs[1]->get_component<engine::MeshRenderer>();
  EXPECT_EQ(preview.ghost->label, "2");
  EXPECT_EQ(preview.ghost->shape, level_two->shape);
  EXPECT_EQ(preview.ghost->size, level_two->size);
  EXPECT_FLOAT_EQ(preview.ghost->color.w, game::MergePreview::ghost_alpha);
  EXPECT_EQ(preview.ghost->object().position(), twin.pos->position());
  // Over a free cell the unit would only move.
  testing_support::move_to(*world, testing_support::screen_point(*world, cell_object(*world, 2)));
  EXPECT_FALSE(preview.showing());
  testing_support::release(*world);
  EXPECT_FALSE(preview.showing());
}

// --- army strength ----------------------------------------------------------

// Every key the level scene keeps in the store, with its value.
std::vector<std::pair<std::string, int>> store_of(engine::World& world) {
  std::vector<std::pair<std::string, int>> keys;
  engine::Preferences& prefs = world.prefs();
  // A missing key reads as -1, so a key that the forecast added or removed shows up as well as a
  // changed number.
  for (const char* key : {"level_general", "coin", "coin_monster", "coin_warrior", "count_monster",
                          "count_warrior", "sound", "vibration"}) {
    keys.emplace_back(key, prefs.get_int(key, -1));
  }
  // Two keys for each of the 15 cells, such as monster_type0 and warrior_type0.
  for (int i = 0; i < 15; ++i) {
    for (const char* prefix : {"monster_type", "warrior_type"}) {
      const std::string key = prefix + std::to_string(i);
      keys.emplace_back(key, prefs.get_int(key, -1));
    }
  }
  return keys;
}

// One board that is first forecast and then really fought; player_wins has to hold for both
// results.
struct ForecastCase {
  const char* name;
  int level;  // the shipped level fought, from 0
  std::vector<SavedCell> board;
  bool player_wins;
};

class StrengthForecast : public testing::TestWithParam<ForecastCase> {};

// The bar forecasts over frames, out of sight, and names the side that then
// wins the battle on the board; the store and the shown scene stay as they were.
TEST_P(StrengthForecast, NamesTheWinnerWithoutTouchingTheGame) {
  const ForecastCase& c = GetParam();
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  world->prefs().set_int("level_general", c.level);
  testing_support::arrange_board(*world, c.board);
  auto& bar = the<game::StrengthBar>(*world);
  ASSERT_NE(bar.forecaster, nullptr);
  // Snapshots of what a hidden battle could disturb: the store, the number of objects and the two
  // shared instances. They are compared as soon as the forecast has ended.
  const auto store_before = store_of(*world);
  const std::size_t objects_before = world->object_count();
  game::UiManager* ui = game::UiManager::instance.get();
  game::GameManager* progress = game::GameManager::instance.get();
  engine::clear_log();

  world->step();
  EXPECT_TRUE(bar.forecasting());
  EXPECT_EQ(label_text(*world, "txt_strength_player"), game::forecasting_text);
  // The step above was the first frame. The limit of 4000 turns a forecast that does not end into
  // a failed check.
  int frames = 1;
  while (bar.forecasting() && frames < 4000) {
    world->step();
    ++frames;
  }
  ASSERT_FALSE(bar.forecasting()) << "a forecast is known within a bounded number of frames";
  EXPECT_GT(frames, 2) << "the forecast is spread over frames";

  EXPECT_EQ(store_of(*world), store_before);
  EXPECT_EQ(world->object_count(), objects_before);
  EXPECT_EQ(game::UiManager::instance.get(), ui);
  EXPECT_EQ(game::GameManager::instance.get(), progress);
  EXPECT_EQ(engine::log_count("start follow") + engine::log_count("reached"), 0)
      << "the forecast's battle stays out of the player's log";

  // Copied before the fight starts, so that the prediction can be held against the battle that
  // follows.
  const game::ForecastResult forecast = bar.forecast();
  EXPECT_EQ(forecast.battles, 7);
  const bool player_favoured = forecast.player_favoured();
  EXPECT_EQ(label_text(*world, "txt_strength_player"),
            "YOU " + game::strength_text(bar.player_strength()));
  EXPECT_EQ(label_text(*world, "txt_strength_enemy"),
            game::strength_text(bar.enemy_strength()) + " ENEMY");
  EXPECT_FLOAT_EQ(bar.player_fill->fill_amount, static_cast<float>(forecast.player_share()));
  EXPECT_TRUE(shown(*world, "strength_bar"));

  ASSERT_TRUE(click(*world, "btn_fight"));
  EXPECT_FALSE(shown(*world, "strength_bar")) << "the bar is for the preparation";
  auto& board = testing_support::board_of(*world);
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return board.phase() == game::GameController::Phase::over; }, 240.0));
  // The phase says only that the battle has ended. The player has won when the enemy has neither
  // melee units nor archers left.
  const bool player_won = testing_support::enemies_of(*world).list_active_monsters.empty() &&
                          testing_support::enemies_of(*world).list_active_warriors.empty();
  // Forecast and battle are compared with the row one by one, so that a failure tells which of the
  // two went the other way.
  EXPECT_EQ(player_favoured, c.player_wins) << c.name;
  EXPECT_EQ(player_won, c.player_wins) << c.name;
}

// The level counts from 0, so 7 is level eight. In the boards, {14, 0, 2} puts a level-2 archer
// into the last cell.
INSTANTIATE_TEST_SUITE_P(
    Boards, StrengthForecast,
    testing::Values(ForecastCase{"AStrongBoardAtLevelOne", 0, {{0, 2, 0}, {14, 0, 2}}, true},
                    ForecastCase{"ALoneUnitAgainstLevelThree", 2, {{0, 1, 0}}, false},
                    // The old sum set this board well ahead (health x damage per second
                    // per unit makes the merged melee units look strong) and it loses.
                    ForecastCase{"AMergedBoardAtLevelEight", 7, {{0, 5, 0}, {14, 0, 3}}, false},
                    ForecastCase{"TheCurvesBoardAtLevelEight",
                                 7,
                                 {{0, 4, 0}, {1, 3, 0}, {2, 1, 0}, {14, 0, 4}, {13, 0, 3}},
                                 true}),
    [](const testing::TestParamInfo<ForecastCase>& info) { return info.param.name; });

TEST(StrengthForecast, OldSumMisledOnTheMergedLevelEightBoard) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  world->prefs().set_int("level_general", 7);
  testing_support::arrange_board(*world, {{0, 5, 0}, {14, 0, 3}});
  auto& board = testing_support::board_of(*world);
  const double player = game::army_strength(board.players_scripts->list_active_monsters,
                                            board.players_scripts->list_active_warriors);
  const double enemy = game::army_strength(board.enemies_script->list_active_monsters,
                                           board.enemies_script->list_active_warriors);
  // The margin keeps the claim clear of small differences: against an enemy sum of 100, 120 would
  // pass and 110 would not.
  EXPECT_GT(player, 1.15 * enemy) << "the old sum showed the player well ahead";
}

TEST(StrengthBar, WritesLargeArmiesWithTheirThousandsMarked) {
  // The four values cover zero, a number too short for a mark, one mark and two marks.
  EXPECT_EQ(game::strength_text(0.0), "0");
  EXPECT_EQ(game::strength_text(875.0), "875");
  EXPECT_EQ(game::strength_text(2875.0), "2,875");
  EXPECT_EQ(game::strength_text(524288000.0), "524,288,000");
}

// --- prices and coins -------------------------------------------------------

TEST(PricesInSight, TheAdvertButtonShowsThePriceThePurseCannotPay) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  // Only the archer price is changed, so that a label showing the other kind's price would be
  // noticed.
  game::GameManager::instance->set_actual_coin_warrior(260);
  world->step();
  // A first run has no coins: both kinds show their advert buttons.
  ASSERT_TRUE(shown(*world, "btn_monster_ads"));
  EXPECT_EQ(label_text(*world, "txt_price_monster_ads"), "4");
  EXPECT_EQ(label_text(*world, "txt_price_warrior_ads"), "260");
  game::GameManager::instance->set_actual_coin_warrior(16409);
  // One step is enough, since the label takes up the stored price on each frame.
  world->step();
  EXPECT_EQ(label_text(*world, "txt_price_warrior_ads"), "16,409");
  // The price label keeps its editor text, as before.
  EXPECT_EQ(label_text(*world, "txt_coin_monster"), "4");
  // A price written straight into the store shows on the next frame, and so
  // does the price again over a text written on the label in between.
  world->prefs().set_int("coin_monster", 1200);
  world->step();
  EXPECT_EQ(label_text(*world, "txt_price_monster_ads"), "1,200");
  world->find_object("txt_price_monster_ads")->get_component<engine::UiText>()->text = "?";
  world->step();
  EXPECT_EQ(label_text(*world, "txt_price_monster_ads"), "1,200");
  // With the whole store deleted the price key is gone as well, and the label has to fall to 0
  // instead of keeping its last number.
  world->prefs().delete_all();
  world->step();
  EXPECT_EQ(label_text(*world, "txt_price_monster_ads"), "0");
}

TEST(CoinsWritten, TheResultPanelShowsTheEarningsBesideACoin) {
  // The game's own text keeps its form; the amount beside the coin reads as
  // the purse does.
  const struct {
    int earnings;
    const char* text;
    const char* shown;
  } cases[] = {{120, "+120M", "+120"}, {16409, "+16409M", "+16,409"}, {0, "+0M", "+0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.earnings);
    // Each row gets a new world, so that the panel and the earnings of one cannot carry over to
    // the next.
    testing_support::TempDir dir;
    auto world = testing_support::make_level_world(dir.str());
    game::UiManager& ui = *game::UiManager::instance;
    // The earnings are set and the panel is opened directly, which gives exact amounts without a
    // battle.
    ui.total_coin_in_level = c.earnings;
    ui.show_lose();
    // Gives the panel time to open and write its amounts before they are read.
    world->run_seconds(1.6);
    ASSERT_TRUE(shown(*world, "lose_panel"));
    EXPECT_EQ(label_text(*world, "txt_earning_lose"), c.text);
    // The old text is still written but its component is disabled, which leaves the amount beside
    // the coin as the one to be seen.
    EXPECT_FALSE(world->find_object("txt_earning_lose")->get_component<engine::UiText>()->enabled);
    EXPECT_EQ(label_text(*world, "txt_earning_lose_coins"), c.shown);
    EXPECT_TRUE(shown(*world, "txt_earning_lose_coin"));
  }
}

}  // namespace

namespace {

TEST(Cards, EachLevelShowsItsHealthDamageAndSpeedFromTheUnitData) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  const game::LevelSceneData data = testing_support::shipped_level_data();
  // The pairs hold pointers into data, which outlives the loop, so the unit lists are not copied.
  for (const auto& [kind, spec] : {std::pair{std::string("monster"), &data.units.monster},
                                   std::pair{std::string("warrior"), &data.units.warrior}}) {
    for (std::size_t i = 0; i < spec->levels.size(); ++i) {
      const game::UnitLevelSpec& level = spec->levels[i];
      // Card names count levels from 1 and the data from 0: index 0 of the monster list belongs to
      // card_monster_1.
      const std::string card = "card_" + kind + "_" + std::to_string(i + 1);
      EXPECT_EQ(
          label_text(*world, card + "_stats"),
          "HP " + game::number_text(level.health) + "  DMG " + game::number_text(level.damage));
      // The cover stays the card's fourth child.
      EXPECT_EQ(world->find_object(card)->child(3)->name, card + "_cover");
    }
  }
  EXPECT_EQ(label_text(*world, "card_monster_1_speed"), "SPD 1/s");
  // A rate and not an interval: 0.83/s is about one blow in 1.2 s.
  EXPECT_EQ(label_text(*world, "card_warrior_1_speed"), "SPD 0.83/s");
}

}  // namespace

// --- advice after a defeat --------------------------------------------------

namespace {

struct TipCase {
  const char* name;
  std::vector<game::ForecastBoard::Cell> cells;  // the rest of the 15 cells are free
  int coin;
  int price_monster;
  int price_warrior;
  // The two counts act as the highest level reached of each kind. In the last rows of the table, 8
  // and 7 lead to a level-8 archer, while 3 and 3 lead to a level-4 melee unit.
  int count_monster;
  int count_warrior;
  const char* tip;
};

game::DefeatBoard defeat_of(const TipCase& c) {
  game::DefeatBoard defeat;
  defeat.board.cells = c.cells;
  // Pads a short row to the size of a board; rows that already have 15 cells stay as they are.
  defeat.board.cells.resize(15);
  defeat.coin = c.coin;
  defeat.price_monster = c.price_monster;
  defeat.price_warrior = c.price_warrior;
  defeat.count_monster = c.count_monster;
  defeat.count_warrior = c.count_warrior;
  return defeat;
}

std::vector<game::ForecastBoard::Cell> full_board_of_pairs() {
  // Level-1 melee pairs fill the rest of the board, and the single level-3 unit has no twin. The
  // level-2 archers are therefore the highest pair.
  std::vector<game::ForecastBoard::Cell> cells(15, {1, 0});
  cells[0] = {3, 0};
  cells[1] = {0, 2};
  cells[2] = {0, 2};
  return cells;
}

std::vector<game::ForecastBoard::Cell> full_board_without_pairs() {
  std::vector<game::ForecastBoard::Cell> cells;
  // Eight melee levels and seven archer levels make exactly 15 cells, no two of them equal, so
  // there is neither room to buy nor anything to merge.
  for (int level = 1; level <= 8; ++level) cells.push_back({level, 0});
  for (int level = 1; level <= 7; ++level) cells.push_back({0, level});
  return cells;
}

}  // namespace

TEST(DefeatAdvice, TipFitsTheBoard) {
  // The rows follow the order of the advice: buy when coins and a free cell allow it, else merge
  // the highest pair, else name the next unlock. The first row holds a pair too, which shows that
  // buying comes before merging.
  const TipCase cases[] = {
      {"coins and a free cell: the cheaper kind",
       {{2, 0}, {2, 0}},
       300,
       260,
       132,
       2,
       1,
       "Tip: buy an archer, the cheaper kind at 132 coins"},
      {"a tie in price: a melee unit",
       {{1, 0}},
       4,
       4,
       4,
       1,
       1,
       "Tip: buy a melee unit, the cheaper kind at 4 coins"},
      {"too few coins: merge the pair",
       {{2, 0}, {2, 0}, {0, 1}},
       100,
       132,
       132,
       2,
       1,
       "Tip: merge your two level-2 melee units into a level 3"},
      {"a full board: merge the highest pair", full_board_of_pairs(), 5000, 4, 4, 3, 2,
       "Tip: merge your two level-2 archers into a level 3"},
      {"nothing to buy or merge: the next unlock", full_board_without_pairs(), 0, 900, 900, 8, 7,
       "Tip: next to unlock, a level-8 archer: merge two of level 7"},
      {"an empty purse and one unit: the next unlock",
       {{3, 0}},
       0,
       260,
       260,
       3,
       3,
       "Tip: next to unlock, a level-4 melee unit: merge two of level 3"},
  };
  for (const TipCase& c : cases) {
    EXPECT_EQ(game::defeat_tip(defeat_of(c)), c.tip) << c.name;
  }
}

TEST(DefeatAdvice, LosePanelShowsTheForecastWhatHappenedAndATip) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  // Counted from 0, this is the third level. It beats two level-1 melee units, so the battle ends
  // on the lose panel.
  world->prefs().set_int("level_general", 2);
  world->prefs().set_int("coin", 0);
  testing_support::arrange_board(*world, {{0, 1, 0}, {1, 1, 0}});
  auto& bar = the<game::StrengthBar>(*world);
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return !bar.forecasting(); }, 60.0));
  ASSERT_TRUE(click(*world, "btn_fight"));
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return shown(*world, "lose_panel"); }, 240.0));
  // The bar keeps the forecast that stood when the fight began. Without one, the comparison below
  // would say nothing about the line on the panel.
  ASSERT_TRUE(bar.fought_forecast().has_value());
  EXPECT_EQ(label_text(*world, "txt_lose_forecast"),
            game::defeat_forecast_line(bar.fought_forecast()));
  EXPECT_EQ(label_text(*world, "txt_lose_forecast").rfind("Forecast: the enemy wins with ", 0), 0u);
  EXPECT_EQ(label_text(*world, "txt_lose_result").rfind("Battle: the enemy won with ", 0), 0u);
  EXPECT_EQ(label_text(*world, "txt_lose_tip").rfind("Tip: ", 0), 0u);
}
