/*
 * Checks the line-ups made for level numbers inside and past the data's templates, first as plain
 * data and then in a running level scene. The data tests call level_line_up directly and reduce
 * its result to kinds, levels, places or one summed strength. The scene tests store a level,
 * rebuild the world from it, and read the champion, its bar and the enemy rosters back. Level
 * numbers count from 1 as the player reads them, while the game manager stores them from 0.
 */
#include "scenes/level/endless_levels.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/champion.h"
#include "battle/enemies.h"
#include "battle/manage_level.h"
#include "battle/monster.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "platform/figure.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::shown;

// Adds up an army's strength with a unit of level n worth 2 to the power n - 1, so two units of
// one level weigh as much as one of the next. Levels 1, 1 and 3 give 1 + 1 + 4 = 6. Decorations
// add nothing.
double size_of(const game::LevelSpec& level) {
  double size = 0.0;
  for (const auto& unit : level.units) {
    if (unit.kind == "monster" || unit.kind == "warrior") size += std::ldexp(1.0, unit.level - 1);
  }
  return size;
}

// Keeps the order of the units and leaves out names and positions, so two line-ups compare equal
// when the same kinds and levels come in the same order.
std::vector<std::pair<std::string, int>> fighters(const game::LevelSpec& level) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& unit : level.units) {
    if (unit.kind != "decoration") out.emplace_back(unit.kind, unit.level);
  }
  return out;
}

// Every fighter of a line-up past the templates is of a level the data
// gives, on its own place inside the field, at most the places of its kind.
void expect_on_the_field(const game::LevelSpec& level, const game::UnitsSpec& units,
                         const game::BoardSpec& board) {
  int melee = 0;
  int archers = 0;
  // Insertion reports false for a pair already in the set, which is how a shared place is found.
  // The match is exact, so units a hair apart count as two places.
  std::set<std::pair<float, float>> places;
  for (const auto& unit : level.units) {
    if (unit.kind == "decoration") continue;
    const auto& kind = unit.kind == "monster" ? units.monster : units.warrior;
    (unit.kind == "monster" ? melee : archers)++;
    EXPECT_GE(unit.level, 1) << level.name << " " << unit.name;
    // Unit levels count from 1, so the number of level entries is itself the highest valid level.
    EXPECT_LE(static_cast<std::size_t>(unit.level), kind.levels.size())
        << level.name << " " << unit.name;
    EXPECT_TRUE(places.insert({unit.position.x, unit.position.z}).second)
        << level.name << ": two units on one place";
    // Keeps one unit of distance from the side and far edges, and z above 0 keeps the army on its
    // own half. On a 12 by 26 field that allows x between -5 and 5 and z between 0 and 12.
    EXPECT_LT(std::abs(unit.position.x), board.ground_size.x / 2.0f - 1.0f) << level.name;
    EXPECT_GT(unit.position.z, 0.0f) << level.name;
    EXPECT_LT(unit.position.z, board.ground_size.y / 2.0f - 1.0f) << level.name;
  }
  EXPECT_GE(melee + archers, 1) << level.name;
  EXPECT_LE(melee, game::field_places_per_kind) << level.name;
  EXPECT_LE(archers, game::field_places_per_kind) << level.name;
}

