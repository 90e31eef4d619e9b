/*
 * Loads the first scene in a headless game world and checks that two frames later the level scene
 * has taken its place, with its camera, board and managers present and the start screen gone.
 */
#include <gtest/gtest.h>

#include "board/game_controller.h"
#include "interface/sound_manager.h"
#include "interface/ui_manager.h"
#include "platform/camera.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "scenes/scenes.h"
#include "support/test_world.h"

namespace {

TEST(StartScreen, TheFirstSceneOpensTheLevelSceneWithOneCopyOfEachSingleton) {
  testing_support::TempDir dir;
  auto world = testing_support::make_game_world(dir.str());
  world->load_scene(game::start_scene_name);
  world->step();
  world->step();
  EXPECT_EQ(world->active_scene_index(), game::level_scene_index);
  EXPECT_NE(world->main_camera(), nullptr) << "the level scene's camera shows the board";
  EXPECT_NE(world->find_object_of_type<game::GameController>(), nullptr);
  EXPECT_TRUE(game::UiManager::instance);
  // Counting the objects finds a second copy, which a look at the shared instance would miss.
  EXPECT_EQ(world->find_objects_of_type<game::GameManager>().size(), 1u);
  EXPECT_EQ(world->find_objects_of_type<game::SoundManager>().size(), 1u);
  EXPECT_EQ(world->find_object("StartScreen"), nullptr);
}

}  // namespace
