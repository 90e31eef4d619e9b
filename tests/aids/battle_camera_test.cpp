/*
 * Checks the battle camera's framing, the slow motion on the last blow, the shake, and that none
 * of these changes how a battle ends. Tests build the level scene, start a fight and advance it,
 * as a rule with watched_frame, which imitates the window's loop at the chosen battle speed.
 * Framing is measured by projecting world points through the main camera onto the screen. Where a
 * test needs a certain army, purse or level, level_world stores that progress before it loads the
 * scene.
 */
#include "aids/battle_camera.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "battle/enemies.h"
#include "battle/players.h"
#include "battle_run.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/camera.h"
#include "platform/frame_pace.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "scenes/level/level_scene.h"
#include "scenes/scenes.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using testing_support::SavedCell;

constexpr float frame_seconds = 1.0f / 60.0f;
constexpr glm::vec2 phone{432.0f, 768.0f};
// The smallest fighter: a level-1 melee unit.
constexpr float level_one_height = 1.3f;
// The room over a fighter's feet that must show: its head, the tallest
// enemy's, and its health bar.
constexpr float head_room = 2.2f;

std::unique_ptr<engine::World> level_world(const std::string& dir, const game::Progress& progress,
                                           const std::string& shake = "1") {
  engine::Settings settings = testing_support::headless_settings(dir);
  settings.set("render.shake", shake);
  auto world = std::make_unique<engine::World>(settings);
  const game::LevelSceneData data = testing_support::shipped_level_data();
  // The lambda holds its own copy of the data, because a reload builds the scene again after this
  // function has returned.
  world->register_scene(game::level_scene_name, game::level_scene_index,
                        [data](engine::World& w) { game::build_level_scene(w, data); });
  // Stored before the load, so that the scene starts from this progress and not from an empty
  // store.
  game::store_progress(world->prefs(), progress);
  game::load_level_scene(*world);
  return world;
}

game::BattleCamera& drama_of(engine::World& world) {
  auto* drama = world.find_object_of_type<game::BattleCamera>(true);
  EXPECT_NE(drama, nullptr);
  return *drama;
}

// One frame as the window shows it on the real clock: a sixtieth of a second
// on screen, and at x2 the frame's second step.
void watched_frame(engine::World& world) {
  // At x1 this is 1 and the loop below does nothing. At x2 one further step runs with the delta
  // the shown step left, so one frame on screen moves the game twice.
  const int steps = world.service<engine::FramePace>().steps_per_frame();
  world.step_shown(frame_seconds);
  for (int i = 1; i < steps; ++i) world.step(world.delta_time());
}

bool over(engine::World& world) {
  return testing_support::board_of(world).phase() == game::GameController::Phase::over;
}

glm::vec3 on_screen(engine::World& world, glm::vec3 point) {
  return world.main_camera()->world_to_screen_point(point);
}

bool inside(glm::vec3 screen) {
  // A positive z means the point lies in front of the camera; without that test a point behind it
  // could still project onto the screen.
  return screen.z > 0.0f && screen.x >= 0.0f && screen.x <= phone.x && screen.y >= 0.0f &&
         screen.y <= phone.y;
}

// Where the fighters stand at the fight's start: the board's cells, and the
// spots of every level's enemies.
struct Spots {
  std::vector<glm::vec3> board;
  std::vector<glm::vec3> enemies;
};

Spots fighter_spots(engine::World& world, const game::LevelSceneData& data) {
  Spots spots;
  for (int i = 0; i < static_cast<int>(data.board.cells.size()); ++i) {
    spots.board.push_back(testing_support::cell(world, i).pos->position());
  }
  for (const game::LevelSpec& level : data.levels) {
    for (const game::EnemySpec& enemy : level.units) {
      // Enemy positions are relative to their level's own position, so the two are added.
      // Decorations do not fight and need not be framed.
      if (enemy.kind != "decoration") spots.enemies.push_back(level.position + enemy.position);
    }
  }
  return spots;
}

// Projects the feet and a point level_one_height above them. Screen y grows downwards, so the feet
// have the larger y and the difference is the height in pixels.
void expect_tall(engine::World& world, const std::vector<glm::vec3>& spots, const char* when) {
  for (const glm::vec3& feet : spots) {
    const glm::vec3 low = on_screen(world, feet);
    const glm::vec3 high = on_screen(world, feet + glm::vec3(0.0f, level_one_height, 0.0f));
    EXPECT_GE(low.y - high.y, 40.0f) << when << ": a fighter at " << feet.x << ", " << feet.z;
  }
}

