#pragma once

#include <functional>
#include <string>

#include "platform/service.h"

namespace engine {

// The advert mediation package: one instance per world, kept across scene
// loads. Only the first `initialise` of a run has effect.
class Advertising : public Service {
 public:
  explicit Advertising(World& world) : Service(world) {}

  // Where the ad-network adapter reads its banner, interstitial and
  // rewarded-video unit identifiers from at the moment of initialisation.
  struct UnitIds {
    std::string banner;
    std::string interstitial;
    std::string rewarded;
  };
  std::function<UnitIds()> unit_id_source;

  void initialise();
  [[nodiscard]] bool initialised() const { return initialised_; }
  [[nodiscard]] int initialise_requests() const { return requests_; }
  [[nodiscard]] const UnitIds& unit_ids() const { return ids_; }

 private:
  bool initialised_ = false;
  int requests_ = 0;
  UnitIds ids_;
};

}  // namespace engine
