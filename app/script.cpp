/*
 * Reads a script into typed lines and plays them against a world. Parsing checks the verbs,
 * argument counts, numbers and key names up front and stops at the first bad line; what depends on
 * the world, such as an object's place or a label's text, is looked up when its line is played.
 * Between frames the player remembers the next line, the frames left to wait and whether a click
 * still owes its release. Waits are counted in calls, so the caller steps the world once after
 * each call.
 */
#include "app/script.h"

#include <sstream>

#include "app/numbers.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace app {

ParsedScript parse_script(const std::string& text) {
  ParsedScript parsed;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counted before blank lines and remarks are skipped, so messages give the line's place in the
    // file.
    ++number;
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    // The result keeps the lines understood so far next to the error, so a caller must look at the
    // error before it plays them.
    auto fail = [&](const std::string& why) {
      parsed.error = "script line " + std::to_string(number) + ": " + why + ": " + raw;
      return parsed;
    };
    ScriptLine line;
    line.line_number = number;
    const std::string& verb = w[0];
    if (verb == "wait") {
      line.kind = ScriptLine::Kind::Wait;
      // The whole word must be a number, so "3x" and "2.5" are refused. 0 is accepted and costs no
      // frame.
      if (w.size() != 2 || !read_number(w[1], line.frames) || line.frames < 0) {
        return fail("wait takes a whole number of frames");
      }
    } else if (verb == "press" || verb == "move") {
      line.kind = verb == "press" ? ScriptLine::Kind::Press : ScriptLine::Kind::Move;
      if (w.size() != 3 || !read_number(w[1], line.point.x) || !read_number(w[2], line.point.y)) {
        return fail(verb + " takes a screen point X Y");
      }
    } else if (verb == "release") {
      line.kind = ScriptLine::Kind::Release;
      if (w.size() != 1) return fail("release takes nothing");
    } else if (verb == "key") {
      line.kind = ScriptLine::Kind::Key;
      // Checked here because the player later dereferences the same lookup without a test.
      if (w.size() != 2 || !engine::key_from_name(w[1].c_str())) {
        return fail("key takes one of U R M N Escape Space Enter");
      }
      line.name = w[1];
    } else if (verb == "press-object" || verb == "move-object" || verb == "click" ||
               verb == "screenshot") {
      if (w.size() != 2) return fail(verb + " takes one name");
      line.kind = verb == "press-object"  ? ScriptLine::Kind::PressObject
                  : verb == "move-object" ? ScriptLine::Kind::MoveObject
                  : verb == "click"       ? ScriptLine::Kind::Click
                                          : ScriptLine::Kind::Screenshot;
      line.name = w[1];
      if (line.kind == ScriptLine::Kind::Screenshot &&
          line.name.find_first_of("/\\") != std::string::npos) {
        return fail("a screenshot name cannot hold a path");
      }
    } else if (verb == "expect-text") {
      if (w.size() < 3) return fail("expect-text takes a label's name and its text");
      line.kind = ScriptLine::Kind::ExpectText;
      line.name = w[1];
      // The words are joined again with single spaces: a text typed as "3   of 5" is expected as
      // "3 of 5". A label that holds two spaces in a row can therefore not be matched.
      for (std::size_t i = 2; i < w.size(); ++i) {
        if (i > 2) line.text += ' ';
        line.text += w[i];
      }
    } else {
      return fail("unknown line");
    }
    parsed.lines.push_back(line);
  }
  return parsed;
}

ParsedScript read_script(const std::string& path) {
  std::string text;
  // A file that cannot be read comes back as a parse error, so callers have a single failure to
  // test.
  if (auto error = engine::read_text_file(path, text)) {
    ParsedScript parsed;
    parsed.error = "cannot read script " + *error;
    return parsed;
  }
  return parse_script(text);
}

