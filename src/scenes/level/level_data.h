#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/animation.h"
#include "platform/json.h"
#include "platform/mesh.h"
#include "platform/settings.h"

namespace game {

// The level scene as the files in assets/ describe it: the board and the
// battlefield (board.json), the unit models (units.json) and the enemy
// line-up of every level (levels.json). Tests change these before building.

struct CellSpec {
  std::string name;
  glm::vec3 position{0.0f};
  glm::vec3 anchor{0.0f};  // the anchor `pos`, from the cell
};

struct BoardSpec {
  int ground_layer = 8;
  int cadre_layer = 9;
  // The board units' figures, which a press picks before the cell under them;
  // -1 when the data gives them the ground's or the cells' layer, which the
  // drag's other rays would then meet: only the cells pick.
  int unit_layer = 10;
  // The arena's props and the land round the field: no ray asks for it.
  int scenery_layer = 11;
  glm::vec3 camera_position{0.0f, 15.0f, -17.0f};
  glm::vec3 camera_look_at{0.0f, 0.0f, 1.5f};
  float field_of_view = 60.0f;
  // Where the camera pushes in to when the fight starts; the board's own
  // framing when the data gives none.
  glm::vec3 battle_camera_position{0.0f, 15.0f, -17.0f};
  glm::vec3 battle_camera_look_at{0.0f, 0.0f, 1.5f};
  glm::vec3 ground_position{0.0f};
  glm::vec2 ground_size{12.0f, 26.0f};
  glm::vec4 ground_color{0.35f, 0.55f, 0.3f, 1.0f};
  glm::vec3 board_position{0.0f, 0.02f, -4.0f};
  glm::vec3 board_size{10.6f, 0.04f, 6.6f};
  glm::vec4 board_color{0.55f, 0.42f, 0.28f, 1.0f};
  // Each cell shows as a tile of this size and colour on the board's top.
  glm::vec2 tile_size{1.8f, 1.8f};
  glm::vec4 tile_color{0.72f, 0.6f, 0.42f, 1.0f};
  glm::vec3 cell_collider{1.9f, 0.2f, 1.9f};
  glm::vec3 highlight_size{1.8f, 0.05f, 1.8f};
  glm::vec4 highlight_color{1.0f, 0.85f, 0.25f, 0.8f};
  float effect_seconds = 0.8f;
  std::vector<CellSpec> cells;
};

struct UnitLevelSpec {
  engine::Shape shape = engine::Shape::Capsule;
  glm::vec4 color{1.0f};
  glm::vec3 size{0.7f, 1.2f, 0.7f};
  // How far below its feet the model's origin sits on the enemy side, where
  // the unit is raised by the level code in its name.
  float pivot_drop = 0.0f;
  int damage = 10;
  int health = 100;
  float time_between_hit = 1.2f;
  int hit_coin = 1;
  // What the unit's figure wears and carries at this level (see engine::Figure).
  std::vector<std::string> gear;
};

// A unit's agent; its radius is its body's.
struct AgentSpec {
  float speed = 3.5f;
  float height = 1.8f;
  float acceleration = 8.0f;
  float angular_speed = 360.0f;
};

// The bar's fill tells the sides apart, whatever the unit's kind.
struct HealthBarSpec {
  float height = 0.5f;            // above the top of the unit's body
  float offset_to_camera = 0.0f;  // negative: towards the camera
  glm::vec2 size{120.0f, 16.0f};
  float pixels_per_unit = 100.0f;
  glm::vec4 player_color{0.3f, 0.85f, 0.35f, 1.0f};
  glm::vec4 enemy_color{0.9f, 0.18f, 0.15f, 1.0f};
};

// An archer's arrows: the pool of each archer and where they rest, in the
// archer's own space.
struct ArrowSpec {
  int pool = 3;
  glm::vec3 rest{0.0f, 1.1f, 0.35f};
  glm::vec3 size{0.06f, 0.06f, 0.6f};
  glm::vec4 color{0.35f, 0.25f, 0.15f, 1.0f};
};

// The feedback of a paid hit on a unit of this kind: the floating "N$" and
// the sparks, which remove themselves once played.
struct HitFeedbackSpec {
  float text_height = 2.7f;  // above the hit unit's origin
  float text_size = 0.6f;
  glm::vec4 text_color{1.0f, 0.85f, 0.2f, 1.0f};
  float effect_seconds = 0.5f;
  float death_effect_seconds = 1.0f;
};

struct UnitKindSpec {
  std::vector<engine::AnimationClip> clips;
  std::vector<UnitLevelSpec> levels;  // entry i is level i + 1
  AgentSpec agent;
  HealthBarSpec bar;
  ArrowSpec arrows;  // archers only
  HitFeedbackSpec hit;
};

struct UnitsSpec {
  UnitKindSpec monster;
  UnitKindSpec warrior;
};

struct EnemySpec {
  std::string kind;  // "monster", "warrior" or "decoration"
  int level = 1;
  std::string name;  // carries the level code "01".."09" of a melee unit
  glm::vec3 position{0.0f};
  float heading = 180.0f;  // degrees about the vertical axis; 180 faces the player
  // Leads the army of a boss level: built larger and stronger, crowned and
  // caped, with its own bar at the top of the screen.
  bool champion = false;
};

struct LevelSpec {
  std::string name;
  glm::vec3 position{0.0f};
  std::vector<EnemySpec> units;
};

struct LevelSceneData {
  BoardSpec board;
  UnitsSpec units;
  std::vector<LevelSpec> levels;
};

// Readers of the parsed files; missing or mistyped values keep their defaults
// and bad entries are logged and skipped. Values outside their sane range
// (no damage, a hit worth more than 32 bits hold, a clip shorter than a
// hundredth of a second, a ground or a body so large that building the mesh
// or searching the crowd takes seconds) are refused with a line naming
// `file` and the field, and keep their defaults; lists longer than the game
// builds keep their first entries, with a line.
[[nodiscard]] BoardSpec read_board(const engine::Json& json,
                                   const std::string& file = "board.json");
[[nodiscard]] UnitsSpec read_units(const engine::Json& json,
                                   const std::string& file = "units.json");
[[nodiscard]] std::vector<LevelSpec> read_levels(const engine::Json& json,
                                                 const std::string& file = "levels.json");

// Reads board.json, units.json and levels.json of a folder. A file that
// cannot be read or parsed is logged; its part of the scene stays empty.
[[nodiscard]] LevelSceneData read_level_scene_data(const std::string& asset_dir);

// The folder the game's data files are read from: the setting "asset_dir",
// or share/cadre-clash beside the running program's folder.
[[nodiscard]] std::string asset_dir_of(const engine::Settings& settings);

}  // namespace game
