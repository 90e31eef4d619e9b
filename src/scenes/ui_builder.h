#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/figure.h"
#include "platform/json.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

class remoteAds;
struct UnitsSpec;

// How a unit level shows on the interface: the fighter the board shows, in
// its gear, drawn by the renderer as a portrait.
struct UnitLook {
  engine::Figure::Build build = engine::Figure::Build::Melee;
  std::vector<std::string> gear;
  // What its card tells of it.
  int health = 0;
  int damage = 0;
  float time_between_hit = 1.0f;
};
// A card's lines of stats: "HP 100  DMG 20" and "SPD 1.0/s" (hits a second).
[[nodiscard]] std::string card_stats(const UnitLook& look);
[[nodiscard]] std::string card_speed(const UnitLook& look);
struct UnitLooks {
  std::vector<UnitLook> monster;  // entry i is level i + 1
  std::vector<UnitLook> warrior;
};
[[nodiscard]] UnitLooks unit_looks(const UnitsSpec& units);

// The interface layout of assets/ui.json: screen canvases of nested elements,
// in points on the 540 x 960 reference, and the advert facade's values.
struct UiLayout {
  engine::Json canvases;
  engine::Json remote_ads;
};
// A file that cannot be read is logged; the layout is then empty.
[[nodiscard]] UiLayout read_ui_layout(const std::string& asset_dir);

// The objects one layout made.
class BuiltUi {
 public:
  struct Call {
    engine::Ref<engine::UiButton> button;
    std::string operation;
  };

  std::vector<engine::SceneObject*> canvases;
  // Every button with the operation it calls, in build order.
  std::vector<Call> calls;
  // Collection cards and unlock models by unit kind ("monster", "warrior").
  std::map<std::string, std::vector<engine::Ref<engine::SceneObject>>, std::less<>> cards;
  std::map<std::string, std::vector<engine::Ref<engine::SceneObject>>, std::less<>> models;

  // The first object of that name in build order, or null.
  [[nodiscard]] engine::SceneObject* find(std::string_view name) const;
  // The first of that name inside a subtree (the root included), or null.
  [[nodiscard]] static engine::SceneObject* find_in(engine::SceneObject& root,
                                                    std::string_view name);
  // The layout entry an object was built from (null for generated ones).
  [[nodiscard]] engine::Json spec_of(const engine::SceneObject& object) const;

  template <class T>
  [[nodiscard]] T* component(std::string_view name) const {
    engine::SceneObject* object = find(name);
    return object != nullptr ? object->get_component<T>() : nullptr;
  }

 private:
  friend class UiBuilder;
  std::vector<engine::SceneObject*> objects_;
  std::unordered_map<const engine::SceneObject*, engine::Json> specs_;
};

// Builds the canvases of a layout; cards, unlock models and the pictures of
// elements that name a fighter ("figure": {"kind": "monster", "level": 1})
// come from the unit looks, in the player's colours. Bad entries are logged
// and built as far as they go.
BuiltUi build_ui(engine::World& world, const engine::Json& canvases, const UnitLooks& looks);

// Binds every button to the nearest component at or above it that exposes
// its operation, otherwise to `fallback`. An operation nobody exposes is
// logged and the button stays unbound.
void bind_buttons(const BuiltUi& ui, engine::Component& fallback);

// The advert facade with its loading overlay, from the layout's values.
remoteAds& build_remote_ads(engine::World& world, const engine::Json& values);

// "#RRGGBB" or "#RRGGBBAA", or an array of 3 or 4 numbers; `fallback` otherwise.
[[nodiscard]] glm::vec4 read_color(const engine::Json& value, glm::vec4 fallback);

}  // namespace game