// Tests four points for each fighter, half a unit to either side at the feet and at head_room, so
// that its width has to fit as well as its height.
void expect_in_view(engine::World& world, const std::vector<glm::vec3>& spots, const char* when) {
  for (const glm::vec3& feet : spots) {
    for (const float side : {-0.5f, 0.5f}) {
      EXPECT_TRUE(inside(on_screen(world, feet + glm::vec3(side, 0.0f, 0.0f))))
          << when << ": the feet at " << feet.x << ", " << feet.z;
      EXPECT_TRUE(inside(on_screen(world, feet + glm::vec3(side, head_room, 0.0f))))
          << when << ": the head at " << feet.x << ", " << feet.z;
    }
  }
}

TEST(BattleCamera, ALevelOneFighterStandsFortyPixelsTallWithTheBoardAndBothArmiesInView) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  // The projection must use the same size that inside() compares with.
  world->set_screen_size(static_cast<int>(phone.x), static_cast<int>(phone.y));
  std::vector<SavedCell> full;
  // Fills the 15 cells with level-1 melee units, so that each board spot is judged with the
  // smallest fighter on it.
  for (int i = 0; i < 15; ++i) full.push_back({i, 1, 0});
  testing_support::arrange_board(*world, full);
  const game::LevelSceneData data = testing_support::shipped_level_data();
  const Spots spots = fighter_spots(*world, data);

  // On the board and at the fight's start: the fighters on the board, the
  // whole board with its frame and both armies.
  expect_tall(*world, spots.board, "on the board");
  expect_in_view(*world, spots.board, "on the board");
  expect_in_view(*world, spots.enemies, "on the board");
  const game::BoardSpec& board = data.board;
  // The two loops give the four corners as half sizes from the centre: a board 4 wide would reach
  // from -2 to +2.
  for (const float x : {-0.5f, 0.5f}) {
    for (const float z : {-0.5f, 0.5f}) {
      const glm::vec3 corner =
          board.board_position + glm::vec3(x, 0.0f, z) * glm::vec3(board.board_size);
      EXPECT_TRUE(inside(on_screen(*world, corner))) << "a corner of the board";
    }
  }
  ASSERT_TRUE(game::start_fight(*world));
  watched_frame(*world);
  expect_tall(*world, spots.board, "at the fight's start");
  expect_in_view(*world, spots.board, "at the fight's start");
  expect_in_view(*world, spots.enemies, "at the fight's start");

  // Pushed in to the battle's framing.
  const game::BattleCamera& drama = drama_of(*world);
  // Runs a tenth of a second longer than the push, so that rounding in the summed time cannot
  // leave the camera short of its place.
  for (float t = 0.0f; t < drama.push_seconds + 0.1f; t += frame_seconds) watched_frame(*world);
  const glm::vec3 eye = world->main_camera()->object().position();
  EXPECT_LT(glm::distance(eye, drama.battle_place.position), 0.2f) << "pushed in";
  // The battle framing lies nearer to its look-at point than the board framing does, which is what
  // makes the fighters taller.
  EXPECT_LT(glm::distance(drama.battle_place.position, drama.battle_place.look_at),
            glm::distance(drama.board_place.position, drama.board_place.look_at));
  // Pushed in, every fighter of both armies stands taller still.
  expect_tall(*world, spots.board, "in battle");
  expect_tall(*world, spots.enemies, "in battle");
  expect_in_view(*world, spots.board, "in battle");
  expect_in_view(*world, spots.enemies, "in battle");
}

// What play_last_blow measures. The nearest approach starts at a huge value, so that the first
// real distance replaces it.
struct Slowed {
  double real_seconds = 0.0;
  float closest = 1e9f;  // the camera's nearest approach to the last blow
  float battle_distance = 0.0f;
};

