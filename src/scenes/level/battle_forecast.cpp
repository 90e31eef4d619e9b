/*
 * Forecasts a battle by playing it out in hidden worlds, one per seed, and averaging the results.
 * begin() takes the board, and repeated calls to advance() then spend a budget of frames: they
 * open a world, let the scene set itself up, start the fight, step it to its end or time limit,
 * add up the outcome and go on to the next seed. The hidden worlds share the program's singletons
 * with the game, so code that builds, steps or destroys one must run within an InsideForecast.
 */
#include "scenes/level/battle_forecast.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "ads/remote_ads.h"
#include "aids/strength_bar.h"
#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "interface/music_player.h"
#include "interface/sound_manager.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/texts.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "rating/rate_box.h"
#include "scenes/level/level_scene.h"
#include "scenes/scenes.h"
#include "startup/splash_scene_manager.h"

namespace game {

namespace {

// A store that lives and dies with its forecast world: nothing reaches a disk.
class MemoryPreferences : public engine::Preferences {
 public:
  using Preferences::Preferences;
  // The three types live in separate maps, so a number stored as an int is not found by get_float
  // or get_string, which return the fallback.
  int get_int(const std::string& key, int fallback) override {
    const auto found = ints_.find(key);
    return found != ints_.end() ? found->second : fallback;
  }
  void set_int(const std::string& key, int value) override {
    ints_[key] = value;
    changed();
  }
  float get_float(const std::string& key, float fallback) override {
    const auto found = floats_.find(key);
    return found != floats_.end() ? found->second : fallback;
  }
  void set_float(const std::string& key, float value) override {
    floats_[key] = value;
    changed();
  }
  std::string get_string(const std::string& key, const std::string& fallback) override {
    const auto found = strings_.find(key);
    return found != strings_.end() ? found->second : fallback;
  }
  void set_string(const std::string& key, const std::string& value) override {
    strings_[key] = value;
    changed();
  }
  bool has_key(const std::string& key) override {
    return ints_.count(key) + floats_.count(key) + strings_.count(key) > 0;
  }
  // One key may be present under several types at once, as a set writes only its own map; it has
  // to leave all three.
  void delete_key(const std::string& key) override {
    ints_.erase(key);
    floats_.erase(key);
    strings_.erase(key);
    changed();
  }
  void delete_all() override {
    ints_.clear();
    floats_.clear();
    strings_.clear();
    changed();
  }
  void save() override {}
  [[nodiscard]] std::string open_failure() const override { return {}; }

 private:
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::string> strings_;
};

// The game's singletons are shared by every world of the program; a forecast
// world gets its own set while it runs and hands the game's back after.
struct Singletons {
  engine::Ref<GameManager> progress;
  engine::Ref<UiManager> ui;
  engine::Ref<SoundManager> sounds;
  engine::Ref<remoteAds> ads;
  engine::Ref<QX::RateBox> rating;
  engine::Ref<SplashSceneManager> splash;
  engine::Ref<MusicPlayer> music;
  engine::Ref<SceneMusic> scene_music;

  // The list must follow the order of the fields above. A further shared singleton needs a field,
  // an entry here and a line in install(), or the forecast and the game would mix theirs.
  static Singletons current() {
    return {GameManager::instance, UiManager::instance,   SoundManager::instance,
            remoteAds::instance,   QX::RateBox::instance, SplashSceneManager::_instance,
            MusicPlayer::instance, SceneMusic::instance};
  }
  void install() const {
    GameManager::instance = progress;
    UiManager::instance = ui;
    SoundManager::instance = sounds;
    remoteAds::instance = ads;
    QX::RateBox::instance = rating;
    SplashSceneManager::_instance = splash;
    MusicPlayer::instance = music;
    SceneMusic::instance = scene_music;
  }
};

// Inside a forecast world: its singletons in place and the log silent.
class InsideForecast {
 public:
  // The game's set is saved before the forecast's is installed; the other way round it would be
  // lost.
  explicit InsideForecast(Singletons& own) : own_(own), outer_(Singletons::current()) {
    own_.install();
  }
  InsideForecast(const InsideForecast&) = delete;
  InsideForecast& operator=(const InsideForecast&) = delete;
  ~InsideForecast() {
    // The set is read back first, since objects in the world may have put themselves in place
    // meanwhile; the next entry then finds them. Only after that does the game's set return.
    own_ = Singletons::current();
    outer_.install();
  }

