#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/service.h"

namespace engine {

// The preference store: integers, floats and strings by key. A missing
// integer reads 0 and a missing string "". Reads see every write at once.
// The end of the frame hands what the frame wrote, as one transaction, to
// the store's writer, which commits frames in order without the frame
// waiting for it (quit waits for them all), so a killed game leaves exactly
// the state after some whole frame.
class Preferences : public Service {
 public:
  explicit Preferences(World& world) : Service(world), revision_(next_revision()) {}
  ~Preferences() override = default;

  // Which state of the values this is: a new number with every change of a
  // value, never the same for two stores of the program. What a reader keeps
  // along with it needs reading again only once it differs.
  [[nodiscard]] std::uint64_t revision() const { return revision_; }

  [[nodiscard]] virtual int get_int(const std::string& key, int fallback = 0) = 0;
  virtual void set_int(const std::string& key, int value) = 0;
  [[nodiscard]] virtual float get_float(const std::string& key, float fallback = 0.0f) = 0;
  virtual void set_float(const std::string& key, float value) = 0;
  [[nodiscard]] virtual std::string get_string(const std::string& key,
                                               const std::string& fallback = "") = 0;
  virtual void set_string(const std::string& key, const std::string& value) = 0;
  [[nodiscard]] virtual bool has_key(const std::string& key) = 0;
  virtual void delete_key(const std::string& key) = 0;
  virtual void delete_all() = 0;
  // Commits what was written so far now, instead of at the end of the frame:
  // between frames it returns once the commit was tried; within a frame it
  // only hands the writes over.
  virtual void save() = 0;
  // Why the saved game could not be opened when the store started (naming
  // the file), or empty. Such a store never writes: the game must stop
  // rather than play, and save, over values it never read.
  [[nodiscard]] virtual std::string open_failure() const = 0;
  // Why the store gave up saving during play (naming the file), or empty.
  // Once it gives up it asks the world to quit: playing on would lose every
  // frame from then on, with nothing to tell the player.
  [[nodiscard]] virtual std::string save_failure() const { return {}; }
  // Makes everything the store holds safe from a power cut, at the moments
  // that matter (a level won or lost, leaving a scene, pause, quit): within a
  // frame right after its commit, in the background so that the frame does
  // not wait for the disk; between frames at once. Ordinary frames commit
  // without waiting for the disk.
  virtual void checkpoint() { save(); }
  // Waits for the checkpoints still being made in the background.
  virtual void wait_for_checkpoints() {}
  // Waits until every frame handed over has been tried: committed, or kept
  // for the next try after a failure (which save_failure() then tells).
  virtual void wait_for_writes() {}
  // For benchmarks: adds up, from the moment it is switched on, the time the
  // frames spend in the store (its end of frame, and saves and checkpoints
  // asked for within a frame). Off, it costs one test of a flag.
  virtual void time_frames(bool on) { (void)on; }
  [[nodiscard]] virtual double frame_seconds() const { return 0.0; }

 protected:
  // Every store calls it when a value changes (set, deleted, loaded).
  void changed() { revision_ = next_revision(); }

 private:
  static std::uint64_t next_revision() {
    static std::atomic<std::uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  std::uint64_t revision_;
};

// The store of a world: SQLite in `prefs.db` of the data folder.
std::unique_ptr<Preferences> make_sqlite_preferences(World& world, const std::string& data_dir);

}  // namespace engine
