#pragma once

namespace engine {

class World;

// An engine service owned by a world. The world calls these hooks at their
// places in the frame (see world.h); a service overrides what it needs.
class Service {
 public:
  explicit Service(World& world) : world_(world) {}
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  virtual ~Service() = default;

  // Frame step 1: take the input snapshot.
  virtual void on_input() {}
  // Frame step 2: deliver finished requests and closed adverts.
  virtual void on_deliver() {}
  // Frame step 6: advance by the frame's elapsed time. Lower orders first:
  // animation, then tweens, then navigation.
  virtual void on_advance(float /*dt*/) {}
  [[nodiscard]] virtual int advance_order() const { return 100; }
  // Frame step 7, after destroys and any scene load.
  virtual void on_end_of_frame() {}
  // When the world shuts down (quit): flush what must not be lost.
  virtual void on_shutdown() {}

  [[nodiscard]] World& world() const { return world_; }

 private:
  World& world_;
};

}  // namespace engine
