/*
 * Builds the level scene from the data read from the asset files: camera, crowd, ground, board
 * with its cells, both armies' managers, interface, arena and music. build_level_scene runs the
 * steps in an order that matters, as later ones take objects that earlier ones made. The enemy
 * line-ups are not built here but wrapped in templates, which the GameController receives and
 * which create a level's units when they are run. Templates and the maker of further levels share
 * one copy of the unit specs, so they do not depend on the caller's data staying alive.
 */
#include "scenes/level/level_scene.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "aids/battle_camera.h"
#include "aids/strength_bar.h"
#include "battle/enemies.h"
#include "battle/manage_level.h"
#include "battle/players.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "interface/sound_manager.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/saturating.h"
#include "platform/ui.h"
#include "progress/game_manager.h"
#include "scenes/languages.h"
#include "scenes/level/arena.h"
#include "scenes/level/battle_forecast.h"
#include "scenes/level/champion_bar.h"
#include "scenes/level/endless_levels.h"
#include "scenes/level/level_interface.h"
#include "scenes/level/unit_models.h"
#include "scenes/music_bank.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"

namespace game {

namespace {

// The object's name matters: build_level_scene finds the camera again as "Main Camera" to hand it
// to the controller.
void build_camera(engine::World& world, const BoardSpec& board) {
  auto& object = world.create_object("Main Camera");
  object.set_position(board.camera_position);
  object.look_at(board.camera_look_at);
  auto* camera = object.add_component<engine::Camera>();
  camera->field_of_view = board.field_of_view;
  auto* drama = object.add_component<BattleCamera>();
  // Each place is a position followed by the point looked at; the first repeats the framing set
  // above, so the camera starts at its board place.
  drama->board_place = {board.camera_position, board.camera_look_at};
  drama->battle_place = {board.battle_camera_position, board.battle_camera_look_at};
}

// Room in the crowd for every unit the board and the biggest level hold, and
// some to spare (a merge holds two units and their result for a frame): the
// crowd walks all of its room every frame, so room for hundreds costs a small
// battle a tenth of its frame.
void make_room_in_the_crowd(engine::World& world, const LevelSceneData& data) {
  constexpr std::size_t spare = 16;
  // The crowd's neighbour grid numbers its entries, four an agent, in 16 bits.
  constexpr std::size_t most_room = 16000;
  // With 15 cells and 30 units in the biggest level the room is 15 + 30 + 16 = 61. Decorations are
  // counted too, though they need no agent, so the sum errs on the large side.
  std::size_t most = 0;
  for (const LevelSpec& level : data.levels) most = std::max(most, level.units.size());
  // Levels made up by the game can field more units than the ones in the file, so their largest
  // size counts as well.
  most = std::max(most, most_generated_fighters());
  auto& navigation = world.service<engine::Navigation>();
  // Starts from the current settings so that everything but the agent count is kept.
  engine::NavMeshSettings settings = navigation.settings();
  // The cap comes before the cast to int. At 16000 agents the grid has 64000 entries, which still
  // fit the 65536 numbers of 16 bits.
  settings.max_agents =
      static_cast<int>(std::min<std::size_t>(data.board.cells.size() + most + spare, most_room));
  navigation.set_settings(settings);
}

// The battlefield: a wide thin box on the ground layer whose top is the
// ground, drawn as a plane, and the walkable surface the units move on.
void build_ground(engine::World& world, const BoardSpec& board) {
  // The ground size is a vec2 whose y is the depth along the world's z axis.
  auto& ground = world.create_object("ground");
  ground.layer = board.ground_layer;
  ground.set_position(board.ground_position);
  auto* collider = ground.add_component<engine::BoxCollider>();
  collider->size = {board.ground_size.x, 0.1f, board.ground_size.y};
  // Half the box's 0.1 thickness downwards, which puts its top at the object's own height, level
  // with the drawn plane.
  collider->center = {0.0f, -0.05f, 0.0f};
  auto* mesh = ground.add_component<engine::MeshRenderer>();
  mesh->shape = engine::Shape::Plane;
  mesh->size = {board.ground_size.x, 0.0f, board.ground_size.y};
  mesh->color = board.ground_color;
  auto* walkable = ground.add_component<engine::NavMeshSurface>();
  walkable->size = board.ground_size;
}

// Makes the effect a child of the cell and leaves it idle until something plays it.
engine::Ref<engine::ParticleEffect> add_effect(engine::World& world, engine::SceneObject& cell,
                                               const char* name, float seconds) {
  auto& object = world.create_object(name, &cell);
  auto* effect = object.add_component<engine::ParticleEffect>();
  effect->duration = seconds;
  effect->play_on_awake = false;
  return effect;
}

// A box round the figure of a board model, on the units' layer, so that a
// press on the figure picks it. The battle never casts rays at it.
void add_pick_box(engine::SceneObject* model, int layer) {
  // A negative layer means figures are not to be picked, so the model keeps its layer and gets no
  // box.
  if (model == nullptr || layer < 0) return;
  const auto* body = model->get_component<engine::MeshRenderer>();
  if (body == nullptr) return;
  model->layer = layer;
  auto* box = model->add_component<engine::BoxCollider>();
  // The box copies the offset and size of the model's mesh, so a press meets what is drawn. A
  // model without a mesh has been left out above.
  box->center = body->offset;
  box->size = body->size;
}

// Creates a cell with every unit it could ever show: one hidden model per kind and level, so
// placing or merging needs no building. The Cadre returned is owned by the world.
Cadre& build_cell(engine::World& world, const CellSpec& spec, const BoardSpec& board,
                  const UnitsSpec& units) {
  auto& object = world.create_object(spec.name);
  object.layer = board.cadre_layer;
  object.set_position(spec.position);
  auto* highlight = object.add_component<engine::MeshRenderer>();
  highlight->shape = engine::Shape::Box;
  highlight->size = board.highlight_size;
  // Raised by half its height so that it stands on the cell's origin: a height of 0.05 gives an
  // offset of 0.025. The collider below is raised the same way.
  highlight->offset = {0.0f, board.highlight_size.y * 0.5f, 0.0f};
  highlight->color = board.highlight_color;
  // Cells start without their highlight.
  highlight->enabled = false;
  auto* collider = object.add_component<engine::BoxCollider>();
  collider->size = board.cell_collider;
  collider->center = {0.0f, board.cell_collider.y * 0.5f, 0.0f};
  auto* cell = object.add_component<Cadre>();

  auto& anchor = world.create_object("pos", &object);
  // Local to the cell, which already has its place; the parents of the models below read the
  // anchor's world position, so this must be set before them.
  anchor.set_local_position(spec.anchor);
  cell->pos = &anchor;
  cell->effect_one = add_effect(world, object, "effect_one", board.effect_seconds);
  cell->effect_two = add_effect(world, object, "effect_two", board.effect_seconds);

  auto& melee = world.create_object("dinosaur_parent", &object);
  melee.set_position(anchor.position());
  cell->dinosaur_parent = &melee;
  for (std::size_t i = 0; i < units.monster.levels.size(); ++i) {
    // Levels count from 1 and list entries from 0: entry 0 is level 1.
    const int level = static_cast<int>(i) + 1;
    // The false marks a unit of the board; make_level_template passes true for the enemy's.
    engine::SceneObject* model = build_monster_model(world, &melee, units.monster, level, false,
                                                     "monster_" + std::to_string(level));
    add_pick_box(model, board.unit_layer);
    // Hidden at first, so a new cell shows no unit.
    if (model != nullptr) model->set_active(false);
    // A null model is added as well: leaving it out would shift the later entries and break the
    // rule that entry i is level i + 1.
    cell->list_dinosaurs.emplace_back(model);
  }
  auto& archers = world.create_object("warriors_parent", &object);
  archers.set_position(anchor.position());
  cell->warriors_parent = &archers;
  // The archers follow the same scheme as the melee units, with their own parent and list.
  for (std::size_t i = 0; i < units.warrior.levels.size(); ++i) {
    const int level = static_cast<int>(i) + 1;
    engine::SceneObject* model = build_warrior_model(world, &archers, units.warrior, level, false,
                                                     "warrior_" + std::to_string(level));
    add_pick_box(model, board.unit_layer);
    if (model != nullptr) model->set_active(false);
    cell->list_warriors.emplace_back(model);
  }
  return *cell;
}

// Draws the board and its tiles as one mesh, which build_level_scene passes on to the interface as
// the UiManager's cadre_mesh.
engine::MeshRenderer& build_board_mesh(engine::World& world, const BoardSpec& board) {
  auto& object = world.create_object("cadre_mesh");
  object.set_position(board.board_position);
  auto* mesh = object.add_component<engine::MeshRenderer>();
  mesh->shape = engine::Shape::Box;
  mesh->size = board.board_size;
  mesh->color = board.board_color;
  // The cells are drawn on the board itself, so they go when it is switched off.
  mesh->tile_color = board.tile_color;
  for (const CellSpec& cell : board.cells) {
    // Tiles are placed relative to the board. With the board at z -4, a cell at x 2, z -6 gets its
    // tile at (2, -2); the height is dropped.
    const glm::vec3 at = cell.position - board.board_position;
    mesh->tiles.push_back({{at.x, at.z}, board.tile_size});
  }
  return *mesh;
}

}  // namespace

// Wraps a line-up for later building. The level is copied into the function and the unit specs are
// shared, so the template outlasts the caller's variables. The number counts from 1 and serves to
// name the champion.
engine::Template make_level_template(const LevelSpec& level, int number,
                                     std::shared_ptr<const UnitsSpec> units) {
  return engine::Template{
      level.name,
      [level, number, units](engine::World& world,
                             engine::SceneObject* parent) -> engine::SceneObject& {
        auto& root = world.create_object(level.name, parent);
        root.set_local_position(level.position);
        root.add_component<ManageLevel>();
        // Counts the units that can fight, for the log line at the end.
        int fighters = 0;
        for (const EnemySpec& enemy : level.units) {
          engine::SceneObject* unit = nullptr;
          // Champions are made from monsters alone, so the flag has no effect on a warrior or a
          // decoration. This case must come before the plain monster, which would otherwise take
          // it.
          if (enemy.kind == "monster" && enemy.champion) {
            unit = build_champion_model(world, &root, units->monster, enemy.level, enemy.name,
                                        champion_name_for_level(number));
          } else if (enemy.kind == "monster") {
            unit = build_monster_model(world, &root, units->monster, enemy.level, true, enemy.name);
          } else if (enemy.kind == "warrior") {
            unit = build_warrior_model(world, &root, units->warrior, enemy.level, true, enemy.name);
          } else if (enemy.kind == "decoration") {
            // Decorations are plain rocks of a fixed size and colour; the entry's level is
            // ignored.
            unit = &world.create_object(enemy.name, &root);
            auto* rock = unit->add_component<engine::MeshRenderer>();
            rock->shape = engine::Shape::Sphere;
            rock->size = {0.8f, 0.5f, 0.8f};
            rock->color = {0.45f, 0.45f, 0.42f, 1.0f};
          } else {
            engine::log(level.name + ": unknown unit kind \"" + enemy.kind + "\" of " + enemy.name +
                        " is skipped");
          }
          // Skips an unknown kind, logged above, and a unit whose builder gave nothing; neither
          // counts as a fighter.
          if (unit == nullptr) continue;
          // Relative to the level's root, so moving a level in the data moves its whole line-up.
          unit->set_local_position(enemy.position);
          unit->set_local_rotation(engine::quat_from_euler_degrees({0.0f, enemy.heading, 0.0f}));
          if (enemy.kind != "decoration") ++fighters;
        }
        // The battle still starts; with nobody to fight it simply never ends.
        if (fighters == 0) engine::log(level.name + " has no enemy units");
        return root;
      }};
}

// Gives one template per level in file order: entry 0 is level number 1. Each passes through
// level_line_up, the same step used for the levels past the list.
std::vector<engine::Template> make_level_templates(const std::vector<LevelSpec>& levels,
                                                   std::shared_ptr<const UnitsSpec> units) {
  std::vector<engine::Template> templates;
  templates.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    templates.push_back(make_level_template(level_line_up(number, levels, *units), number, units));
  }
  return templates;
}