TEST(EndlessLevels, TheTemplatesPlayAsTheyAreAndTheLevelsPastThemAreMadeTheSameEveryTime) {
  const game::LevelSceneData data = testing_support::shipped_level_data();
  const int count = static_cast<int>(data.levels.size());
  ASSERT_GE(count, 30);
  for (int number = 1; number <= count; ++number) {
    // Boss levels carry a champion, so they are not held to the plain template here; the champion
    // test below covers them.
    if (game::is_boss_level(number)) continue;
    // Level 1 is template 0, hence the index one below the number.
    EXPECT_EQ(fighters(game::level_line_up(number, data.levels, data.units)),
              fighters(data.levels[static_cast<std::size_t>(number - 1)]))
        << "level " << number;
  }
  for (const int number : {count + 1, count + 7, 64, 100, 257, 1000}) {
    // Two calls with the same arguments must agree on names and exact positions too, so nothing in
    // the making may depend on a clock, on shared random state or on earlier calls.
    const game::LevelSpec first = game::level_line_up(number, data.levels, data.units);
    const game::LevelSpec again = game::level_line_up(number, data.levels, data.units);
    EXPECT_EQ(first.name, "level_" + std::to_string(number));
    EXPECT_EQ(fighters(first), fighters(again)) << "level " << number;
    // A fatal check, because the loop below indexes both lists with one counter.
    ASSERT_EQ(first.units.size(), again.units.size());
    for (std::size_t i = 0; i < first.units.size(); ++i) {
      EXPECT_EQ(first.units[i].name, again.units[i].name);
      EXPECT_EQ(first.units[i].position, again.units[i].position);
    }
    expect_on_the_field(first, data.units, data.board);
  }
}

TEST(EndlessLevels, ArmiesPastTheTemplatesNeverShrinkAndFillThePlacesWhenTheLevelsTopOut) {
  game::LevelSceneData data = testing_support::shipped_level_data();
  const int count = static_cast<int>(data.levels.size());
  // The last template sets the floor, so the first generated level may not be weaker than the
  // level just before the generated ones.
  double last = size_of(data.levels.back());
  for (int number = count + 1; number <= count + 200; ++number) {
    // Skipping boss levels leaves the running minimum as it was, so the ordinary level after a
    // boss is compared with the ordinary level before it.
    if (game::is_boss_level(number)) continue;
    const double size = size_of(game::level_line_up(number, data.levels, data.units));
    EXPECT_GE(size, last) << "level " << number;
    last = size;
  }

  // Units that top out at levels 3 and 2: later armies grow in count up to
  // every place, and the farthest level is made at once.
  data.units.monster.levels.resize(3);
  // The data is this test's own copy, so cutting the level lists short here does not reach the
  // other tests.
  data.units.warrior.levels.resize(2);
  std::size_t previous = 0;
  // The last number is the largest 32-bit int, so making the line-up must neither step past it nor
  // loop once for each level up to it.
  for (const int number : {count + 1, count + 20, count + 80, 2147483647}) {
    const game::LevelSpec level = game::level_line_up(number, data.levels, data.units);
    expect_on_the_field(level, data.units, data.board);
    EXPECT_GE(fighters(level).size(), previous) << "level " << number;
    previous = fighters(level).size();
  }
  // After the loop this holds the army size of the farthest level, which must be the full count.
  EXPECT_EQ(previous, game::most_generated_fighters());

  // Hits that pay nothing: the armies stop growing, and a level far on is
  // still made at once.
  data.units.monster.levels.front().hit_coin = 0;
  expect_on_the_field(game::level_line_up(2147483647, data.levels, data.units), data.units,
                      data.board);
}

TEST(EndlessLevels, ABossLevelIsLedByOneChampionOfItsStrongestLevel) {
  const game::LevelSceneData data = testing_support::shipped_level_data();
  for (int number = 1; number <= 120; ++number) {
    const game::LevelSpec level = game::level_line_up(number, data.levels, data.units);
    int champions = 0;
    int strongest = 0;
    // The strongest level has to be known before any champion is compared, because the champion
    // may come anywhere in the list. Hence two passes.
    for (const auto& unit : level.units) {
      if (unit.kind != "decoration") strongest = std::max(strongest, unit.level);
    }
    for (const auto& unit : level.units) {
      if (!unit.champion) continue;
      ++champions;
      EXPECT_EQ(unit.kind, "monster") << level.name;
      EXPECT_EQ(unit.level, strongest) << level.name;
    }
    EXPECT_EQ(champions, game::is_boss_level(number) ? 1 : 0) << "level " << number;
  }
  // Zero would pass a plain test for divisibility by ten, so it is checked on its own.
  EXPECT_FALSE(game::is_boss_level(0));
  EXPECT_FALSE(game::is_boss_level(5));
  EXPECT_NE(game::champion_name_for_level(10), game::champion_name_for_level(20));
  // A multiple of ten just below the 32-bit limit: the name must still be found when the level
  // number is that large.
  EXPECT_FALSE(game::champion_name_for_level(2147483640).empty());
}