// Plays a quick win on watched frames and measures the slow motion of its
// last blow on the engine's real clock.
Slowed play_last_blow(int speed) {
  testing_support::TempDir dir;
  auto world = level_world(dir.str(), {0, 0, 4, 4, {{3}, {}}});
  world->prefs().set_int("battle_speed", speed);
  // The reload comes after the speed is written, so that the level starts at the chosen speed.
  testing_support::reload_level(*world);
  EXPECT_TRUE(game::start_fight(*world));
  // Capped at 3600 frames, one minute on screen, so that a battle that does not end fails the next
  // check instead of hanging the run.
  for (int i = 0; i < 60 * 60 && !over(*world); ++i) watched_frame(*world);
  EXPECT_TRUE(over(*world));
  const game::BattleCamera& drama = drama_of(*world);
  Slowed slowed;
  slowed.battle_distance =
      glm::distance(drama.battle_place.position, drama.battle_place.look_at) + 1.0f;
  // Ten seconds on screen leave room for the slow motion, its end and the win panel that follows.
  for (int i = 0; i < 60 * 10; ++i) {
    // Read before the frame, because the frame itself may start or end the slow motion.
    const bool slow = world->time_scale() < 1.0f;
    watched_frame(*world);
    if (slow) slowed.real_seconds += world->real_delta_time();
    const glm::vec3 eye = world->main_camera()->object().position();
    for (engine::SceneObject* object : world->objects()) {
      // A search at position 0 matches only names that begin with the prefix. Enemies still in the
      // scene are measured on each frame, so the minimum keeps the camera's nearest approach.
      if (object->name.rfind("enemy_", 0) == 0) {
        slowed.closest = std::min(slowed.closest, glm::distance(eye, object->position()));
      }
    }
  }
  EXPECT_EQ(world->time_scale(), 1.0f) << "the clock is back";
  EXPECT_TRUE(game::UiManager::instance && game::UiManager::instance->winpanel &&
              game::UiManager::instance->winpanel->active_self())
      << "the win panel follows";
  return slowed;
}

TEST(BattleCamera, TheLastBlowIsSlowedForAtMostASecondAndAHalfOfRealTimeAndLessAtX2) {
  const Slowed x1 = play_last_blow(1);
  const Slowed x2 = play_last_blow(2);
  EXPECT_GT(x1.real_seconds, 0.2);
  EXPECT_LE(x1.real_seconds, 1.5);
  EXPECT_GT(x2.real_seconds, 0.0);
  EXPECT_LT(x2.real_seconds, x1.real_seconds);
  // With a battle distance of 12, for example, the camera would have to come nearer than 9.
  EXPECT_LT(x1.closest, 0.75f * x1.battle_distance) << "the camera zooms on the last blow";
}

// What must match between two runs. Seconds and frames are compared exactly, with no tolerance, so
// the battles have to take the very same steps.
struct Played {
  game::BattleOutcome outcome;
  int coins_after = 0;
  int level_after = 0;
  bool operator==(const Played& other) const {
    return outcome.ended == other.outcome.ended && outcome.won == other.outcome.won &&
           outcome.seconds == other.outcome.seconds && outcome.frames == other.outcome.frames &&
           outcome.coins == other.outcome.coins &&
           outcome.enemies_left == other.outcome.enemies_left &&
           outcome.players_left == other.outcome.players_left && coins_after == other.coins_after &&
           level_after == other.level_after;
  }
};

// The first value switches shake, push, slow motion and zoom off. The other two keep them and
// differ only in how the frames are advanced.
enum class Drama { none, on_the_fixed_clock, on_watched_frames };

Played play(Drama drama) {
  testing_support::TempDir dir;
  auto world =
      level_world(dir.str(), {9, 30, 6, 6, {{5, 3, 2}, {5, 3}}}, drama == Drama::none ? "0" : "1");
  game::BattleCamera& camera = drama_of(*world);
  if (drama == Drama::none) {
    camera.push_seconds = 0.0f;
    camera.slow_scale = 1.0f;
    camera.zoom = 0.0f;
  }
  EXPECT_TRUE(game::start_fight(*world));
  Played played;
  // The time and frame count at the fight's start are subtracted later, so that frames spent on
  // loading do not enter the comparison.
  const double start = world->time();
  const std::uint64_t first = world->frame_count();
  // Limited to 240 s of game time; a battle that stalls leaves the loop with ended still false.
  while (!over(*world) && world->time() - start < 240.0) {
    if (drama == Drama::on_the_fixed_clock) {
      world->step();
    } else {
      watched_frame(*world);
    }
  }
  played.outcome.ended = over(*world);
  played.outcome.seconds = world->time() - start;
  played.outcome.frames = world->frame_count() - first;
  played.outcome.coins = game::UiManager::instance->total_coin_in_level;
  auto& board = testing_support::board_of(*world);
  played.outcome.enemies_left = static_cast<int>(board.enemies_script->list_active_monsters.size() +
                                                 board.enemies_script->list_active_warriors.size());
  played.outcome.players_left =
      static_cast<int>(board.players_scripts->list_active_monsters.size() +
                       board.players_scripts->list_active_warriors.size());
  // An ended battle counts as won only when no enemy is left, so running into the time limit is
  // not a win.
  played.outcome.won = played.outcome.ended && played.outcome.enemies_left == 0;
  // What the level's end keeps: the coins and the level, once the panel is up.
  const double end = world->time();
  while (world->time() - end < 4.0) watched_frame(*world);
  // The default of -1 makes a key that was not written stand out from a stored zero.
  played.coins_after = world->prefs().get_int("coin", -1);
  played.level_after = world->prefs().get_int("level_general", -1);
  return played;
}

