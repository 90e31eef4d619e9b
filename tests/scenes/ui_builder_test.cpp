/*
 * Checks the interface a level scene builds from its JSON layout: which parts exist and are bound,
 * where they land on the screen, what a damaged layout does, which fighter each unit picture shows
 * and how colours are read. The tests of the shipped layout take their world from
 * make_level_world, while the damaged one assembles its own asset folder and loads the scene
 * itself. Complaints are read back from the engine's log, so a test that counts them clears the
 * log before the load it watches. The colour test needs no world and calls the reader directly.
 */
#include "scenes/ui_builder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "interface/ui_manager.h"
#include "platform/figure.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "support/level_world.h"
#include "support/pointer.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

constexpr float min_touch = 44.0f;     // points
constexpr float banner_strip = 50.0f;  // points kept free at the bottom

// Counts the layout's complaints since the log was last cleared, which makes the result meaningful
// only after a clear_log() placed before the scene load.
int layout_complaints() {
  int lines = 0;
  for (const auto& line : engine::log_lines()) {
    // Searching backwards from position 0 can match only at the start of the line, so a line that
    // merely quotes the prefix further on is not counted.
    if (line.rfind("interface layout:", 0) == 0) ++lines;
  }
  return lines;
}

TEST(UiLayout, TheShippedLayoutBuildsEveryPartAndBindsEveryButton) {
  testing_support::TempDir dir;
  // Cleared before the world is made, because building the level scene is what writes the
  // complaints.
  engine::clear_log();
  auto world = testing_support::make_level_world(dir.str());
  EXPECT_EQ(layout_complaints(), 0);
  // Looks at every line, not just those with the layout prefix, so an unbound button reported in
  // other words around "nothing bound" fails too, with the line as the message.
  for (const auto& line : engine::log_lines()) {
    EXPECT_EQ(line.find("nothing bound"), std::string::npos) << line;
  }
  game::UiManager& ui = *game::UiManager::instance;
  for (const auto* field :
       {&ui.card_panel, &ui.ingame, &ui.winpanel, &ui.lose_panel, &ui.game_control, &ui.btn_retr,
        &ui.btn_cadre, &ui.btn_setting, &ui.setting_panel, &ui.btn_warrior_ads, &ui.btn_warrior_,
        &ui.btn_monster_ads, &ui.btn_monster_, &ui.scroll_monster, &ui.scroll_warrior,
        &ui.msg_reward_video, &ui.new_character_monster_panel, &ui.new_character_warrior_panel}) {
    EXPECT_TRUE(*field);
  }
  // Objects are named after the fields that hold them.
  EXPECT_EQ(ui.btn_monster_->name, "btn_monster_");
  EXPECT_EQ(ui.txt_coin_warrior->object().name, "txt_coin_warrior");
}

// Works in points, not pixels: pixel distances are divided by the interface scale, so the limits
// hold whatever the size of the test screen. Screen y grows downwards, hence the subtraction from
// the screen height wherever a distance from the bottom is needed.
TEST(UiLayout, EveryButtonIsAFingerWideAndThePlayControlsSitUnderTheBoardAboveTheBanner) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  const float scale = engine::ui_scale(*world);

  // The board's cells on screen, in points from the bottom.
  float board_bottom = 1e9f;
  // Projects two points of each of the 15 cells, 0.95 in front of and behind its centre, and keeps
  // the lowest on screen. Taking the centres alone would let a button overlap the near edge of the
  // front row unnoticed.
  for (int i = 0; i < 15; ++i) {
    const glm::vec3 p = testing_support::cell_object(*world, i).position();
    for (float dz : {-0.95f, 0.95f}) {
      const glm::vec2 s = testing_support::screen_point(*world, p + glm::vec3(0.0f, 0.0f, dz));
      board_bottom = std::min(board_bottom, (world->screen_size().y - s.y) / scale);
    }
  }
  const char* play_controls[] = {"btn_monster_",    "btn_monster_ads", "btn_warrior_",
                                 "btn_warrior_ads", "btn_fight",       "btn_retr"};
  for (const char* name : play_controls) {
    engine::SceneObject* button = world->find_object(name);
    ASSERT_NE(button, nullptr) << name;
    // A play control may be hidden at this moment, so it is switched on just to be measured and
    // then put back, which keeps one button's measurement from changing the state the next one
    // sees.
    const bool was = button->active_self();
    button->set_active(true);
    const auto rect = engine::screen_rect(*button);
    ASSERT_TRUE(rect) << name;
    // The rectangle's y is its upper edge, so the lower edge is y + height. With a 1920 pixel high
    // screen at scale 2, a button at y 1700 and 100 high has its bottom at (1920 - 1800) / 2 = 60
    // points, clear of the 50 point strip.
    const float bottom = (world->screen_size().y - (rect->y + rect->height)) / scale;
    const float top = (world->screen_size().y - rect->y) / scale;
    EXPECT_GE(bottom, banner_strip) << name;
    EXPECT_LT(top, board_bottom) << name << " covers the board";
    // The lower third is taken from a height of 960 points, so the top edge must stay below 320
    // points.
    EXPECT_LT(top, 960.0f / 3.0f) << name << " is out of the lower third";
    button->set_active(was);
  }

  // Every panel open at once: each button keeps its size.
  for (const char* panel : {"winpanel", "lose_panel", "card_panel", "setting_panel",
                            "new_character_monster_panel", "new_character_warrior_panel",
                            "no_thanks_btn", "btn_retr", "btn_monster_", "btn_warrior_"}) {
    // The panels are opened because the walk below goes over the interface on screen, and buttons
    // inside a closed panel would escape the size check.
    world->find_object(panel)->set_active(true);
  }
  std::set<std::string> buttons;
  for (const engine::UiNode& node : engine::screen_ui(*world)) {
    if (node.object->get_component<engine::UiButton>() == nullptr) continue;
    // The names are collected so that the list below can prove the size check really met each
    // button; without it, a button missing from the walk would pass silently.
    buttons.insert(node.object->name);
    EXPECT_GE(node.rect.width / scale, min_touch) << node.object->name;
    EXPECT_GE(node.rect.height / scale, min_touch) << node.object->name;
  }
  for (const char* name :
       {"btn_setting", "btn_open_card_panel", "btn_retr", "btn_monster_", "btn_monster_ads",
        "btn_warrior_", "btn_warrior_ads", "btn_fight", "button_Claim", "no_thanks_btn",
        "btn_retry", "btn_show_monsters", "btn_show_warriors", "btn_close_card_panel", "btn_sound",
        "btn_vibration", "btn_close", "btn_close_new_character_monster_panel",
        "btn_close_new_character_warrior_panel"}) {
    // A set holds a name once, so this says that the button was met, not how many objects carry
    // its name.
    EXPECT_EQ(buttons.count(name), 1u) << name;
  }
}