// Silences the log echo around each test and gives it a store of its own. GoogleTest makes a new
// fixture for each test, so saved levels do not pass from one test to another, while the worlds
// opened within one test share the same directory.
class BossLevel : public ::testing::Test {
 protected:
  void SetUp() override { engine::set_log_echo(false); }
  void TearDown() override { engine::set_log_echo(true); }

  // Opens the level the player reads as `number`.
  std::unique_ptr<engine::World> open_level(int number) {
    // The world comes first because the game manager is reached through its instance. The reload
    // is needed since this world was built from the level stored before. Opening level 10 stores
    // 9.
    auto world = testing_support::make_level_world(dir.str());
    game::GameManager::instance->setLevel(number - 1);
    testing_support::reload_level(*world);
    return world;
  }

  testing_support::TempDir dir;
};

TEST_F(BossLevel, TheChampionIsBuiltLargerCrownedAndCapedAndStrongerThanItsArmy) {
  for (const int number : {10, 40}) {
    auto world = open_level(number);
    const auto champions = world->find_objects_of_type<game::Champion>();
    // Fatal, since the next line takes the first entry of the list.
    ASSERT_EQ(champions.size(), 1u) << "level " << number;
    const game::Champion& champion = *champions.front();
    EXPECT_EQ(champion.title, game::champion_name_for_level(number));
    const auto* unit = champion.object().get_component<game::Monster>();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->is_enemy);
    const auto* figure = champion.object().get_component<engine::Figure>();
    ASSERT_NE(figure, nullptr);
    for (const char* gear : {"crown", "cape"}) {
      EXPECT_NE(std::find(figure->gear.begin(), figure->gear.end(), gear), figure->gear.end())
          << gear;
    }
    const float height = champion.object().get_component<engine::MeshRenderer>()->size.y;
    for (const auto* other : world->find_objects_of_type<game::Monster>()) {
      // The champion is itself a monster, so it is left out by pointer. The player's own units are
      // left out as well, because only its army has to be weaker.
      if (other == unit || !other->is_enemy) continue;
      EXPECT_GT(unit->health, other->health);
      EXPECT_GT(unit->damage, other->damage);
      EXPECT_GT(height, other->object().get_component<engine::MeshRenderer>()->size.y);
    }
    for (const auto* other : world->find_objects_of_type<game::Warrior>()) {
      if (!other->is_enemy) continue;
      EXPECT_GT(unit->health, other->health);
      EXPECT_GT(unit->damage, other->damage);
    }
    // The champion fights in the enemy roster like its army.
    const auto& roster = world->find_object_of_type<game::Enemies>()->list_active_monsters;
    EXPECT_NE(std::find(roster.begin(), roster.end(), unit), roster.end());
  }
}

TEST_F(BossLevel, TheTopBarNamesTheChampionFallsWithItsHealthAndGoesWhenItDies) {
  auto world = open_level(20);
  EXPECT_TRUE(shown(*world, "champion_bar"));
  EXPECT_EQ(testing_support::label_text(*world, "champion_name"),
            game::champion_name_for_level(20));
  auto* unit =
      world->find_object_of_type<game::Champion>()->object().get_component<game::Monster>();
  const auto* fill = world->find_object("champion_fill")->get_component<engine::UiImage>();
  EXPECT_FLOAT_EQ(fill->fill_amount, 1.0f);
  // The bar shows the share of health left: a quarter taken leaves 0.75, and a further half leaves
  // 0.25. A frame runs after each hit before the fill is read.
  unit->decrease_health(unit->max_health / 4);
  world->run_frames(1);
  EXPECT_FLOAT_EQ(fill->fill_amount, 0.75f);
  unit->decrease_health(unit->max_health / 2);
  world->run_frames(1);
  EXPECT_FLOAT_EQ(fill->fill_amount, 0.25f);
  EXPECT_TRUE(shown(*world, "champion_bar"));
  // Takes the full health from a unit that has a quarter left, so the hit is larger than what
  // remains and must still end in a normal death.
  unit->decrease_health(unit->max_health);
  world->run_frames(1);
  EXPECT_FALSE(unit->active);
  EXPECT_FALSE(shown(*world, "champion_bar"));
}

