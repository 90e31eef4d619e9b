#pragma once

#include <functional>
#include <string>

#include "platform/object.h"

namespace game {

// The game's one way to adverts. It holds the advert unit ids and the
// interstitial frequency, lets only every `adscounter`-th interstitial request
// through, and shows a loading overlay for a second around every request. It
// lives on a surviving object of the first scene, so its delayed calls still
// run when the caller reloads the scene right after asking.
class remoteAds : public engine::Component {
 public:
  static engine::Ref<remoteAds> instance;
  [[nodiscard]] static remoteAds* Instance() { return instance.get(); }

  std::string admobid;
  std::string admobbanner;
  std::string admobinter;
  std::string admobreward;
  // Interstitial requests that make one shown interstitial; 1 or less shows every one.
  int adscounter = 3;
  engine::Ref<engine::SceneObject> loadingads;

  remoteAds();

  void awake() override;

  void showInter();
  // Shows a rewarded video if one is ready and tells `callback` at once that
  // it was handed over; nothing is called when none is ready or the network
  // refuses it.
  void ShowRewardedAd(const std::function<void(bool)>& callback);
  void showBanner();
  void hidebanner();

  // Interstitial requests counted since the last shown one.
  [[nodiscard]] int requests_counted() const { return ads; }

 private:
  void inter();
  void disableloading();
  void CompleteMethod(bool completed, const std::string& advertiser);

  int ads = 0;
};

// "True" or "False", as the advert log lines write a flag.
[[nodiscard]] const char* flag_text(bool flag);

// The line every rewarded video's close writes:
// "Closed rewarded from: <advertiser> -> Completed True|False".
void log_rewarded_close(const std::string& advertiser, bool completed);

}  // namespace game