TEST(UiLayout, ABrokenLayoutIsLoggedAndTheLevelStillPlays) {
  // The complaints are provoked on purpose, so they are kept out of the test's output; they can
  // still be counted in the log.
  engine::set_log_echo(false);
  testing_support::TempDir assets;
  // The board, units and levels are the real ones, so whatever goes wrong comes from the ui.json
  // written next.
  for (const char* file : {"board.json", "units.json", "levels.json"}) {
    std::filesystem::copy_file(std::filesystem::path(CADRE_SOURCE_DIR) / "assets" / file,
                               assets.path() / file);
  }
  // Each element breaks a different rule: a colour that is no colour together with an unknown
  // call, a monster level that does not exist, an unknown unit kind, and an element without a
  // name. The parts the interface manager expects are nearly all absent as well.
  std::ofstream(assets.path() / "ui.json") << R"({"canvases": [{"name": "c", "children": [
      {"name": "btn_fight", "rect": {"anchor": [0.5, 0], "size": [200, 100], "pos": [0, 60]},
       "image": {"color": "not a colour"}, "button": "btn_fly"},
      {"name": "far_fighter", "figure": {"kind": "monster", "level": 40}},
      {"name": "odd_fighter", "figure": {"kind": "dragon", "level": 1}},
      {"rect": {"stretch": 0}}]}]})";
  testing_support::TempDir store;
  engine::Settings settings = testing_support::headless_settings(store.str());
  settings.set("asset_dir", assets.str());
  engine::World world(settings);
  game::register_scenes(world);
  // Drops what start-up wrote, so the counts below belong to this scene load.
  engine::clear_log();
  world.load_scene(game::level_scene_name);
  world.run_frames(3);
  EXPECT_GT(layout_complaints(), 3) << "missing parts, the unnamed element, the unknown call";
  EXPECT_EQ(engine::log_count("interface layout: button btn_fight calls btn_fly, which nothing "
                              "exposes"),
            1);
  EXPECT_EQ(engine::log_count("interface layout: far_fighter names no monster of level 40"), 1);
  EXPECT_EQ(
      engine::log_count("interface layout: odd_fighter names an unknown unit kind \"dragon\""), 1);
  // The operations run without their parts.
  game::UiManager& ui = *game::UiManager::instance;
  ui.btn_fight();
  ui.btn_add_monster();
  ui.btn_open_card_panel();
  ui.show_win();
  world.run_seconds(3.0);
  // The stored level must be 1 after show_win() although this layout has no win panel to show.
  EXPECT_EQ(world.prefs().get_int("level_general"), 1);
  // The echo switch is not tied to this world, so it is turned back on for the tests that follow.
  // The checks above are EXPECTs, which do not leave the test early, so a failed one still gets
  // here.
  engine::set_log_echo(true);
}

