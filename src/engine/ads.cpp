/*
 * Counts every start request for adverts, but fetches the unit ids and logs them only on the
 * first.
 */
#include "platform/ads.h"

#include "platform/log.h"

namespace engine {

void Advertising::initialise() {
  ++requests_;
  if (initialised_) return;
  initialised_ = true;
  if (unit_id_source) ids_ = unit_id_source();
  log("advert network started: banner " + ids_.banner + ", interstitial " + ids_.interstitial +
      ", rewarded " + ids_.rewarded);
}

}  // namespace engine