TEST_F(BossLevel, TheIntroductionShowsForAMomentWithoutHoldingTheFightBack) {
  auto world = open_level(30);
  EXPECT_TRUE(shown(*world, "champion_intro"));
  EXPECT_EQ(testing_support::label_text(*world, "champion_intro_name"),
            game::champion_name_for_level(30));
  EXPECT_EQ(testing_support::label_text(*world, "champion_intro_heading"), "BOSS FIGHT");
  // A script's press on FIGHT at frame 30 lands while the banner is up.
  world->run_frames(28);
  EXPECT_TRUE(shown(*world, "champion_intro"));
  ASSERT_TRUE(testing_support::click(*world, "btn_fight"));
  EXPECT_EQ(world->find_object_of_type<game::GameController>()->phase(),
            game::GameController::Phase::fighting);
  const auto* bar = world->find_object_of_type<game::ChampionBar>();
  const auto* place = world->find_object("champion_bar")->get_component<engine::RectTransform>();
  // The 28 frames above have already used part of the introduction, so running its whole length
  // from here surely passes its end.
  world->run_seconds(bar->intro_seconds);
  EXPECT_FALSE(shown(*world, "champion_intro"));
  EXPECT_TRUE(shown(*world, "champion_bar"));
  // The board phase's bars have gone with the fight: the champion's takes their place.
  EXPECT_FLOAT_EQ(place->anchored_position.y, -bar->fight_top);
}

TEST_F(BossLevel, AnOrdinaryLevelShowsNoChampion) {
  // These levels lie next to the boss levels 10 and 30, where an off-by-one in the numbering would
  // show.
  for (const int number : {9, 31}) {
    auto world = open_level(number);
    EXPECT_TRUE(world->find_objects_of_type<game::Champion>().empty());
    EXPECT_FALSE(shown(*world, "champion_bar"));
    EXPECT_FALSE(shown(*world, "champion_intro"));
  }
}

TEST_F(BossLevel, ALevelPastTheTemplatesIsStoredAndComesBackWithItsArmy) {
  const int count = static_cast<int>(testing_support::shipped_level_data().levels.size());
  // The stored number counts from 0, so the level played is one higher, and both lie past the last
  // template.
  const int stored = count + 14;
  {
    // The inner scope destroys the first world before the second one opens the same directory, so
    // the level must come back from the store and not from live objects.
    auto world = testing_support::make_level_world(dir.str());
    game::GameManager::instance->setLevel(stored);
    world->run_frames(2);
  }
  auto world = testing_support::make_level_world(dir.str());
  EXPECT_EQ(game::GameManager::instance->getlevel(), stored);
  const auto* level = world->find_object_of_type<game::ManageLevel>();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->object().name, "level_" + std::to_string(stored + 1));
  const auto* enemies = world->find_object_of_type<game::Enemies>();
  // Monsters and warriors sit in separate rosters, so their sizes are added before being compared
  // with the line-up's fighters, decorations excluded.
  EXPECT_EQ(enemies->list_active_monsters.size() + enemies->list_active_warriors.size(),
            fighters(game::level_line_up(stored + 1, testing_support::shipped_level_data().levels,
                                         testing_support::shipped_level_data().units))
                .size());
}

}  // namespace
