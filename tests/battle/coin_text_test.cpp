/*
 * Pays four hits over one enemy with no frame between them, then inspects the texts they leave
 * among the enemy's children. Each payment yields a coin_text child that keeps the hit's own
 * string, with a further child below it holding the string that is drawn. Both are read, the drawn
 * one's place is projected through the main camera, and each pair of texts is compared on screen.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/coin_text_stack.h"
#include "battle/monster.h"
#include "battle/paid_hit.h"
#include "platform/camera.h"
#include "platform/text.h"
#include "support/battle_world.h"
#include "support/test_world.h"

namespace {

// Texts paid in the same moment over one unit: each stands clear of the
// others on screen, and shows its coins as the purse writes them while the
// hit's own "N$" stays on the text, undrawn.
TEST(CoinText, TextsOfTheSameMomentStackWithoutCovering) {
  testing_support::TempDir dir;
  const game::LevelSceneData data =
      testing_support::one_level_data({testing_support::enemy_monster(1, {0.0f, 0.0f, 14.0f})});
  auto world = testing_support::make_battle_world(dir.str(), data, {{0, 1, 0}});
  game::Monster& enemy = *testing_support::enemies_of(*world).list_active_monsters.at(0);
  // One to four digits, so that short and long texts meet in the same stack.
  for (int coins : {22, 120, 7, 3000}) {
    game::pay_hit(*world, enemy.object(), enemy.text_pref, enemy.hiteffect, coins);
  }
  const engine::Camera& camera = *world->main_camera();
  struct Seen {
    std::string paid;
    std::string shown;
    glm::vec3 screen;
  };
  std::vector<Seen> texts;
  for (engine::SceneObject* child : enemy.object().children()) {
    if (child->name != "coin_text") continue;
    const auto* paid = child->get_component<engine::TextMesh>();
    const auto* shown = child->find_child(game::coin_text_shown)->get_component<engine::TextMesh>();
    EXPECT_EQ(paid->color.w, 0.0f) << "the hit's own text is not drawn";
    EXPECT_EQ(shown->anchored_position, paid->anchored_position);
    texts.push_back({paid->text, shown->text,
                     camera.world_to_screen_point(child->position() +
                                                  glm::vec3(shown->anchored_position, 0.0f))});
  }
  ASSERT_EQ(texts.size(), 4u);
  // The children come in the order of payment, so index 1 is the second amount, 120.
  EXPECT_EQ(texts[1].paid, "120$");
  EXPECT_EQ(texts[1].shown, game::coins_text(120));
  EXPECT_EQ(game::coins_text(120), "+120 \u25CF");
  const float line = game::coin_text_pixels_per_size * data.units.monster.hit.text_size;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      // A pair is clear if it is far enough apart in either direction. With a line of 10 pixels
      // that means 24.8 pixels across or 10 up.
      const bool apart_across =
          std::abs(texts[i].screen.x - texts[j].screen.x) >= 0.62f * line * 4.0f;
      const bool apart_up = std::abs(texts[i].screen.y - texts[j].screen.y) >= line;
      EXPECT_TRUE(apart_across || apart_up) << texts[i].shown << " and " << texts[j].shown;
    }
  }
}

}  // namespace
