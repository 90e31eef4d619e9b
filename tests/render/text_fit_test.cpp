/*
 * Runs the splash, menu and level scenes, the rating dialog and the adverts in each language, and
 * measures label texts with the same fitting code and glyph atlas as the renderer uses. Each
 * scene's labels are tried with the text they hold and with the filled-in patterns listed for
 * their name, and misfits are gathered and reported together at the end. The language has to be
 * set before a world is built, since patterns are translated in whatever language is current. A
 * second test checks the font against the words of each language table and the languages' own
 * names.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ads.h"
#include "platform/json.h"
#include "platform/texts.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "rating/rate_box.h"
#include "render/frame/text_atlas.h"
#include "render/frame/ui_painter.h"
#include "scenes/scenes.h"
#include "support/test_world.h"

namespace {

constexpr const char* font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string asset_dir = std::string(CADRE_SOURCE_DIR) + "/assets";

// A label may shrink to fit its box, but not below this share of its size:
// smaller, a translation needs shorter words instead.
constexpr float smallest_share = 0.6f;

// Texts the game writes into a label while it runs, as English patterns with
// values as long as play makes them.
struct Written {
  // Compared with the scene object's name, so an entry whose label is renamed in the scene is no
  // longer tried.
  const char* label;
  const char* pattern;
  // The first value fills {0} and the second {1}. At most two are used.
  std::vector<std::string> values;
};

// One label may have several entries, and each is tried in turn. The list is built on the first
// call and shared by later ones.
const std::vector<Written>& written_texts() {
  static const std::vector<Written> texts = {
      {"level_nbr_txt", "LEVEL{0}", {"9999"}},
      {"txt_strength_player", "YOU {0}", {"99,999,999"}},
      {"txt_strength_player", "FORECASTING...", {}},
      {"txt_strength_enemy", "{0} ENEMY", {"99,999,999"}},
      {"txt_lose_tip", "Tip: buy a melee unit, the cheaper kind at {0} coins", {"9,999,999"}},
      {"txt_lose_tip", "Tip: buy an archer, the cheaper kind at {0} coins", {"9,999,999"}},
      {"txt_lose_tip", "Tip: merge your two level-{0} melee units into a level {1}", {"9", "10"}},
      {"txt_lose_tip", "Tip: merge your two level-{0} archers into a level {1}", {"8", "9"}},
      {"txt_lose_tip", "Tip: buy more units with the coins of your hits", {}},
      {"txt_lose_tip",
       "Tip: next to unlock, a level-{0} melee unit: merge two of level {1}",
       {"10", "9"}},
      {"txt_lose_tip",
       "Tip: next to unlock, a level-{0} archer: merge two of level {1}",
       {"9", "8"}},
      {"txt_lose_forecast", "Forecast: not ready when the fight began", {}},
      {"txt_lose_forecast", "Forecast: you win with {0} health left", {"9,999,999"}},
      {"txt_lose_forecast", "Forecast: the enemy wins with {0} health left", {"9,999,999"}},
      {"txt_lose_forecast", "Forecast: too close to call", {}},
      {"txt_lose_result", "Battle: the enemy won with {0} health left", {"9,999,999"}},
      {"guide_text", "Tap FIGHT: each hit pays coins", {}},
      {"guide_text", "Tap to buy a unit", {}},
      {"guide_text", "Buy another unit to merge", {}},
      {"guide_text", "Drag a unit onto its twin to merge", {}},
      {"guide_text", "Win a battle to earn coins", {}},
      {"toast_text", "Board is full", {}},
      {"toast_text", "Only equal units merge", {}},
      {"toast_text", "Drop units on the board", {}},
      {"popup_message",
       "Cadre Clash needs an internet connection to start.\nCould not reach\n{0}",
       {"http://127.0.0.1:65535/probe.html"}},
      {"ad_video_status", "Reward in {0} s", {"30"}},
      {"ad_video_status", "Reward earned", {}},
      {"ad_video_close_label", "Skip", {}},
      {"ad_video_close_label", "Close", {}},
  };
  return texts;
}

// Translates into the language current at the time of the call, so the result must not be kept
// from one language to the next. In English, "YOU {0}" with "99,999,999" gives "YOU 99,999,999".
std::string filled(const Written& w) {
  switch (w.values.size()) {
    case 0:
      return engine::tr(w.pattern);
    case 1:
      return engine::tr(w.pattern, {w.values[0]});
    default:
      return engine::tr(w.pattern, {w.values[0], w.values[1]});
  }
}

// Every screen label of the scenes a player sees, in every language: the
// splash and menu screens, the level's panels, the rating dialog of each
// look and the adverts, each with the texts it is built with and those the
// game writes into it, measured as the painter fits them into their boxes.
class EveryPanel : public ::testing::Test {
 protected:
  // Declared first, so it is destroyed last, after the other members.
  const testing_support::EnglishAfterwards english;
  render::GlyphAtlas atlas{font_path};
  std::vector<std::string> faults;
  // Pairs of label name and text already measured. The language is not part of the pair, so a text
  // that reads the same in two languages is measured once for a label.
  std::set<std::pair<std::string, std::string>> seen;
  std::string language;

  // Measures one text in the label's box and notes a misfit without failing at once, so one run
  // lists them together. Empty texts, repeated pairs and labels without a screen rectangle are
  // passed over.
  void check(engine::World& world, engine::UiText& label, const std::string& text) {
    if (text.empty() || !seen.insert({label.object().name, text}).second) return;
    const auto rect = engine::screen_rect(label.object());
    if (!rect) return;
    const float scale = engine::ui_scale(world);
    // The fitting takes the label itself, so the text is put in for the measurement and the old
    // one put back straight after, leaving the running scene as it was.
    const std::string kept = std::exchange(label.text, text);
    const render::FittedText fit = render::fit_text(label, *rect, scale, atlas);
    label.text = kept;
    // The size reached against the size asked for on screen: a font size of 40 at scale 1.5 asks
    // for 60, so a fit at 30 gives 0.5, which is below the limit.
    const float share = static_cast<float>(fit.size) / (label.font_size * scale);
    const float height = fit.line_height * static_cast<float>(fit.lines.size());
    // One fault is kept for each text. Where several apply, the last test that matches gives the
    // message.
    std::string fault;
    if (fit.cut) fault = "lines left out";
    // Half a unit of slack lets rounding in the measured width pass.
    if (fit.width > rect->width + 0.5f) fault = "wider than its box";
    if (height > rect->height + 0.5f) fault = "taller than its box";
    if (share < smallest_share) fault = "shrunk to " + std::to_string(share);
    if (!fault.empty()) {
      faults.push_back(language + " " + label.object().name + " (" +
                       std::to_string(static_cast<int>(rect->width)) + "x" +
                       std::to_string(static_cast<int>(rect->height)) + "): \"" + text +
                       "\": " + fault);
    }
  }

  void check_scene(engine::World& world) {
    for (engine::SceneObject* object : world.objects()) {
      auto* label = object->get_component<engine::UiText>();
      if (label == nullptr) continue;
      check(world, *label, label->text);
      for (const Written& w : written_texts()) {
        if (object->name == w.label) check(world, *label, filled(w));
      }
      // This label is tried with the name of each language, whichever one is current.
      if (object->name == "btn_language_label") {
        for (const std::string_view code : engine::languages()) {
          check(world, *label, std::string(engine::language_name(code)));
        }
      }
    }
  }

  // Each language gets a world of its own, with the language put in the settings before the world
  // is built. The directory is declared before the world and so outlives it.
  void check_language(const std::string& code) {
    language = code;
    testing_support::TempDir dir;
    engine::Settings settings = testing_support::headless_settings(dir.str());
    settings.set("language", code);
    auto world = std::make_unique<engine::World>(settings);
    game::register_scenes(*world);

    world->load_scene(game::splash_scene_name);
    world->run_frames(3);
    // A failed assertion leaves only this function, which is why the caller looks for a fatal
    // failure after each language.
    ASSERT_EQ(engine::current_language(), code);
    check_scene(*world);
    for (const auto style : {game::QX::RateBoxes::RateBoxUI01, game::QX::RateBoxes::RateBoxUI02,
                             game::QX::RateBoxes::RateBoxUI03}) {
      // The style is set before the dialog is shown, and half a second of play passes before its
      // labels are measured.
      ASSERT_TRUE(game::QX::RateBox::instance);
      game::QX::RateBox::instance->rateBoxStyles = style;
      game::QX::RateBox::Show();
      world->run_seconds(0.5);
      check_scene(*world);
    }
    engine::Advertising& ads = world->ads();
    ads.initialise();
    world->run_seconds(2.0);
    // The adverts need to be initialised and given time before a video can be shown. The reward's
    // outcome does not matter here, so the callback is empty.
    ASSERT_TRUE(ads.show_rewarded_video([](bool, const std::string&) {}));
    world->run_frames(1);
    check_scene(*world);
    // The video is closed before the interstitial opens, so each is measured without the other.
    ads.close_video();
    ads.show_interstitial();
    world->run_frames(1);
    check_scene(*world);
    ads.close_interstitial();

    world->load_scene(game::menu_scene_name);
    world->run_frames(2);
    check_scene(*world);
    world->load_scene(game::level_scene_name);
    world->run_frames(2);
    check_scene(*world);
  }
};

TEST_F(EveryPanel, NoLabelOverflowsItsBoxInAnyLanguage) {
  ASSERT_TRUE(atlas.ready());
  for (const std::string_view code : engine::languages()) {
    check_language(std::string(code));
    if (HasFatalFailure()) return;
  }
  // Reported after the last language, so one overflowing label does not hide the others.
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  // The check looked at the texts the game writes, not only those it is built with.
  EXPECT_GT(seen.size(), 300u);
}

TEST(LanguageGlyphs, TheFontDrawsEveryLetterOfEveryTable) {
  render::GlyphAtlas atlas{font_path};
  ASSERT_TRUE(atlas.ready());
  // A control: these characters must be reported as missing, or the empty results below would
  // prove nothing.
  EXPECT_TRUE(!atlas.missing_glyphs("漢字").empty()) << "the check finds a missing glyph";
  for (const std::string_view code : engine::languages()) {
    const engine::JsonParse table =
        engine::Json::parse_file(asset_dir + "/lang/" + std::string(code) + ".json");
    ASSERT_TRUE(table.ok()) << code;
    // The translated words are checked, not the English keys they are filed under.
    for (const auto& [english, words] : table.value.members()) {
      const std::u32string missing = atlas.missing_glyphs(words.as_string());
      EXPECT_TRUE(missing.empty()) << code << ": \"" << words.as_string() << "\" has "
                                   << missing.size() << " letters the font lacks";
    }
  }
  // The languages' names come from a separate call, not from the tables read above, so they are
  // checked on their own.
  for (const std::string_view code : engine::languages()) {
    EXPECT_TRUE(atlas.missing_glyphs(std::string(engine::language_name(code))).empty());
  }
}

}  // namespace