// Expects a world to fill and data already read; only the interface layout is read here. The data
// may go once this returns, since what is needed later is copied.
void build_level_scene(engine::World& world, const LevelSceneData& data) {
  choose_language(world);
  const BoardSpec& board = data.board;
  // Every scene that uses the progress store and the sound player holds its
  // own copy; the first copy of a run stays and later ones remove themselves.
  const UiLayout layout = read_ui_layout(asset_dir_of(world.settings()));
  world.create_object("GameManager").add_component<GameManager>();
  auto& sounds = world.create_object("SoundManager");
  sounds.add_component<SoundManager>()->sounds = named_sounds();
  build_remote_ads(world, layout.remote_ads);

  build_camera(world, board);
  make_room_in_the_crowd(world, data);
  build_ground(world, board);
  engine::MeshRenderer& board_mesh = build_board_mesh(world, board);

  auto* players = world.create_object("Players").add_component<Players>();
  auto* enemies = world.create_object("Enemies").add_component<Enemies>();
  // The two sides refer to each other, so both must exist before either link is set.
  players->enemies_script = enemies;
  enemies->Players_script = players;

  auto& controller_object = world.create_object("GameController");
  auto* controller = controller_object.add_component<GameController>();
  controller->game_run = true;
  // The controller's masks hold one bit per layer, whereas the board data gives layer numbers.
  controller->cadre_layer = engine::layer_bit(board.cadre_layer);
  controller->ground_layer = engine::layer_bit(board.ground_layer);
  // Layer -1 has no bit; the empty mask makes a ray for figures match nothing, which leaves
  // picking to the cells.
  controller->unit_layer = board.unit_layer >= 0 ? engine::layer_bit(board.unit_layer) : 0;
  controller->players_scripts = players;
  controller->enemies_script = enemies;
  // One copy shared by all the templates and the function below, instead of one in each.
  auto units = std::make_shared<const UnitsSpec>(data.units);
  controller->levels_list = make_level_templates(data.levels, units);
  // Takes an index counted from 0, as in levels_list, and builds the template on demand: index 30
  // gives level number 31. The levels are captured by value because the function is kept by the
  // controller.
  controller->level_past_templates = [levels = data.levels, units](int level) {
    // Adding 1 to the largest int would overflow; here the number stays at that limit instead.
    const int number = engine::saturating_add(level, 1);
    return make_level_template(level_line_up(number, levels, *units), number, units);
  };
  for (const CellSpec& cell : board.cells) {
    // The controller's list follows the order of the cells in the board data.
    controller->list_cadres.emplace_back(&build_cell(world, cell, board, data.units));
  }
  // Relies on build_camera having run and on the name it gave the object.
  controller->cam = world.find_object("Main Camera")->get_component<engine::Camera>();

  build_level_interface(world, layout, data.units, board_mesh);
  build_champion_bar(world);
  // Searched for after the interface is built; when the scene has no strength bar, no forecaster
  // is made.
  if (auto* bar = world.find_object_of_type<StrengthBar>(true)) {
    bar->forecaster = make_level_forecaster(data, world.settings());
  }
  // Last, so every object the battles know keeps its place in the scene.
  const ArenaTheme arena =
      arena_theme_for_level(world.prefs().get_int("level_general"), board.ground_color);
  // The theme comes from the saved "level_general" and the ground colour, and its name also picks
  // the board's and the battle's music, so look and sound match.
  build_arena(world, board, arena);
  build_music(world, board_music(arena.name), battle_music(arena.name));
}

}  // namespace game
