/*
 * Queues pointer and key events from the feed calls and turns them, once per on_input, into a
 * steady state for the frame: position, held, down, up and a set of keys. The down, up and key
 * marks last until the next on_input, and events it holds back stay queued in order.
 */
#include "platform/input.h"

#include <cstring>

namespace engine {

namespace {
unsigned key_bit(Key key) { return 1u << static_cast<unsigned>(key); }
}  // namespace

std::optional<Key> key_from_name(const char* name) {
  struct Entry {
    const char* name;
    Key key;
  };
  static constexpr Entry table[] = {
      {"U", Key::U},           {"R", Key::R},         {"M", Key::M},        {"N", Key::N},
      {"Escape", Key::Escape}, {"Space", Key::Space}, {"Enter", Key::Enter}};
  for (const auto& e : table) {
    if (std::strcmp(e.name, name) == 0) return e.key;
  }
  if (std::strlen(name) == 1) {
    // Clears the bit that sets lower case apart, so u finds U; the longer names must match
    // exactly.
    const char c = static_cast<char>(name[0] & ~0x20);
    for (const auto& e : table) {
      if (e.name[1] == '\0' && e.name[0] == c) return e.key;
    }
  }
  return std::nullopt;
}

bool Input::key_down(Key key) const { return (keys_ & key_bit(key)) != 0; }

void Input::feed_press(glm::vec2 position) {
  events_.push_back({Kind::Press, position, Key::Escape});
}
void Input::feed_move(glm::vec2 position) {
  events_.push_back({Kind::Move, position, Key::Escape});
}
void Input::feed_release() { events_.push_back({Kind::Release, position_, Key::Escape}); }
void Input::feed_key(Key key) { events_.push_back({Kind::KeyDown, {}, key}); }

void Input::on_input() {
  down_ = false;
  up_ = false;
  keys_ = 0;
  bool transition = false;
  while (!events_.empty()) {
    const Event& e = events_.front();
    // One press or release a call: a tap that arrives whole gives down now and up next time, and
    // whatever follows it waits too.
    if ((e.kind == Kind::Press || e.kind == Kind::Release) && transition) break;
    switch (e.kind) {
      case Kind::Press:
        position_ = e.position;
        if (!held_) {
          down_ = true;
          held_ = true;
        }
        transition = true;
        break;
      case Kind::Move:
        position_ = e.position;
        break;
      case Kind::Release:
        if (held_) {
          up_ = true;
          held_ = false;
        }
        transition = true;
        break;
      case Kind::KeyDown:
        keys_ |= key_bit(e.key);
        break;
    }
    events_.pop_front();
  }
}

}  // namespace engine
