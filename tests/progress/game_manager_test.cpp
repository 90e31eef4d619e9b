#include "progress/game_manager.h"

#include <climits>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/ads.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "scenes/scenes.h"
#include "support/test_world.h"

namespace {

using game::GameManager;

const std::map<std::string, int> first_run_ints = {{"level_general", 0}, {"firsttime_genaral", 0},
                                                   {"coin", 0},          {"count_warrior", 1},
                                                   {"count_monster", 1}, {"coin_warrior", 4},
                                                   {"coin_monster", 4},  {"sound", 1},
                                                   {"vibration", 1},     {"music", 1}};

class GameManagerTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world = testing_support::make_game_world(dir.str());

  void boot() {
    world->load_scene(game::splash_scene_name);
    world->step();
  }
  engine::Preferences& prefs() { return world->prefs(); }
  void restart() {
    world.reset();
    world = testing_support::make_game_world(dir.str());
  }
};

TEST_F(GameManagerTest, FreshInstallWritesExactlyTheFirstRunValues) {
  boot();
  for (const auto& [key, value] : first_run_ints) {
    EXPECT_TRUE(prefs().has_key(key)) << key;
    EXPECT_EQ(prefs().get_int(key), value) << key;
  }
  EXPECT_EQ(prefs().get_string("name_server"), "none");
  EXPECT_EQ(prefs().get_string("ID_server"), "none");
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(prefs().get_int("monster_type" + std::to_string(i)), i == 2 ? 1 : 0) << i;
    EXPECT_EQ(prefs().get_int("warrior_type" + std::to_string(i)), i == 12 ? 1 : 0) << i;
    EXPECT_TRUE(prefs().has_key("monster_type" + std::to_string(i)));
  }
  // Cell keys stop at 14: a cell index of 15 or more reads as an empty cell.
  EXPECT_FALSE(prefs().has_key("monster_type15"));
  EXPECT_EQ(GameManager::instance->get_save_monster(15), 0);
  EXPECT_EQ(GameManager::instance->get_save_warrior(20), 0);
}

TEST_F(GameManagerTest, LaterLaunchRewritesNothingWhileTheMarkerExists) {
  boot();
  auto& gm = *GameManager::instance;
  gm.setcoin(0);
  gm.set_actual_coin_monster(0);
  gm.set_save_monster(2, 0);
  gm.set_sound(0);
  world->step();
  restart();
  boot();
  auto& again = *GameManager::instance;
  EXPECT_EQ(again.getcoin(), 0);
  EXPECT_EQ(again.get_actual_coin_monster(), 0);
  EXPECT_EQ(again.get_save_monster(2), 0);
  EXPECT_EQ(again.get_sound(), 0);
}

// Only the marker's presence counts: a row the store cannot read as a value
// (an integer beyond 32 bits, another kind, no value) still means a later
// launch, and the progress is left as it is.
TEST_F(GameManagerTest, AnyStoredMarkerRowMeansNotTheFirstRun) {
  const char* markers[] = {
      "UPDATE prefs SET value = 1099511627776 WHERE key = 'firsttime_genaral'",
      "UPDATE prefs SET value = -1099511627776 WHERE key = 'firsttime_genaral'",
      "UPDATE prefs SET value = 'yes' WHERE key = 'firsttime_genaral'",
      "UPDATE prefs SET value = NULL WHERE key = 'firsttime_genaral'",
      "UPDATE prefs SET kind = 'bool', value = 1 WHERE key = 'firsttime_genaral'",
      "UPDATE prefs SET kind = 'string', value = 'x' WHERE key = 'firsttime_genaral'",
      "UPDATE prefs SET kind = 'float', value = 0.5 WHERE key = 'firsttime_genaral'",
  };
  for (const char* marker : markers) {
    restart();
    prefs().delete_all();
    boot();
    GameManager::instance->setcoin(777);
    GameManager::instance->setLevel(5);
    world->step();
    world.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "prefs.db").string().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, marker, nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    EXPECT_EQ(sqlite3_changes(db), 1) << marker;
    sqlite3_close(db);

    world = testing_support::make_game_world(dir.str());
    boot();
    EXPECT_TRUE(prefs().has_key("firsttime_genaral")) << marker;
    EXPECT_EQ(GameManager::instance->getcoin(), 777) << marker;
    EXPECT_EQ(GameManager::instance->getlevel(), 5) << marker;
  }
  // A reset forgets such a marker too, and the first run comes back.
  GameManager::instance->resetall();
  world->step();
  EXPECT_EQ(GameManager::instance->getcoin(), 0);
  EXPECT_EQ(GameManager::instance->getlevel(), 0);
}

TEST_F(GameManagerTest, CellKeysAppendThePlainDecimalIndex) {
  boot();
  auto& gm = *GameManager::instance;
  gm.set_save_monster(10, 7);
  gm.set_save_warrior(12, 3);
  EXPECT_EQ(prefs().get_int("monster_type10"), 7);
  EXPECT_EQ(prefs().get_int("warrior_type12"), 3);
  EXPECT_EQ(gm.get_save_monster(10), 7);
}

