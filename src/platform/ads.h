#pragma once

#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/service.h"

namespace engine {

class UiButton;
class UiImage;
class UiText;

enum class BannerPosition { Top, Bottom };
enum class BannerType { Banner, SmartBanner, Adaptive };

// The advert mediation package over our own simulated ad network: one
// instance per world, kept across scene loads. Only the first `initialise`
// of a run has effect; after it an interstitial, a rewarded video and a
// banner load, each `load_delay_seconds` of game time after initialisation
// and again after each time it was shown; whether a load fills follows
// `fill`. The adverts are drawn by the game itself, on a surviving overlay
// canvas (sort order 1000) of the UI model: full-screen panels with close
// buttons ("ad_close", "ad_video_close") and a banner strip ("ad_banner").
//
// Settings: "ads.fill" = always | never | a probability 0..1 (default
// always, drawn from the world's seeded generator); "ads.load_delay_seconds"
// (default 1); "ads.video_seconds" (default 5);
// "ads.interstitial_close_delay_seconds" (default 0: the close button works
// at once); "ads.allowed" = true | false (default true).
class Advertising : public Service {
 public:
  explicit Advertising(World& world);

  // Where the ad-network adapter reads its banner, interstitial and
  // rewarded-video unit identifiers from at the moment of initialisation.
  struct UnitIds {
    std::string banner;
    std::string interstitial;
    std::string rewarded;
  };
  std::function<UnitIds()> unit_id_source;

  enum class Fill { Always, Never, Probability };
  struct Options {
    Fill fill = Fill::Always;
    float fill_probability = 1.0f;
    double load_delay_seconds = 1.0;
    double video_seconds = 5.0;
    double interstitial_close_delay_seconds = 0.0;
  };
  // Read from the settings when the package is created; tests may change them
  // before initialising.
  Options options;

  // Interstitials and the banner are shown only while this is true (a player
  // who bought "no adverts"); rewarded videos are the player's own choice and
  // are not affected.
  bool adverts_allowed = true;

  // The ad network that serves every advert of the simulated network.
  static constexpr const char* advertiser = "CadreAds";

  void initialise();
  [[nodiscard]] bool initialised() const { return initialised_; }
  [[nodiscard]] int initialise_requests() const { return requests_; }
  [[nodiscard]] const UnitIds& unit_ids() const { return ids_; }

  // Shows one interstitial if adverts are allowed, one is loaded and no other
  // advert covers the screen; otherwise does nothing.
  void show_interstitial();
  [[nodiscard]] bool is_interstitial_available() const;
  [[nodiscard]] bool is_rewarded_video_available() const;
  // Plays the rewarded video if one is loaded. When it closes, `completion`
  // gets (watched to the end, advertiser name), on the main thread at frame
  // step 2 of the frame it closed in, never inside the close click itself.
  // When no video is loaded, or another advert covers the screen, nothing is
  // shown, `completion` is not called, and the answer is false.
  using VideoCompletion = std::function<void(bool completed, std::string advertiser)>;
  bool show_rewarded_video(VideoCompletion completion);
  // Asks for the banner; it appears once one is loaded and stays until hidden.
  void show_banner(BannerPosition position, BannerType type);
  void hide_banner();

  // An interstitial or a video covers the screen: presses are the advert's.
  [[nodiscard]] bool overlay_visible() const;
  [[nodiscard]] bool interstitial_visible() const;
  [[nodiscard]] bool video_visible() const;
  [[nodiscard]] bool banner_visible() const;
  [[nodiscard]] int interstitials_shown() const { return interstitials_shown_; }
  [[nodiscard]] int videos_shown() const { return videos_shown_; }
  [[nodiscard]] int videos_completed() const { return videos_completed_; }

  // Closes the advert on screen as its close button would (the button is the
  // way players and scripts do it).
  void close_interstitial();
  void close_video();

  void on_advance(float dt) override;

 private:
  struct Slot {
    bool loading = false;
    bool loaded = false;
    double due = 0.0;
  };
  void schedule_load(Slot& slot);
  void advance_load(Slot& slot);
  [[nodiscard]] bool fills();
  void ensure_overlay();
  void place_banner();
  void refresh_banner();

  bool initialised_ = false;
  int requests_ = 0;
  UnitIds ids_;
  Slot interstitial_;
  Slot video_;
  Slot banner_;

  bool banner_wanted_ = false;
  BannerPosition banner_position_ = BannerPosition::Bottom;
  BannerType banner_type_ = BannerType::SmartBanner;

  VideoCompletion completion_;
  double video_started_ = 0.0;
  bool video_complete_ = false;
  double interstitial_started_ = 0.0;

  int interstitials_shown_ = 0;
  int videos_shown_ = 0;
  int videos_completed_ = 0;

  Ref<SceneObject> overlay_;
  Ref<SceneObject> interstitial_panel_;
  Ref<SceneObject> video_panel_;
  Ref<SceneObject> banner_panel_;
  Ref<UiButton> interstitial_close_;
  Ref<UiImage> video_progress_;
  Ref<UiText> video_status_;
  Ref<UiText> video_close_label_;
};

}  // namespace engine