// Every unit picture of the interface is the player's fighter of its kind
// and level in that level's gear, drawn as it is; a locked card's cover
// holds the same fighter as a dark silhouette. No picture is a painted body.
TEST(UiLayout, EveryUnitPictureIsThePlayersFighterOfItsKindAndLevel) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  const game::LevelSceneData data = testing_support::shipped_level_data();
  auto expect_fighter = [&](const std::string& name, engine::Figure::Build build,
                            const game::UnitLevelSpec& level, bool dark) {
    // Adds the object's name to each failure inside. An ASSERT in this lambda leaves only the
    // lambda, so the other pictures are still checked.
    SCOPED_TRACE(name);
    const engine::SceneObject* object = world->find_object(name);
    ASSERT_NE(object, nullptr);
    const auto* figure = object->get_component<engine::Figure>();
    const auto* image = object->get_component<engine::UiImage>();
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(figure->build, build);
    EXPECT_EQ(figure->side, engine::Figure::Side::Player);
    EXPECT_EQ(figure->gear, level.gear);
    EXPECT_TRUE(image->enabled);
    // Averages red, green and blue and leaves alpha out: (0.05, 0.05, 0.08) gives 0.06 and counts
    // as dark, however opaque it is.
    const float light = (image->color.x + image->color.y + image->color.z) / 3.0f;
    if (dark) {
      EXPECT_LT(light, 0.1f);
    } else {
      EXPECT_EQ(image->color, glm::vec4(1.0f));
    }
  };
  const struct {
    const char* kind;
    engine::Figure::Build build;
    const std::vector<game::UnitLevelSpec>& levels;
  } kinds[] = {{"monster", engine::Figure::Build::Melee, data.units.monster.levels},
               {"warrior", engine::Figure::Build::Archer, data.units.warrior.levels}};
  for (const auto& kind : kinds) {
    for (std::size_t i = 0; i < kind.levels.size(); ++i) {
      // Names count levels from 1 while the vector counts from 0, so index 0 belongs to
      // card_monster_1_model and card_monster_1_silhouette.
      const std::string level = std::to_string(i + 1);
      const std::string card = std::string("card_") + kind.kind + "_" + level;
      expect_fighter(card + "_model", kind.build, kind.levels[i], false);
      expect_fighter(card + "_silhouette", kind.build, kind.levels[i], true);
      const engine::SceneObject* silhouette = world->find_object(card + "_silhouette");
      ASSERT_NE(silhouette, nullptr);
      EXPECT_EQ(silhouette->parent(), world->find_object(card)->child(3)) << "in the cover";
      // The first level has no unlock picture to look for; the first one checked is
      // unlock_monster_2_model.
      if (i > 0) {
        expect_fighter(std::string("unlock_") + kind.kind + "_" + level + "_model", kind.build,
                       kind.levels[i], false);
      }
    }
    for (const char* button : {"btn_%s_icon", "btn_%s_adsicon"}) {
      char name[64];
      // The list entry serves as the format, so "btn_%s_icon" becomes btn_monster_icon or
      // btn_warrior_icon. Both button pictures show the first level's gear.
      std::snprintf(name, sizeof name, button, kind.kind);
      expect_fighter(name, kind.build, kind.levels.front(), false);
    }
  }
  for (const engine::UiImage* image : world->find_objects_of_type<engine::UiImage>(true)) {
    EXPECT_NE(image->sprite.rfind("unit:", 0), 0u) << image->object().name;
  }
}

// The rows cover hex with and without alpha, lists of three and four numbers, and values that
// cannot be read. A missing alpha reads as 1, and numbers outside 0 to 1 are clamped, so [2, -1,
// 0, 0.5] becomes (1, 0, 0, 0.5).
TEST(UiLayout, ColoursReadFromHexOrNumbers) {
  const struct {
    const char* json;
    glm::vec4 expected;
  } rows[] = {
      {R"("#FF000080")", {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}},
      {R"("#00ff00")", {0.0f, 1.0f, 0.0f, 1.0f}},
      {R"([0.5, 0.25, 1])", {0.5f, 0.25f, 1.0f, 1.0f}},
      {R"([2, -1, 0, 0.5])", {1.0f, 0.0f, 0.0f, 0.5f}},
      {R"("#GG0000")", {0.1f, 0.2f, 0.3f, 0.4f}},
      {R"("red")", {0.1f, 0.2f, 0.3f, 0.4f}},
      {R"([1, 2])", {0.1f, 0.2f, 0.3f, 0.4f}},
  };
  for (const auto& row : rows) {
    const auto parsed = engine::Json::parse(row.json);
    ASSERT_TRUE(parsed.ok()) << row.json;
    // The fallback has four different components that no valid row expects, so a bad value must
    // return it whole; a reader that kept the good parts of "#GG0000" would be caught.
    const glm::vec4 c = game::read_color(parsed.value, {0.1f, 0.2f, 0.3f, 0.4f});
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c[i], row.expected[i]) << row.json << " " << i;
  }
}

}  // namespace