 private:
  engine::LogSilence silence_;
  Singletons& own_;
  Singletons outer_;
};

std::string cell_key(const char* prefix, std::size_t index) {
  return prefix + std::to_string(index);
}

}  // namespace

struct SimulatedForecaster::Battle {
  Singletons own;
  std::unique_ptr<engine::World> world;
  // These three belong to the world and stay null until the setup frames are done.
  GameController* controller = nullptr;
  Players* players = nullptr;
  Enemies* enemies = nullptr;
  double start_time = 0.0;
  double player_start = 0.0;
  double enemy_start = 0.0;
  int setup_frames = 2;  // the scene's start hooks, then the level copy's
  // Stays false if the scene lacked one of the three objects, and such a battle is left out of the
  // result.
  bool fighting = false;
};

SimulatedForecaster::SimulatedForecaster(LevelSceneData data, const engine::Settings& settings,
                                         std::vector<std::uint64_t> seeds)
    : data_(std::make_shared<const LevelSceneData>(std::move(data))),
      settings_(settings),
      seeds_(std::move(seeds)) {
  // These changes go to the forecaster's own copy of the settings, not to the caller's.
  settings_.headless = true;
  settings_.real_clock = false;
  settings_.fixed_step = 1.0f / 60.0f;
  settings_.data_dir.clear();
  settings_.set("guide", "0");
  settings_.set("dev_keys", "0");
  settings_.set("ads.allowed", "false");
  settings_.set("ads.fill", "never");
  // The hidden battles build the level scene too: they keep the language the
  // player sees instead of choosing one from their own empty store.
  settings_.set("language", engine::current_language());
  // With no seeds at all, known() would be true right after begin(), with no battle played.
  if (seeds_.empty()) seeds_.push_back(1);
}

SimulatedForecaster::~SimulatedForecaster() { close_battle(); }

// Drops a battle still running for an earlier board, so results of two boards never mix.
void SimulatedForecaster::begin(const ForecastBoard& board) {
  close_battle();
  board_ = board;
  asked_ = true;
  next_seed_ = 0;
  result_ = {};
}

bool SimulatedForecaster::known() const {
  // Between two battles battle_ is null as well, so the seeds must also be used up.
  return asked_ && battle_ == nullptr && next_seed_ >= seeds_.size();
}

void SimulatedForecaster::open_battle() {
  // Built in a local and handed to battle_ only at the end, so a failure on the way leaves no
  // half-made battle behind.
  auto battle = std::make_unique<Battle>();
  engine::Settings settings = settings_;
  settings.seed = seeds_[next_seed_];
  {
    InsideForecast inside(battle->own);
    battle->world = std::make_unique<engine::World>(settings);
    engine::World& world = *battle->world;
    // The store is installed and filled before load_scene, so the scene starts from this board and
    // not from an empty one.
    world.install_service<engine::Preferences>(std::make_unique<MemoryPreferences>(world));
    engine::Preferences& prefs = world.prefs();
    prefs.set_int("firsttime_genaral", 0);
    prefs.set_int("level_general", board_.level);
    prefs.set_int("sound", 0);
    prefs.set_int("vibration", 0);
    // Starting from 1 keeps the counts at 1 or more on an empty board; monsters 0, 3 and 2 give 3.
    int top_monster = 1;
    int top_warrior = 1;
    for (std::size_t i = 0; i < board_.cells.size(); ++i) {
      prefs.set_int(cell_key("monster_type", i), board_.cells[i].monster);
      prefs.set_int(cell_key("warrior_type", i), board_.cells[i].warrior);
      top_monster = std::max(top_monster, board_.cells[i].monster);
      top_warrior = std::max(top_warrior, board_.cells[i].warrior);
    }
    // Reached already, so no merge in the battle opens an unlock panel.
    prefs.set_int("count_monster", top_monster);
    prefs.set_int("count_warrior", top_warrior);
    // The scene function holds its own share of the data, so it does not depend on this forecaster
    // staying alive.
    const std::shared_ptr<const LevelSceneData> data = data_;
    world.register_scene(level_scene_name, level_scene_index, [data](engine::World& w) {
      build_level_scene(w, *data);
      // A forecast's own bar forecasts nothing.
      if (auto* bar = w.find_object_of_type<StrengthBar>(true)) {
        bar->forecaster.reset();
      }
    });
    world.load_scene(level_scene_name);
  }
  battle_ = std::move(battle);
}

void SimulatedForecaster::close_battle() {
  if (!battle_) return;
  {
    InsideForecast inside(battle_->own);
    // The world goes while its own singletons are in place, so cleanup in its objects does not
    // touch the game's. The battle itself must outlast this block, because leaving it writes back
    // into `own`.
    battle_->world.reset();
  }
  battle_.reset();
}

// Takes at most `frames` world steps and returns whether the whole forecast is ready. Small
// budgets spread the work over many calls, as the state is kept in battle_ between them.
bool SimulatedForecaster::advance(int frames) {
  if (!asked_) return false;
  while (frames > 0 && !known()) {
    if (!battle_) {
      // Opening a world uses none of the budget, though it does the work of loading a scene.
      open_battle();
      continue;
    }
    Battle& b = *battle_;
    bool finished = false;
    {
      InsideForecast inside(b.own);
      engine::World& world = *b.world;
      if (b.setup_frames > 0) {
        world.step();
        --frames;
        // Setup can stretch over several calls; only after its last frame are the objects looked
        // up and the starting health read.
        if (--b.setup_frames == 0) {
          b.controller = world.find_object_of_type<GameController>();
          b.players = world.find_object_of_type<Players>();
          b.enemies = world.find_object_of_type<Enemies>();
          if (b.controller == nullptr || b.players == nullptr || b.enemies == nullptr) {
            finished = true;
          } else {
            b.player_start = b.players->health_standing();
            b.enemy_start = b.enemies->health_standing();
            b.start_time = world.time();
            b.fighting = true;
            // An empty side has lost before a blow, and its battle would
            // never end: nothing to play.
            finished = b.player_start <= 0.0 || b.enemy_start <= 0.0;
            if (!finished) b.controller->begin_fight();
          }
        }
      } else {
        // Stops at whichever comes first: the budget, the end of the fight or the time limit,
        // which counts world time from the end of the setup.
        while (frames > 0 && b.controller->phase() != GameController::Phase::over &&
               world.time() - b.start_time < battle_limit_seconds) {
          world.step();
          --frames;
        }
        finished = b.controller->phase() == GameController::Phase::over ||
                   world.time() - b.start_time >= battle_limit_seconds;
      }
      if (finished && b.fighting) {
        const double player_left = b.players->health_standing();
        const double enemy_left = b.enemies->health_standing();
        // A side without health counts as beaten even if the fight never began, which is how an
        // empty side gets its loss.
        const bool over = b.controller->phase() == GameController::Phase::over ||
                          player_left <= 0.0 || enemy_left <= 0.0;
        // Each fight counts here, but a win needs one side down and the other standing. A timeout
        // with both alive, or both down, adds to neither, so the wins may sum to less than the
        // battles.
        result_.battles++;
        if (over && enemy_left <= 0.0 && player_left > 0.0) result_.player_wins++;
        if (over && player_left <= 0.0 && enemy_left > 0.0) result_.enemy_wins++;
        const double n = result_.battles;
        // A running mean, correct after each battle without keeping the earlier ones: 100 left,
        // then 40, gives 100 and then 100 + (40 - 100) / 2 = 70.
        result_.player_left += (player_left - result_.player_left) / n;
        result_.enemy_left += (enemy_left - result_.enemy_left) / n;
        result_.player_start = b.player_start;
        result_.enemy_start = b.enemy_start;
      }
    }
    if (finished) {
      // Done outside the block above, whose guard still refers to this battle's singletons;
      // closing it in there would destroy them too early.
      close_battle();
      ++next_seed_;
    }
  }
  return known();
}

std::shared_ptr<Forecaster> make_level_forecaster(const LevelSceneData& data,
                                                  const engine::Settings& settings) {
  // Seeds of their own, apart from the run's: several draws of the targets
  // speak for the luck of the player's battle.
  constexpr int battles = 7;
  std::vector<std::uint64_t> seeds;
  // A run seed of 3 gives 23858 to 23864. Neighbouring run seeds start 7919 apart, so their groups
  // of seven do not overlap.
  for (int i = 0; i < battles; ++i) seeds.push_back(settings.seed * 7919 + 101 + i);
  return std::make_shared<SimulatedForecaster>(data, settings, std::move(seeds));
}

}  // namespace game
