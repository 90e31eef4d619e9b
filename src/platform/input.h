#pragma once

#include <deque>
#include <optional>

#include <glm/glm.hpp>

#include "platform/service.h"

namespace engine {

enum class Key { U, R, M, N, Escape, Space, Enter };

[[nodiscard]] std::optional<Key> key_from_name(const char* name);

// The primary pointer (the first touch; the mouse on the desktop) and keys.
// Screen positions are in pixels of the game screen, origin at the top left.
class Input : public Service {
 public:
  explicit Input(World& world) : Service(world) {}

  [[nodiscard]] bool pointer_down() const { return down_; }  // went down this frame
  [[nodiscard]] bool pointer_held() const { return held_; }  // includes the down frame
  [[nodiscard]] bool pointer_up() const { return up_; }      // went up this frame
  [[nodiscard]] glm::vec2 pointer_position() const { return position_; }
  [[nodiscard]] bool key_down(Key key) const;

  // Feeding, from a backend, a script or a test. Events take effect in the
  // next frame's snapshot; at most one press or release is applied per frame,
  // so a press followed at once by a release is still held for one frame.
  void feed_press(glm::vec2 position);
  void feed_move(glm::vec2 position);
  void feed_release();
  void feed_key(Key key);
  [[nodiscard]] bool idle() const { return events_.empty(); }

  void on_input() override;

 private:
  enum class Kind { Press, Move, Release, KeyDown };
  struct Event {
    Kind kind;
    glm::vec2 position{0.0f};
    Key key = Key::Escape;
  };
  std::deque<Event> events_;
  bool down_ = false;
  bool held_ = false;
  bool up_ = false;
  glm::vec2 position_{0.0f};
  unsigned keys_ = 0;
};

}  // namespace engine
