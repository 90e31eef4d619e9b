/*
 * Keeps coin texts from covering one another and writes their amounts. Each text is projected to
 * an estimated box on screen, and the new one is raised line by line until it is clear or the
 * steps run out. show_coins() copies the text's position at the moment of the call, so a lift made
 * afterwards does not reach the shown child.
 */
#include "battle/coin_text_stack.h"

#include <cmath>
#include <optional>
#include <vector>

#include "interface/number_text.h"
#include "platform/camera.h"

namespace game {

namespace {

struct Box {
  glm::vec2 centre;
  glm::vec2 half;
};

glm::vec3 anchor_of(const engine::TextMesh& text) {
  return text.object().position() +
         glm::vec3(text.anchored_position.x, text.anchored_position.y, 0.0f);
}

std::optional<Box> screen_box(const engine::Camera& camera, const engine::TextMesh& text) {
  const glm::vec3 s = camera.world_to_screen_point(anchor_of(text));
  // A text at or before the near plane has no usable place on screen: it blocks no other and is
  // not lifted itself.
  if (s.z <= camera.near_plane) return std::nullopt;
  const float height = coin_text_pixels_per_size * text.size;
  // A bold digit is about six tenths of the line high.
  const float width = 0.62f * height * static_cast<float>(text.text.size() + 2);
  return Box{{s.x, s.y}, {width * 0.5f, height * 0.5f}};
}

// Boxes that merely touch do not overlap.
bool overlap(const Box& a, const Box& b) {
  return std::abs(a.centre.x - b.centre.x) < a.half.x + b.half.x &&
         std::abs(a.centre.y - b.centre.y) < a.half.y + b.half.y;
}

}  // namespace

void stack_coin_text(engine::World& world, engine::TextMesh& text) {
  const engine::Camera* camera = world.main_camera();
  if (camera == nullptr) return;
  std::vector<Box> others;
  for (const engine::TextMesh* other : world.components_of_exact_type<engine::TextMesh>()) {
    // The text's own box would always cover it, and one about to be destroyed need not be avoided.
    if (other == &text || other->text.empty() || other->object().destroy_pending()) continue;
    if (const auto box = screen_box(*camera, *other)) others.push_back(*box);
  }
  // One line up, in world units at the text's distance.
  const glm::vec3 at = anchor_of(text);
  const float pixels_per_unit =
      std::abs(camera->world_to_screen_point(at).y -
               camera->world_to_screen_point(at + glm::vec3(0.0f, 1.0f, 0.0f)).y);
  // Seen from straight above or below, a step up hardly moves on screen, and the division would
  // give an enormous lift.
  if (pixels_per_unit < 1e-3f) return;
  // For a text 20 pixels high at 40 pixels per unit the step is 0.525 units, just over one line,
  // enough to clear a text of the same size at the same spot.
  const float line = 1.05f * coin_text_pixels_per_size * text.size / pixels_per_unit;
  constexpr int most_lines = 12;
  // The limit bounds the climb: after twelve lifts the text stays where it is, even if still
  // covered.
  for (int i = 0; i < most_lines; ++i) {
    const auto mine = screen_box(*camera, text);
    if (!mine) return;
    bool covered = false;
    for (const Box& other : others) covered = covered || overlap(*mine, other);
    if (!covered) return;
    text.anchored_position.y += line;
  }
}

}  // namespace game

namespace game {

std::string coins_text(int coins) {
  // Built piece by piece: GCC 12 warns wrongly on "+" + std::string at -O3.
  std::string text = "+";
  text += number_text(coins);
  text += " \u25CF";
  return text;
}

void show_coins(engine::TextMesh& text, int coins) {
  engine::SceneObject* child = text.object().find_child(coin_text_shown);
  auto* shown = child != nullptr ? child->get_component<engine::TextMesh>() : nullptr;
  // Without the child that displays the amount, nothing is written.
  if (shown == nullptr) return;
  shown->text = coins_text(coins);
  shown->anchored_position = text.anchored_position;
}

}  // namespace game
