#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class World;
}

namespace app {

// One line of a script: what a player's finger and keys do, frame by frame.
struct ScriptLine {
  enum class Kind {
    Wait,
    Press,
    Move,
    Release,
    Key,
    PressObject,
    MoveObject,
    Click,
    Screenshot,
    ExpectText
  };
  Kind kind = Kind::Wait;
  int line_number = 0;
  long frames = 0;
  glm::vec2 point{0.0f};
  std::string name;  // object, button, key or screenshot name
  std::string text;  // what an expected label reads
};

struct ParsedScript {
  std::vector<ScriptLine> lines;
  std::string error;  // empty when every line was understood
};

// Lines: `wait N`, `press X Y`, `move X Y`, `release`, `key K`,
// `press-object NAME`, `move-object NAME`, `click NAME`, `screenshot NAME`,
// `expect-text NAME TEXT` (the label NAME reads TEXT, the rest of the line
// with its words one space apart; the script fails where it does not).
// Blank lines and lines starting with # are skipped.
ParsedScript parse_script(const std::string& text);
ParsedScript read_script(const std::string& path);

// Where a button is on screen (its rectangle's centre), answered by the
// interface once it exists; nothing when no button has that name.
using ButtonLocator = std::function<std::optional<glm::vec2>(engine::World&, const std::string&)>;

// Plays a script against a world: each frame, before the world steps, the
// lines up to the next wait are carried out.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptLine> lines) : lines_(std::move(lines)) {}

  ButtonLocator locate_button;
  std::function<bool(const std::string&)> take_screenshot;

  // Returns an error text when a line cannot be carried out (no such object).
  std::optional<std::string> before_frame(engine::World& world);
  [[nodiscard]] bool finished() const { return next_ >= lines_.size() && waiting_ == 0; }

 private:
  std::optional<std::string> object_point(engine::World& world, const ScriptLine& line,
                                          glm::vec2& out) const;
  std::optional<std::string> expect_text(engine::World& world, const ScriptLine& line) const;
  std::vector<ScriptLine> lines_;
  std::size_t next_ = 0;
  long waiting_ = 0;
  bool click_release_pending_ = false;
};

}  // namespace app
