#include "ads/remote_ads.h"

#include "platform/ads.h"
#include "platform/log.h"
#include "platform/world.h"

namespace game {

namespace {
constexpr float inter_delay = 0.5f;
constexpr float loading_seconds = 1.0f;
}  // namespace

engine::Ref<remoteAds> remoteAds::instance;

const char* flag_text(bool flag) { return flag ? "True" : "False"; }

void log_rewarded_close(const std::string& advertiser, bool completed) {
  engine::log("Closed rewarded from: " + advertiser + " -> Completed " + flag_text(completed));
}

remoteAds::remoteAds() {
  // Delayed calls find these by name on the surviving object.
  expose("inter", [this] { inter(); });
  expose("disableloading", [this] { disableloading(); });
}

void remoteAds::awake() {
  if (!keep_single(instance)) return;
  // The ad network's adapter takes its unit ids from the live facade at the
  // moment the package initialises.
  world().ads().unit_id_source = [] {
    engine::Advertising::UnitIds ids;
    if (remoteAds* facade = instance.get()) {
      ids.banner = facade->admobbanner;
      ids.interstitial = facade->admobinter;
      ids.rewarded = facade->admobreward;
    }
    return ids;
  };
}

void remoteAds::showInter() {
  engine::set_shown(loadingads, true);
  invoke("inter", inter_delay);
  invoke("disableloading", loading_seconds);
}

void remoteAds::inter() {
  ++ads;
  if (ads >= adscounter) {
    world().ads().show_interstitial();
    // The turn is used up whether or not an interstitial was ready.
    ads = 0;
  }
}

void remoteAds::disableloading() { engine::set_shown(loadingads, false); }

void remoteAds::ShowRewardedAd(const std::function<void(bool)>& callback) {
  engine::set_shown(loadingads, true);
  invoke("disableloading", loading_seconds);
  engine::Advertising& package = world().ads();
  if (!package.is_rewarded_video_available()) return;
  const engine::Ref<remoteAds> self(this);
  const bool handed_over =
      package.show_rewarded_video([self](bool completed, const std::string& advertiser) {
        if (remoteAds* facade = self.get()) facade->CompleteMethod(completed, advertiser);
      });
  // Told only when a video really plays: the network refuses one while
  // another advert covers the screen.
  if (handed_over && callback) callback(true);
}

void remoteAds::CompleteMethod(bool completed, const std::string& advertiser) {
  log_rewarded_close(advertiser, completed);
}

void remoteAds::showBanner() {
  world().ads().show_banner(engine::BannerPosition::Bottom, engine::BannerType::SmartBanner);
}

void remoteAds::hidebanner() { world().ads().hide_banner(); }

}  // namespace game