// Writes the point only on success; the depth of the projected position is dropped.
std::optional<std::string> ScriptPlayer::object_point(engine::World& world, const ScriptLine& line,
                                                      glm::vec2& out) const {
  engine::SceneObject* object = world.find_object(line.name);
  if (object == nullptr) {
    return "script line " + std::to_string(line.line_number) + ": no object named " + line.name;
  }
  engine::Camera* camera = world.main_camera();
  if (camera == nullptr) {
    return "script line " + std::to_string(line.line_number) + ": the scene has no camera";
  }
  const glm::vec3 p = camera->world_to_screen_point(object->position());
  out = {p.x, p.y};
  return std::nullopt;
}

std::optional<std::string> ScriptPlayer::before_frame(engine::World& world) {
  engine::Input& input = world.input();
  // The release comes before the wait is counted, as the click that owes it has also set a wait of
  // one frame.
  if (click_release_pending_) {
    input.feed_release();
    click_release_pending_ = false;
  }
  // Returns even when the count reaches 0; the next line is played on the following call.
  if (waiting_ > 0) {
    --waiting_;
    return std::nullopt;
  }
  while (next_ < lines_.size()) {
    // The place moves on before the line is carried out, so a line that fails is not tried again
    // by a later call.
    const ScriptLine& line = lines_[next_++];
    glm::vec2 point{0.0f};
    switch (line.kind) {
      case ScriptLine::Kind::Wait:
        if (line.frames > 0) {
          // This frame is the first of the wait. For "wait 3" the count becomes 2: this call and
          // the next two play nothing more, and the following line runs on the fourth call, after
          // three steps.
          waiting_ = line.frames - 1;
          return std::nullopt;
        }
        break;
      case ScriptLine::Kind::Press:
        input.feed_press(line.point);
        break;
      case ScriptLine::Kind::Move:
        input.feed_move(line.point);
        break;
      case ScriptLine::Kind::Release:
        input.feed_release();
        break;
      case ScriptLine::Kind::Key:
        input.feed_key(*engine::key_from_name(line.name.c_str()));
        break;
      case ScriptLine::Kind::PressObject:
      case ScriptLine::Kind::MoveObject:
        // Looked up as the line is played, so the point follows an object that has moved during
        // earlier frames.
        if (auto err = object_point(world, line, point)) return err;
        if (line.kind == ScriptLine::Kind::PressObject) {
          input.feed_press(point);
        } else {
          input.feed_move(point);
        }
        break;
      case ScriptLine::Kind::Click: {
        std::optional<glm::vec2> at;
        // Without a locator the point stays empty, and the click fails just as it does for an
        // unknown button.
        if (locate_button) at = locate_button(world, line.name);
        if (!at) {
          return "script line " + std::to_string(line.line_number) + ": no button named " +
                 line.name + " on screen";
        }
        // Press this frame, release the next: a real tap.
        input.feed_press(*at);
        click_release_pending_ = true;
        // Holds back the following lines until the release has had its own frame: with the press
        // on call 10, the release comes on call 11 and the next line on call 12.
        waiting_ = 1;
        return std::nullopt;
      }
      case ScriptLine::Kind::Screenshot:
        // The headless run leaves this callback unset, so a screenshot line ends that run as a
        // script failure.
        if (!take_screenshot) {
          return "script line " + std::to_string(line.line_number) +
                 ": screenshots need the window (run without --headless)";
        }
        if (!take_screenshot(line.name)) {
          return "script line " + std::to_string(line.line_number) + ": could not write " +
                 line.name;
        }
        break;
      case ScriptLine::Kind::ExpectText:
        if (auto err = expect_text(world, line)) return err;
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ScriptPlayer::expect_text(engine::World& world,
                                                     const ScriptLine& line) const {
  std::string where = "script line ";
  where += std::to_string(line.line_number);
  where += ": ";
  engine::SceneObject* object = world.find_object(line.name);
  // A missing object and an object without a text component are reported alike, as no such label.
  const auto* label = object != nullptr ? object->get_component<engine::UiText>() : nullptr;
  if (label == nullptr) return where + "no label named " + line.name;
  // Compared exactly and only once, on this frame; a text that takes time to appear needs a wait
  // line before it.
  if (label->text == line.text) return std::nullopt;
  return where + "the label " + line.name + " reads \"" + label->text + "\", not \"" + line.text +
         "\"";
}

}  // namespace app
