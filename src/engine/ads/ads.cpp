/*
 * Simulates an advert network inside the engine: interstitials, rewarded videos and a banner are
 * drawn as ordinary UI objects, and no advert is fetched. The constructor reads the settings and
 * initialise starts one timed load per kind; on_advance then turns each load into a fill or a
 * retry, runs the close delay and the video countdown, and keeps the banner's visibility current.
 * The two full-screen show methods need a loaded slot and no other open advert, and start the next
 * load as they open. ensure_overlay builds the panels on first need, and the rest reaches them
 * through references that may be empty.
 */
#include "platform/ads.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/log.h"
#include "platform/texts.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

namespace {

constexpr int overlay_sort_order = 1000;
constexpr float banner_height = 50.0f;           // points
constexpr float adaptive_banner_height = 60.0f;  // points
constexpr float fixed_banner_width = 320.0f;     // points
constexpr float close_button_size = 72.0f;       // points, above the 44-point touch minimum

const glm::vec4 panel_color{0.06f, 0.07f, 0.10f, 0.96f};
const glm::vec4 banner_color{0.95f, 0.93f, 0.85f, 1.0f};
const glm::vec4 close_color{0.85f, 0.85f, 0.88f, 1.0f};
const glm::vec4 dark_text{0.10f, 0.10f, 0.12f, 1.0f};
const glm::vec4 light_text{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 bar_back_color{0.25f, 0.26f, 0.30f, 1.0f};
const glm::vec4 bar_fill_color{0.98f, 0.76f, 0.18f, 1.0f};

SceneObject& make_rect(World& world, std::string name, SceneObject& parent) {
  SceneObject& o = world.create_object(std::move(name), &parent);
  o.add_component<RectTransform>();
  return o;
}

// The label fills its parent and is bold by default; callers that want a smaller box or a plain
// weight change the returned text afterwards.
UiText& add_label(World& world, std::string name, SceneObject& parent, std::string text,
                  float font_size, glm::vec4 color) {
  SceneObject& o = make_rect(world, std::move(name), parent);
  o.get_component<RectTransform>()->stretch();
  auto* label = o.add_component<UiText>();
  label->text = std::move(text);
  label->font_size = font_size;
  label->color = color;
  label->bold = true;
  return *label;
}

// label_out may be null; it is for a caller that changes the caption later, as the video does when
// Skip becomes Close.
SceneObject& add_close_button(World& world, std::string name, SceneObject& panel,
                              std::function<void()> on_click, const std::string& caption,
                              UiText** label_out) {
  SceneObject& o = make_rect(world, std::move(name), panel);
  auto* rt = o.get_component<RectTransform>();
  // Anchored to the panel's top right corner, 144 by 72 points, moved 24 left and 48 down.
  rt->place({1.0f, 1.0f}, {close_button_size * 2.0f, close_button_size}, {-24.0f, -48.0f});
  auto* image = o.add_component<UiImage>();
  image->color = close_color;
  image->corner_radius = 16.0f;
  auto* button = o.add_component<UiButton>();
  button->on_click = std::move(on_click);
  UiText& label = add_label(world, o.name + "_label", o, caption, 26.0f, dark_text);
  if (label_out != nullptr) *label_out = &label;
  return o;
}

}  // namespace

Advertising::Advertising(World& world) : Service(world) {
  const Settings& settings = world.settings();
  const std::string fill = settings.get("ads.fill", "always");
  if (fill == "always") {
    options.fill = Fill::Always;
  } else if (fill == "never") {
    options.fill = Fill::Never;
  } else {
    std::istringstream in(fill);
    // The classic locale reads a dot as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    double p = 0.0;
    // eof means the number used up the whole text: 0.25 becomes a probability, while 0.25x, 1.5
    // and -1 end in the warning and always fill.
    if ((in >> p) && in.eof() && p >= 0.0 && p <= 1.0) {
      options.fill = Fill::Probability;
      options.fill_probability = static_cast<float>(p);
    } else {
      log("ads.fill: cannot read '" + fill + "' (always, never or 0..1), using always");
      options.fill = Fill::Always;
    }
  }
  // Negative times count as zero; even a zero load delay leaves the slot empty until the next
  // on_advance.
  options.load_delay_seconds = std::max(0.0, settings.get_number("ads.load_delay_seconds", 1.0));
  options.video_seconds = std::max(0.0, settings.get_number("ads.video_seconds", 5.0));
  options.interstitial_close_delay_seconds =
      std::max(0.0, settings.get_number("ads.interstitial_close_delay_seconds", 0.0));
  adverts_allowed = settings.get_flag("ads.allowed", true);
}

// requests_ counts repeated calls too, but the rest runs once. show_banner may come first: the
// wish is kept and takes effect when the banner has loaded.
void Advertising::initialise() {
  ++requests_;
  if (initialised_) return;
  initialised_ = true;
  if (unit_id_source) ids_ = unit_id_source();
  // The ids can come from the remote configuration.
  log("advert network started: banner " + log_text(ids_.banner) + ", interstitial " +
      log_text(ids_.interstitial) + ", rewarded " + log_text(ids_.rewarded));
  // Each slot has its own due time. The banner does not start a new load when shown, so after its
  // first fill it stays loaded.
  schedule_load(interstitial_);
  schedule_load(video_);
  schedule_load(banner_);
  ensure_overlay();
}

// --- loading ------------------------------------------------------------------

void Advertising::schedule_load(Slot& slot) {
  // Clearing loaded makes a shown advert unavailable at once; it returns when advance_load gets a
  // fill. With a delay of 1 at time 10, due is 11.
  slot.loaded = false;
  slot.loading = true;
  slot.due = world().time() + options.load_delay_seconds;
}

// Does nothing for a slot that is idle or not yet due. time_slack lets a frame that lands a hair
// before the due time count as on time, instead of costing one more frame.
void Advertising::advance_load(Slot& slot) {
  if (!slot.loading || world().time() < slot.due - time_slack) return;
  if (fills()) {
    slot.loading = false;
    slot.loaded = true;
  } else {
    schedule_load(slot);  // no fill: the network tries again after the delay
  }
}

bool Advertising::fills() {
  switch (options.fill) {
    case Fill::Always:
      return true;
    case Fill::Never:
      return false;
    case Fill::Probability:
      // The draw can come out as exactly 1, which is not below 1, so a probability of 1 needs its
      // own answer to fill without fail. Between the ends, 0.25 fills when the draw is under 0.25.
      if (options.fill_probability >= 1.0f) return true;
      if (options.fill_probability <= 0.0f) return false;
      return world().random().range(0.0f, 1.0f) < options.fill_probability;
  }
  // Reached only with a value outside the enum, which counts as no fill.
  return false;
}

bool Advertising::is_interstitial_available() const { return initialised_ && interstitial_.loaded; }

bool Advertising::is_rewarded_video_available() const { return initialised_ && video_.loaded; }

// --- showing ------------------------------------------------------------------

void Advertising::show_interstitial() {
  // A request during another full-screen advert is dropped, not queued, and leaves the loaded
  // advert in its slot.
  if (!adverts_allowed || !is_interstitial_available() || overlay_visible()) return;
  ensure_overlay();
  schedule_load(interstitial_);
  ++interstitials_shown_;
  interstitial_started_ = world().time();
  // With a delay the button starts dead and on_advance enables it. This is set on each show,
  // because the last one left it enabled.
  if (UiButton* close = interstitial_close_.get()) {
    close->interactable = options.interstitial_close_delay_seconds <= 0.0;
  }
  if (SceneObject* panel = interstitial_panel_.get()) panel->set_active(true);
}

// Nothing to reload here: the next load began when the advert opened.
void Advertising::close_interstitial() {
  if (SceneObject* panel = interstitial_panel_.get()) panel->set_active(false);
}

// Returns false without keeping or calling the completion, so the caller must handle a refusal
// itself. On true it is kept until close_video or on_advance posts it. adverts_allowed is not
// asked here, unlike for interstitials and banners.
bool Advertising::show_rewarded_video(VideoCompletion completion) {
  if (!is_rewarded_video_available() || overlay_visible()) {
    log("advert: no rewarded video ready");
    return false;
  }
  ensure_overlay();
  schedule_load(video_);
  ++videos_shown_;
  completion_ = std::move(completion);
  video_started_ = world().time();
  video_complete_ = false;
  // The panel is reused, so the bar, caption and status left by the last video are reset before it
  // appears.
  if (UiImage* bar = video_progress_.get()) bar->fill_amount = 0.0f;
  if (UiText* label = video_close_label_.get()) label->text = tr("Skip");
  if (UiText* status = video_status_.get()) {
    status->text =
        tr("Reward in {0} s", {std::to_string(static_cast<int>(std::ceil(options.video_seconds)))});
  }
  if (SceneObject* panel = video_panel_.get()) panel->set_active(true);
  return true;
}

void Advertising::close_video() {
  SceneObject* panel = video_panel_.get();
  // A click after the panel has closed or gone must not count or report the video again.
  if (panel == nullptr || !panel->active_self()) return;
  panel->set_active(false);
  // Copied now, because a new video could start and reset video_complete_ before the posted call
  // runs.
  const bool completed = video_complete_;
  if (completed) ++videos_completed_;
  auto completion = std::move(completion_);
  // Emptied by hand, since a moved-from function may still test as set, and on_advance would then
  // report this video again as not completed.
  completion_ = nullptr;
  // Delivered at frame step 2, never inside the close click: the game's
  // completion places units and loads scenes.
  if (completion) {
    world().post(
        [completion = std::move(completion), completed] { completion(completed, advertiser); });
  }
}

void Advertising::show_banner(BannerPosition position, BannerType type) {
  // Stored before the overlay is built, because ensure_overlay also places the banner from these
  // fields.
  banner_wanted_ = true;
  banner_position_ = position;
  banner_type_ = type;
  ensure_overlay();
  place_banner();
  refresh_banner();
}

void Advertising::hide_banner() {
  // Only the wish changes; a loaded banner stays in its slot, so show_banner can bring it back
  // without a new load.
  banner_wanted_ = false;
  refresh_banner();
}

// A missing panel counts as not visible, so a destroyed overlay does not block the next advert.
bool Advertising::interstitial_visible() const {
  const SceneObject* panel = interstitial_panel_.get();
  return panel != nullptr && panel->active_in_hierarchy();
}

bool Advertising::video_visible() const {
  const SceneObject* panel = video_panel_.get();
  return panel != nullptr && panel->active_in_hierarchy();
}

bool Advertising::overlay_visible() const { return interstitial_visible() || video_visible(); }

bool Advertising::banner_visible() const {
  const SceneObject* panel = banner_panel_.get();
  return panel != nullptr && panel->active_in_hierarchy();
}

// --- the frame ------------------------------------------------------------------

void Advertising::on_advance(float /*dt*/) {
  if (!initialised_) return;
  advance_load(interstitial_);
  advance_load(video_);
  advance_load(banner_);
  // Picks up a load that has just finished and a change of adverts_allowed, which no method here
  // reacts to by itself.
  refresh_banner();

  const double now = world().time();
  if (interstitial_visible()) {
    UiButton* close = interstitial_close_.get();
    // With a delay of 3 and a start at 20, the button wakes on the first frame from 23 on, less
    // the slack.
    if (close != nullptr && !close->interactable &&
        now >= interstitial_started_ + options.interstitial_close_delay_seconds - time_slack) {
      close->interactable = true;
    }
  }

  if (video_visible()) {
    if (!video_complete_) {
      const double elapsed = now - video_started_;
      const double length = options.video_seconds;
      // A zero length counts as done at once and must not be divided by. At 1.2 seconds into a 5
      // second video the bar stands at 0.24.
      const float progress =
          length <= 0.0 ? 1.0f : static_cast<float>(std::clamp(elapsed / length, 0.0, 1.0));
      if (UiImage* bar = video_progress_.get()) bar->fill_amount = progress;
      // Runs once per video: video_complete_ then skips this whole block, so the final texts stay.
      if (elapsed >= length - time_slack) {
        video_complete_ = true;
        if (UiText* status = video_status_.get()) status->text = tr("Reward earned");
        if (UiText* label = video_close_label_.get()) label->text = tr("Close");
      } else if (UiText* status = video_status_.get()) {
        // Rounded up, so 3.8 seconds left reads 4 and the count does not show 0 while time
        // remains.
        status->text =
            tr("Reward in {0} s", {std::to_string(static_cast<int>(std::ceil(length - elapsed)))});
      }
    }
  } else if (completion_) {
    // The overlay went away without its close button (destroyed with
    // everything else): the player did not see the video through.
    auto completion = std::move(completion_);
    // Emptied so that the next frame does not report the same video again.
    completion_ = nullptr;
    world().post([completion = std::move(completion)] { completion(false, advertiser); });
  }
}

// --- the overlay ------------------------------------------------------------------

void Advertising::refresh_banner() {
  SceneObject* panel = banner_panel_.get();
  if (panel == nullptr) return;
  const bool show = initialised_ && banner_wanted_ && adverts_allowed && banner_.loaded;
  panel->set_active(show);
}

void Advertising::place_banner() {
  SceneObject* panel = banner_panel_.get();
  if (panel == nullptr) return;
  auto* rt = panel->get_component<RectTransform>();
  // Serves as anchor and pivot alike, so the strip's outer edge lies on the edge of the screen: 1
  // is the top, 0 the bottom.
  const float edge = banner_position_ == BannerPosition::Top ? 1.0f : 0.0f;
  if (banner_type_ == BannerType::Banner) {
    rt->place({0.5f, edge}, {fixed_banner_width, banner_height});
  } else {
    const float height =
        banner_type_ == BannerType::Adaptive ? adaptive_banner_height : banner_height;
    // Anchors at both sides and a zero width delta make the strip as wide as its parent; only the
    // height is a fixed size.
    rt->anchor_min = {0.0f, edge};
    rt->anchor_max = {1.0f, edge};
    rt->pivot = {0.5f, edge};
    rt->anchored_position = {0.0f, 0.0f};
    rt->size_delta = {0.0f, height};
  }
}

// Builds all the panels together, hidden. The show methods call it too, so an overlay that has
// gone is built anew before it is needed.
void Advertising::ensure_overlay() {
  if (overlay_) return;
  World& w = world();
  SceneObject& root = w.create_object("AdOverlay");
  // Adverts must outlast a scene change: a video that vanished with its scene would be reported as
  // not seen through.
  root.dont_destroy_on_load();
  auto* canvas = root.add_component<Canvas>();
  canvas->sort_order = overlay_sort_order;
  overlay_ = Ref<SceneObject>(&root);

  // The banner strip, under the full-screen adverts.
  SceneObject& banner = make_rect(w, "ad_banner", root);
  banner.add_component<UiImage>()->color = banner_color;
  add_label(w, "ad_banner_text", banner, std::string(advertiser) + "  |  Play more games!", 22.0f,
            dark_text);
  banner.set_active(false);
  banner_panel_ = Ref<SceneObject>(&banner);
  place_banner();

  // The interstitial.
  SceneObject& inter = make_rect(w, "interstitial", root);
  inter.get_component<RectTransform>()->stretch();
  inter.add_component<UiImage>()->color = panel_color;
  {
    UiText& title = add_label(w, "ad_title", inter, advertiser, 56.0f, light_text);
    title.object().get_component<RectTransform>()->place({0.5f, 0.6f}, {480.0f, 80.0f});
    UiText& body = add_label(w, "ad_body", inter, tr("Advertisement"), 30.0f, light_text);
    body.bold = false;
    body.object().get_component<RectTransform>()->place({0.5f, 0.5f}, {480.0f, 60.0f});
  }
  SceneObject& inter_close = add_close_button(
      w, "ad_close", inter, [this] { close_interstitial(); }, tr("Close"), nullptr);
  interstitial_close_ = Ref<UiButton>(inter_close.get_component<UiButton>());
  inter.set_active(false);
  interstitial_panel_ = Ref<SceneObject>(&inter);

  // The rewarded video.
  SceneObject& video = make_rect(w, "ad_video", root);
  video.get_component<RectTransform>()->stretch();
  video.add_component<UiImage>()->color = panel_color;
  {
    UiText& title = add_label(w, "ad_video_title", video, tr("Rewarded video"), 44.0f, light_text);
    title.object().get_component<RectTransform>()->place({0.5f, 0.62f}, {480.0f, 70.0f});
    UiText& by = add_label(w, "ad_video_advertiser", video, advertiser, 28.0f, light_text);
    by.bold = false;
    by.object().get_component<RectTransform>()->place({0.5f, 0.56f}, {480.0f, 50.0f});

    SceneObject& bar = make_rect(w, "ad_video_bar", video);
    bar.get_component<RectTransform>()->place({0.5f, 0.48f}, {420.0f, 28.0f});
    auto* back = bar.add_component<UiImage>();
    back->color = bar_back_color;
    back->corner_radius = 8.0f;
    // A child stretched over the bar, so fill_amount alone shows the progress against the back
    // colour.
    SceneObject& fill = make_rect(w, "ad_video_progress", bar);
    fill.get_component<RectTransform>()->stretch();
    auto* fill_image = fill.add_component<UiImage>();
    fill_image->color = bar_fill_color;
    fill_image->fill_amount = 0.0f;
    fill_image->corner_radius = 8.0f;
    video_progress_ = Ref<UiImage>(fill_image);

    UiText& status = add_label(w, "ad_video_status", video, "", 28.0f, light_text);
    status.bold = false;
    status.object().get_component<RectTransform>()->place({0.5f, 0.42f}, {480.0f, 50.0f});
    video_status_ = Ref<UiText>(&status);
  }
  UiText* close_label = nullptr;
  add_close_button(
      w, "ad_video_close", video, [this] { close_video(); }, tr("Skip"), &close_label);
  video_close_label_ = Ref<UiText>(close_label);
  video.set_active(false);
  video_panel_ = Ref<SceneObject>(&video);

  // The new banner panel starts hidden; if a banner is already wanted and loaded, it shows again
  // right here.
  refresh_banner();
}

}  // namespace engine