TEST(BattleCamera, TheBattlesOutcomeAndLengthInGameTimeAreTheSameWithAndWithoutTheDrama) {
  const Played plain = play(Drama::none);
  ASSERT_TRUE(plain.outcome.ended);
  EXPECT_TRUE(play(Drama::on_watched_frames) == plain);
  // Plain steps with the drama on show that the match does not depend on how the window shows its
  // frames.
  EXPECT_TRUE(play(Drama::on_the_fixed_clock) == plain);
}

// Counts the frames of a battle with heavy blows (a level-4 blow takes most
// of a level-2 unit's health) in which the camera shook.
int shaken_frames(const std::string& shake) {
  testing_support::TempDir dir;
  auto world = level_world(dir.str(), {1, 0, 4, 4, {{4, 4}, {}}}, shake);
  game::BattleCamera& drama = drama_of(*world);
  EXPECT_TRUE(game::start_fight(*world));
  int shaken = 0;
  for (int i = 0; i < 60 * 60 && !over(*world); ++i) {
    watched_frame(*world);
    // The offset is zero while the camera is at rest, so any length above zero marks a shaken
    // frame.
    if (glm::length(drama.shake_offset()) > 0.0f) ++shaken;
  }
  EXPECT_TRUE(over(*world));
  return shaken;
}

TEST(BattleCamera, HeavyHitsShakeTheCameraAndRenderShakeOffStopsIt) {
  // The same battle is played twice and only the setting differs, so the setting alone accounts
  // for the zero.
  EXPECT_GT(shaken_frames("1"), 0);
  EXPECT_EQ(shaken_frames("0"), 0);
}

TEST(BattleCamera, OncePushedInItStandsStillAndACameraMovedByHandIsFramedAgainNextFrame) {
  testing_support::TempDir dir;
  // The shake is off here, since an offset would spoil the exact comparisons of position below.
  auto world = level_world(dir.str(), {1, 0, 4, 4, {{4, 4}, {}}}, "0");
  game::BattleCamera& drama = drama_of(*world);
  ASSERT_TRUE(game::start_fight(*world));
  // One second of frames gives the push time to finish. The two checks after it make sure that
  // neither the battle's end nor slow motion has taken over the camera.
  for (int i = 0; i < 60; ++i) watched_frame(*world);
  ASSERT_FALSE(over(*world));
  ASSERT_FALSE(drama.slow_motion());
  engine::SceneObject& camera = world->main_camera()->object();
  const glm::vec3 framed = camera.position();
  const glm::quat facing = camera.rotation();
  watched_frame(*world);
  // Exact equality: a camera that still crept towards its place by tiny amounts would fail here.
  EXPECT_EQ(camera.position(), framed);
  EXPECT_EQ(camera.rotation(), facing);

  // Lifts the camera and turns it too, so that both position and rotation have something to
  // recover from.
  camera.set_position(framed + glm::vec3(0.0f, 5.0f, 0.0f));
  camera.look_at(glm::vec3(0.0f));
  // One frame has to undo the move completely, so the framing cannot start from wherever the
  // object was left.
  watched_frame(*world);
  ASSERT_FALSE(drama.slow_motion());
  EXPECT_EQ(camera.position(), framed);
  EXPECT_EQ(camera.rotation(), facing);
}

}  // namespace
