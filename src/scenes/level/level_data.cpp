/*
 * Turns board.json, units.json and levels.json into the structs the level scene is built from.
 * Each reader starts from a default struct and passes the field's present value as the fallback,
 * so what the data leaves out keeps its default. Numbers that size a battle or a frame's work go
 * through stat_of or sized_of, and long lists through bounded_items, which log what they refuse or
 * cut; the plain vector and colour readers fall back without a word. The three files are read
 * independently, so one that fails to parse costs only its own part of the data.
 */
#include "scenes/level/level_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/asset_dir.h"
#include "platform/log.h"

namespace game {

namespace {

// Upper bounds on what a data file may ask for, so a broken file cannot make
// the scene build run away.
constexpr std::size_t max_cells = 256;
constexpr std::size_t max_levels = 10000;
constexpr std::size_t max_units_per_level = 400;
// Every cell builds a model of each level, and no unit goes past level 10.
constexpr std::size_t max_unit_levels = 10;
constexpr std::size_t max_clips = 32;
constexpr std::size_t max_clip_events = 32;
constexpr std::size_t max_gear = 16;

// Sane ranges of the unit stats: a stat outside would end in a battle that
// never ends (no damage), in sums past the 32-bit edges, or in an animation
// that loops without end.
struct Range {
  // Both ends are allowed. Doubles hold each whole number used here exactly, so one range type
  // serves whole and fractional stats alike.
  double low;
  double high;
};
constexpr Range damage_range{1, 1000000};
// The top leaves room for a champion's 125 percent: 1250000000 still fits an int.
constexpr Range health_range{1, 1000000000};
// Zero is allowed: when the first melee level's hits pay nothing, budget_for stops growing the
// armies.
constexpr Range hit_coin_range{0, 1000000};
constexpr Range seconds_between_hits_range{0.05, 60};
constexpr Range clip_seconds_range{0.01, 3600};

// Ranges of the values that size the work of a frame or of the level's load.
// The ground's navigation mesh has a cell for every 0.15 x 0.15 of its area,
// so the area is held to what builds in a small part of a second (the
// shipped ground is 12 x 26). A unit's agent looks for neighbours over twelve
// times its radius, half its body's width: a giant body makes every frame
// search the whole crowd. Effects and arrows are copies that live as long as
// they say, so they too are held.
constexpr Range ground_side_range{1, 100};
// A bound apart from the sides', since two sides of 100 each pass their range and still make
// 10000. At 0.15 x 0.15 a cell, 4000 comes to about 178000 cells.
constexpr double max_ground_area = 4000;
// At the top width of 4 the radius is 2, and an agent looks for neighbours over 24.
constexpr Range body_width_range{0.05, 4};
constexpr Range body_height_range{0.05, 10};
constexpr Range agent_height_range{0.1, 10};
constexpr Range agent_speed_range{0, 100};
constexpr Range agent_acceleration_range{0, 1000};
constexpr Range agent_angular_speed_range{0, 7200};
constexpr Range arrow_pool_range{0, 64};
constexpr Range effect_seconds_range{0, 10};

// The classic locale keeps a decimal point and no digit grouping in the log, whatever the global
// locale is. The default precision of six digits writes 1000000 as 1e+06.
std::string value_text(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// A stat of the data that must be a number within its range (and whole for
// a whole stat): anything else is refused with a line naming the file and
// the field, and the default stays. A missing stat keeps the default.
double stat_of(const engine::Json& j, std::string_view key, double fallback, Range range,
               bool whole, const std::string& where) {
  if (!j.has(key)) return fallback;
  const engine::Json value = j[key];
  // NaN fails both range comparisons, so a value that is no number cannot slip through as some
  // ordinary default. For a whole stat 12.0 passes and 12.5 does not, as its floor is 12.
  const double number = value.as_number(std::numeric_limits<double>::quiet_NaN());
  if (value.is_number() && number >= range.low && number <= range.high &&
      (!whole || std::floor(number) == number)) {
    return number;
  }
  engine::log(where + " " + std::string(key) + ": " + value.dump() + " is refused (it must be " +
              (whole ? "a whole number" : "a number") + " from " + value_text(range.low) + " to " +
              value_text(range.high) + "); " + value_text(fallback) + " is used");
  return fallback;
}

// A vector of the data whose every component must be a number within its
// range; anything else is refused whole, as a stat is.
template <int N>
glm::vec<N, float> sized_of(const engine::Json& j, std::string_view key,
                            glm::vec<N, float> fallback, const Range (&ranges)[N],
                            const std::string& where) {
  if (!j.has(key)) return fallback;
  const engine::Json value = j[key];
  // The count must match exactly: a longer array is refused too, not cut.
  bool fits = value.is_array() && value.size() == static_cast<std::size_t>(N);
  glm::vec<N, float> read = fallback;
  // Stops at the first component that does not fit. `read` may then hold a mix of new and old
  // components, which is why the refusal below returns `fallback` and not `read`.
  for (int i = 0; fits && i < N; ++i) {
    const engine::Json component = value.at(static_cast<std::size_t>(i));
    const double number = component.as_number(std::numeric_limits<double>::quiet_NaN());
    fits = component.is_number() && number >= ranges[i].low && number <= ranges[i].high;
    read[i] = static_cast<float>(number);
  }
  if (fits) return read;
  std::string rule;
  std::string used;
  for (int i = 0; i < N; ++i) {
    // For a unit's size the rule reads "0.05 to 4, 0.05 to 10, 0.05 to 4".
    if (i > 0) {
      rule += ", ";
      used += ", ";
    }
    rule += value_text(ranges[i].low);
    rule += " to ";
    rule += value_text(ranges[i].high);
    used += value_text(fallback[i]);
  }
  engine::log(where + " " + std::string(key) + ": " + value.dump() + " is refused (it must be " +
              std::to_string(N) + " numbers: " + rule + "); [" + used + "] is used");
  return fallback;
}

// A list of the data longer than the game builds: its first `most` entries
// are kept, with a line saying so.
std::vector<engine::Json> bounded_items(const engine::Json& j, std::size_t most,
                                        const std::string& what) {
  // The whole list is copied and then cut, so the bound limits what gets built from it, not what
  // is read.
  std::vector<engine::Json> items = j.items();
  if (items.size() > most) {
    engine::log(what + ": " + std::to_string(items.size()) + " entries; only the first " +
                std::to_string(most) + " are used");
    items.resize(most);
  }
  return items;
}

// The cast is exact as long as `range` lies within an int: stat_of returns either a whole number
// from that range or the int fallback.
int whole_stat_of(const engine::Json& j, std::string_view key, int fallback, Range range,
                  const std::string& where) {
  return static_cast<int>(stat_of(j, key, fallback, range, true, where));
}

// Serves any fractional stat held as a float, not only times: the agent's height, speed and
// accelerations come through here as well.
float seconds_stat_of(const engine::Json& j, std::string_view key, float fallback, Range range,
                      const std::string& where) {
  return static_cast<float>(stat_of(j, key, fallback, range, false, where));
}

// A wrong length gives the whole fallback, while in an array of the right length each component
// carries a fallback of its own. Nothing is logged, unlike sized_of, so this suits values that do
// not size any work.
glm::vec2 vec2_of(const engine::Json& j, glm::vec2 fallback) {
  if (!j.is_array() || j.size() != 2) return fallback;
  return {j.at(0).as_float(fallback.x), j.at(1).as_float(fallback.y)};
}

glm::vec3 vec3_of(const engine::Json& j, glm::vec3 fallback) {
  if (!j.is_array() || j.size() != 3) return fallback;
  return {j.at(0).as_float(fallback.x), j.at(1).as_float(fallback.y), j.at(2).as_float(fallback.z)};
}

// Three numbers are enough for a colour. The alpha then relies on at(3) past the end giving a
// value without a number, for which as_float hands back the fallback's alpha.
glm::vec4 color_of(const engine::Json& j, glm::vec4 fallback) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return fallback;
  return {j.at(0).as_float(fallback.x), j.at(1).as_float(fallback.y), j.at(2).as_float(fallback.z),
          j.at(3).as_float(fallback.w)};
}

// Names match exactly, capital letter included. An unknown name gives nullopt rather than a
// default shape, so that the caller can log it with the unit it belongs to.
std::optional<engine::Shape> shape_of(const std::string& name) {
  static const std::pair<const char*, engine::Shape> shapes[] = {
      {"Box", engine::Shape::Box},         {"Cylinder", engine::Shape::Cylinder},
      {"Capsule", engine::Shape::Capsule}, {"Sphere", engine::Shape::Sphere},
      {"Cone", engine::Shape::Cone},       {"Plane", engine::Shape::Plane},
      {"Diamond", engine::Shape::Diamond}};
  for (const auto& [shape_name, shape] : shapes) {
    if (name == shape_name) return shape;
  }
  return std::nullopt;
}

engine::AnimationClip read_clip(const engine::Json& j, const std::string& where) {
  engine::AnimationClip clip;
  // Read before the length, because the log lines below name the clip by its state.
  clip.state = j.get_string("state");
  clip.length =
      seconds_stat_of(j, "length", clip.length, clip_seconds_range, where + " clip " + clip.state);
  clip.loop = j.get_bool("loop", clip.loop);
  const std::string clip_where = where + " clip " + clip.state;
  for (const engine::Json& e :
       bounded_items(j["events"], max_clip_events, clip_where + " events")) {
    // Events stay in the file's order; they are not sorted by time.
    clip.events.push_back(engine::AnimationEvent{e.get_float("time"), e.get_string("operation")});
  }
  return clip;
}

UnitKindSpec read_kind(const engine::Json& j, const char* kind, const std::string& file) {
  UnitKindSpec spec;
  // The log prefix grows with the depth of the data: the file, then the kind, then for instance
  // "level 3 gear", so a refused value can be found from its line alone.
  const std::string where = file + ": " + kind;
  for (const engine::Json& c : bounded_items(j["clips"], max_clips, where + " clips")) {
    engine::AnimationClip clip = read_clip(c, where);
    // Checked after the clip is read, so a nameless clip may first log a refused length. It also
    // counts towards max_clips, since the list is cut before this loop.
    if (clip.state.empty()) {
      engine::log(std::string("units: a ") + kind + " clip without a state is skipped");
      continue;
    }
    spec.clips.push_back(std::move(clip));
  }
  // This block and those below are not tested for presence; a missing one is expected to read as a
  // value without keys, which leaves the defaults in place.
  const engine::Json agent = j["agent"];
  const std::string agent_where = where + " agent";
  spec.agent.speed =
      seconds_stat_of(agent, "speed", spec.agent.speed, agent_speed_range, agent_where);
  spec.agent.height =
      seconds_stat_of(agent, "height", spec.agent.height, agent_height_range, agent_where);
  spec.agent.acceleration = seconds_stat_of(agent, "acceleration", spec.agent.acceleration,
                                            agent_acceleration_range, agent_where);
  spec.agent.angular_speed = seconds_stat_of(agent, "angular_speed", spec.agent.angular_speed,
                                             agent_angular_speed_range, agent_where);
  const engine::Json bar = j["health_bar"];
  spec.bar.height = bar.get_float("height", spec.bar.height);
  spec.bar.size = vec2_of(bar["size"], spec.bar.size);
  spec.bar.pixels_per_unit = bar.get_float("pixels_per_unit", spec.bar.pixels_per_unit);
  spec.bar.player_color = color_of(bar["player_color"], spec.bar.player_color);
  spec.bar.enemy_color = color_of(bar["enemy_color"], spec.bar.enemy_color);
  spec.bar.offset_to_camera = bar.get_float("offset_to_camera", spec.bar.offset_to_camera);
  const engine::Json arrows = j["arrows"];
  spec.arrows.pool =
      whole_stat_of(arrows, "pool", spec.arrows.pool, arrow_pool_range, where + " arrows");
  spec.arrows.rest = vec3_of(arrows["rest"], spec.arrows.rest);
  spec.arrows.size = vec3_of(arrows["size"], spec.arrows.size);
  spec.arrows.color = color_of(arrows["color"], spec.arrows.color);
  const engine::Json hit = j["hit_feedback"];
  spec.hit.text_height = hit.get_float("text_height", spec.hit.text_height);
  spec.hit.text_size = hit.get_float("text_size", spec.hit.text_size);
  spec.hit.text_color = color_of(hit["text_color"], spec.hit.text_color);
  const std::string hit_where = where + " hit_feedback";
  spec.hit.effect_seconds = seconds_stat_of(hit, "effect_seconds", spec.hit.effect_seconds,
                                            effect_seconds_range, hit_where);
  spec.hit.death_effect_seconds = seconds_stat_of(
      hit, "death_effect_seconds", spec.hit.death_effect_seconds, effect_seconds_range, hit_where);
  for (const engine::Json& l : bounded_items(j["levels"], max_unit_levels, where + " levels")) {
    UnitLevelSpec level;
    // The level being read is one past those already stored, which holds because no entry of this
    // loop is skipped.
    const std::string level_where = where + " level " + std::to_string(spec.levels.size() + 1);
    const std::string shape = l.get_string("shape", "Capsule");
    // An unknown shape leaves level.shape at its default and goes on with the entry, instead of
    // dropping the level.
    if (auto s = shape_of(shape)) {
      level.shape = *s;
    } else {
      engine::log(std::string("units: unknown shape ") + shape + " of a " + kind +
                  " level; drawn as a capsule");
    }
    level.color = color_of(l["color"], level.color);
    // Width and depth share one range, height has its own. A size of [0.5, 12, 0.5] is refused
    // whole for its height, and the default size stays.
    level.size = sized_of<3>(l, "size", level.size,
                             {body_width_range, body_height_range, body_width_range}, level_where);
    level.pivot_drop = l.get_float("pivot_drop", level.pivot_drop);
    level.damage = whole_stat_of(l, "damage", level.damage, damage_range, level_where);
    level.health = whole_stat_of(l, "health", level.health, health_range, level_where);
    level.time_between_hit = seconds_stat_of(l, "time_between_hit", level.time_between_hit,
                                             seconds_between_hits_range, level_where);
    level.hit_coin = whole_stat_of(l, "hit_coin", level.hit_coin, hit_coin_range, level_where);
    for (const engine::Json& item : bounded_items(l["gear"], max_gear, level_where + " gear")) {
      // Entries that are not strings are passed over without a log line, yet they use up places
      // among the max_gear kept above.
      if (item.is_string()) level.gear.push_back(item.as_string());
    }
    // Each entry is stored, even one with refused values. A unit's level is its place in this list
    // plus one, as in levels[level - 1], so skipping one would turn every later level into the one
    // before.
    spec.levels.push_back(level);
  }
  return spec;
}

// A failed parse is logged here, so callers need only test the optional and keep their defaults.
std::optional<engine::Json> read_file(const std::string& path) {
  engine::JsonParse parsed = engine::Json::parse_file(path);
  if (!parsed.ok()) {
    engine::log("level scene data: " + parsed.error);
    return std::nullopt;
  }
  return parsed.value;
}

}  // namespace

// The order of the steps matters in two places: the layers are repaired one after another, each
// check using the results of the one before, and the battle camera falls back to the board camera
// already read.
BoardSpec read_board(const engine::Json& json, const std::string& file) {
  BoardSpec board;
  const engine::Json layers = json["layers"];
  board.ground_layer = layers.get_int("ground", board.ground_layer);
  board.cadre_layer = layers.get_int("cadre", board.cadre_layer);
  board.unit_layer = layers.get_int("unit", board.unit_layer);
  board.scenery_layer = layers.get_int("scenery", board.scenery_layer);
  // The loop goes over pointers so that a repair lands in the board itself. It runs first, so the
  // comparisons below see only layers from 0 to 31.
  for (int* layer :
       {&board.ground_layer, &board.cadre_layer, &board.unit_layer, &board.scenery_layer}) {
    if (*layer < 0 || *layer > 31) {
      engine::log("board: layer " + std::to_string(*layer) + " is outside 0 to 31; 0 is used");
      *layer = 0;
    }
  }
  if (board.unit_layer == board.ground_layer || board.unit_layer == board.cadre_layer) {
    engine::log("board: the unit layer " + std::to_string(board.unit_layer) +
                " is also the ground's or the cells'; presses pick by the cells only");
    // -1 equals no layer in range, so the scenery check below cannot match it. With ground and
    // unit both on 8, for example, the unit layer becomes -1 and the ground keeps 8.
    board.unit_layer = -1;
  }
  if (board.scenery_layer == board.ground_layer || board.scenery_layer == board.cadre_layer ||
      board.scenery_layer == board.unit_layer) {
    engine::log("board: the scenery layer " + std::to_string(board.scenery_layer) +
                " is also one the board's rays ask for; the scenery goes on layer 31");
    board.scenery_layer = 31;
  }
  const engine::Json camera = json["camera"];
  board.camera_position = vec3_of(camera["position"], board.camera_position);
  board.camera_look_at = vec3_of(camera["look_at"], board.camera_look_at);
  board.field_of_view = camera.get_float("field_of_view", board.field_of_view);
  const engine::Json battle = camera["battle"];
  // The fallback is the board camera as just read, not the struct's default, so data without a
  // battle camera keeps the same view through the battle. These two lines must stay after the
  // camera's own position and look_at.
  board.battle_camera_position = vec3_of(battle["position"], board.camera_position);
  board.battle_camera_look_at = vec3_of(battle["look_at"], board.camera_look_at);
  const engine::Json ground = json["ground"];
  board.ground_position = vec3_of(ground["position"], board.ground_position);
  board.ground_size = sized_of<2>(ground, "size", board.ground_size,
                                  {ground_side_range, ground_side_range}, file + ": ground");
  // The sides have passed their own range by now, so only the product is left to check: 50 x 80 is
  // exactly 4000 and passes, 50 x 81 is refused.
  if (const double area = double{board.ground_size.x} * board.ground_size.y;
      area > max_ground_area) {
    // board.ground_size already holds the refused size, so the default is taken from a fresh
    // BoardSpec.
    const glm::vec2 fallback = BoardSpec{}.ground_size;
    engine::log(file + ": ground size: " + ground["size"].dump() +
                " is refused (its area must be at most " + value_text(max_ground_area) + "); [" +
                value_text(fallback.x) + ", " + value_text(fallback.y) + "] is used");
    board.ground_size = fallback;
  }
  board.ground_color = color_of(ground["color"], board.ground_color);
  const engine::Json mesh = json["board_mesh"];
  board.board_position = vec3_of(mesh["position"], board.board_position);
  board.board_size = vec3_of(mesh["size"], board.board_size);
  board.board_color = color_of(mesh["color"], board.board_color);
  board.tile_size = vec2_of(mesh["tile_size"], board.tile_size);
  board.tile_color = color_of(mesh["tile_color"], board.tile_color);
  const engine::Json cell = json["cell"];
  board.cell_collider = vec3_of(cell["collider"], board.cell_collider);
  board.highlight_size = vec3_of(cell["highlight_size"], board.highlight_size);
  board.highlight_color = color_of(cell["highlight_color"], board.highlight_color);
  board.effect_seconds = seconds_stat_of(cell, "effect_seconds", board.effect_seconds,
                                         effect_seconds_range, file + ": cell");
  // One anchor shared by the cells; a cell that gives its own overrides it.
  const glm::vec3 anchor = vec3_of(cell["anchor"], glm::vec3(0.0f));
  const std::vector<engine::Json> cells = json["cells"].items();
  if (cells.size() > max_cells) {
    engine::log(file + ": " + std::to_string(cells.size()) + " cells; only the first " +
                std::to_string(max_cells) + " are built");
  }
  for (std::size_t i = 0; i < cells.size() && i < max_cells; ++i) {
    CellSpec spec;
    // Default cell names count from 0, the first being cadre_0, while default level names count
    // from 1.
    spec.name = cells[i].get_string("name", "cadre_" + std::to_string(i));
    spec.position = vec3_of(cells[i]["position"], spec.position);
    spec.anchor = vec3_of(cells[i]["anchor"], anchor);
    board.cells.push_back(spec);
  }
  return board;
}

// Both kinds go through one reader and differ only in their key and the name used in the logs. A
// kind that ends up without levels is still returned, and health_of then gives 0 for it.
UnitsSpec read_units(const engine::Json& json, const std::string& file) {
  UnitsSpec units;
  units.monster = read_kind(json["monster"], "monster", file);
  units.warrior = read_kind(json["warrior"], "warrior", file);
  return units;
}

// The place in the list is the level number less one: level_line_up takes templates[number - 1].
// So an entry with missing fields is kept with defaults, never dropped, and the list's size
// decides where the made levels begin.
std::vector<LevelSpec> read_levels(const engine::Json& json, const std::string& file) {
  std::vector<LevelSpec> levels;
  const std::vector<engine::Json> entries =
      bounded_items(json["levels"], max_levels, file + ": levels");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const engine::Json& entry = entries[i];
    LevelSpec level;
    // The fallback follows the player's numbering, level_1 for the first entry, the same form
    // made_level gives its levels.
    level.name = entry.get_string("name", "level_" + std::to_string(i + 1));
    level.position = vec3_of(entry["position"], level.position);
    const std::vector<engine::Json> units =
        bounded_items(entry["units"], max_units_per_level, file + ": " + level.name + " units");
    for (std::size_t u = 0; u < units.size(); ++u) {
      EnemySpec enemy;
      // The kind stays a plain string and is not checked here. The line-up code counts only
      // "monster" and "warrior" as fighters and passes over others, such as "decoration".
      enemy.kind = units[u].get_string("kind");
      // Stored as read, with no range applied; the code that weighs an army clamps it to 1 to 30
      // for itself.
      enemy.level = units[u].get_int("level", enemy.level);
      enemy.name = units[u].get_string("name", enemy.kind + "_" + std::to_string(u));
      enemy.position = vec3_of(units[u]["position"], enemy.position);
      enemy.heading = units[u].get_float("heading", enemy.heading);
      level.units.push_back(std::move(enemy));
    }
    levels.push_back(std::move(level));
  }
  return levels;
}

// Always returns a usable struct: a part whose file cannot be read keeps its defaults, and the
// other files are still tried. Each path is handed on to its reader too, where it serves only as
// the label in log lines.
LevelSceneData read_level_scene_data(const std::string& asset_dir) {
  LevelSceneData data;
  if (auto board = read_file(asset_dir + "/board.json")) {
    data.board = read_board(*board, asset_dir + "/board.json");
  }
  if (auto units = read_file(asset_dir + "/units.json")) {
    data.units = read_units(*units, asset_dir + "/units.json");
  }
  if (auto levels = read_file(asset_dir + "/levels.json")) {
    data.levels = read_levels(*levels, asset_dir + "/levels.json");
  }
  return data;
}

// The setting wins over the platform's default folder, which is only the fallback.
std::string asset_dir_of(const engine::Settings& settings) {
  return settings.get("asset_dir", engine::default_asset_dir());
}

}  // namespace game