TEST_F(GameManagerTest, SecondCopyRemovesItselfButStillRunsTheFirstRunCheck) {
  boot();
  GameManager* first = GameManager::instance.get();
  ASSERT_NE(first, nullptr);
  prefs().delete_key("firsttime_genaral");
  prefs().set_int("coin", 999);
  // Loading the scene again brings a second GameManager.
  world->load_scene(game::splash_scene_name);
  // Its creation hook already wrote the defaults, before any start hook.
  EXPECT_EQ(prefs().get_int("coin"), 0);
  world->step();
  EXPECT_EQ(GameManager::instance.get(), first);
  EXPECT_EQ(world->find_objects_of_type<GameManager>().size(), 1u);
}

TEST_F(GameManagerTest, ResetThenTheNextCreationRestoresEveryDefault) {
  boot();
  auto& gm = *GameManager::instance;
  gm.setcoin(1234);
  gm.setLevel(7);
  gm.set_save_monster(2, 0);
  gm.set_save_monster(5, 9);
  gm.resetall();
  // The start scene holds a GameManager: its copy's creation restored everything.
  EXPECT_EQ(gm.getcoin(), 0);
  EXPECT_EQ(gm.getlevel(), 0);
  EXPECT_EQ(gm.get_save_monster(2), 1);
  EXPECT_EQ(gm.get_save_monster(5), 0);
  EXPECT_TRUE(prefs().has_key("firsttime_genaral"));
}

TEST_F(GameManagerTest, DeveloperKeys) {
  boot();
  auto& gm = *GameManager::instance;
  gm.setcoin(17);
  const int loads = world->scene_loads();

  world->input().feed_key(engine::Key::U);
  world->step();
  EXPECT_EQ(gm.getcoin(), 50000000);
  EXPECT_EQ(world->scene_loads(), loads + 1);

  engine::clear_log();
  world->input().feed_key(engine::Key::M);
  world->step();
  EXPECT_EQ(gm.get_count_active_warrior(), 2);
  EXPECT_EQ(engine::log_count("2"), 1);
  EXPECT_EQ(world->scene_loads(), loads + 2);

  world->input().feed_key(engine::Key::N);
  world->step();
  EXPECT_EQ(gm.getlevel(), 1);
  EXPECT_EQ(world->scene_loads(), loads + 3);

  world->input().feed_key(engine::Key::R);
  world->step();
  EXPECT_EQ(gm.getlevel(), 0);
  EXPECT_EQ(gm.getcoin(), 0);
}

// At the top of the 32-bit range the keys leave the count and the level there.
TEST_F(GameManagerTest, DeveloperKeysStopAtTheHighestCountAndLevel) {
  boot();
  auto& gm = *GameManager::instance;
  gm.set_count_active_warrior(INT_MAX);
  gm.setLevel(INT_MAX);
  world->input().feed_key(engine::Key::M);
  world->step();
  world->input().feed_key(engine::Key::N);
  world->step();
  EXPECT_EQ(gm.get_count_active_warrior(), INT_MAX);
  EXPECT_EQ(gm.getlevel(), INT_MAX);
}

// With the setting "dev_keys" off (or unreadable and so at its default only
// where no value is given) the keys do nothing at all.
TEST_F(GameManagerTest, DeveloperKeysActOnlyWhileTheirSettingIsOn) {
  const struct {
    const char* value;
    bool acts;
  } rows[] = {{"0", false}, {"off", false}, {"1", true}, {"on", true}, {nullptr, true}};
  for (const auto& row : rows) {
    world.reset();
    engine::Settings settings = testing_support::headless_settings(dir.str());
    if (row.value != nullptr) settings.set("dev_keys", row.value);
    world = std::make_unique<engine::World>(settings);
    game::register_scenes(*world);
    boot();
    GameManager::instance->setcoin(17);
    world->step();
    const int loads = world->scene_loads();
    world->input().feed_key(engine::Key::U);
    world->step();
    world->input().feed_key(engine::Key::R);
    world->step();
    world->step();
    const char* shown = row.value != nullptr ? row.value : "(default)";
    EXPECT_EQ(world->scene_loads() > loads, row.acts) << shown;
    EXPECT_EQ(GameManager::instance->getcoin(), row.acts ? 0 : 17) << shown << ": U, then R";
  }
}

TEST_F(GameManagerTest, StartAsksTheAdvertPackageToInitialiseOnce) {
  boot();
  EXPECT_TRUE(world->ads().initialised());
  const int requests = world->ads().initialise_requests();
  world->load_scene(game::splash_scene_name);
  // The start scene's start hooks; the level scene it opens starts a frame later.
  world->step();
  // The duplicate removed itself before its start hook: no new request.
  EXPECT_EQ(world->ads().initialise_requests(), requests);
}

}  // namespace
