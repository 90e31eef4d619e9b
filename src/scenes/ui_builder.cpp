/*
 * Turns JSON screen layouts into scene objects. build_ui runs a UiBuilder over the canvases; it
 * walks each element tree depth first, adds the components the keys ask for, and generates unit
 * cards and unlock models from the UnitLooks that unit_looks derives from the unit data. The
 * results are recorded in BuiltUi, where callers look objects up by name. Button operations are
 * only noted during the build, and bind_buttons connects them in a second step, after the caller
 * has created the controllers. Unknown kinds, missing names and unmatched operations are logged
 * and the work goes on. The advert facade is built separately.
 */
#include "scenes/ui_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ads/remote_ads.h"
#include "interface/number_text.h"
#include "platform/log.h"
#include "platform/texts.h"
#include "scenes/level/level_data.h"

namespace game {

namespace {

constexpr glm::vec4 white{1.0f};
// A fighter's portrait is four wide to five high.
constexpr glm::vec2 portrait_shape{0.8f, 1.0f};
constexpr glm::vec4 silhouette{0.03f, 0.035f, 0.06f, 1.0f};
// The cover is a card's fourth child, so a card's children come in this order.
constexpr const char* card_parts[] = {"model", "level", "kind", "cover"};

// Accepts exactly two entries, otherwise the whole fallback is used; an entry that is not a number
// falls back on its own axis alone.
glm::vec2 read_vec2(const engine::Json& value, glm::vec2 fallback) {
  if (!value.is_array() || value.size() != 2) return fallback;
  return {value.at(0).as_float(fallback.x), value.at(1).as_float(fallback.y)};
}

// Returns 0 to 15 in either letter case, or -1 for anything else, which read_color treats as an
// unreadable colour.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

engine::HorizontalAlign read_align(const std::string& text) {
  if (text == "left") return engine::HorizontalAlign::Left;
  if (text == "right") return engine::HorizontalAlign::Right;
  return engine::HorizontalAlign::Center;
}

std::string kind_caption(const std::string& kind) {
  return engine::tr(kind == "monster" ? "Melee" : "Archer");
}

}  // namespace

// Reads either an array of 3 or 4 numbers, clamped to 0 to 1, or a string in the form #RRGGBB or
// #RRGGBBAA. Without a fourth channel alpha is 1. For example #FF800040 gives 1, 0.502, 0 and
// 0.251. One bad digit or a wrong length gives up the whole colour for the fallback.
glm::vec4 read_color(const engine::Json& value, glm::vec4 fallback) {
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    glm::vec4 c{1.0f};
    for (std::size_t i = 0; i < value.size(); ++i) {
      c[static_cast<int>(i)] = std::clamp(value.at(i).as_float(1.0f), 0.0f, 1.0f);
    }
    return c;
  }
  const std::string text = value.as_string();
  if (text.size() != 7 && text.size() != 9) return fallback;
  if (text[0] != '#') return fallback;
  glm::vec4 c{1.0f};
  for (std::size_t i = 1, channel = 0; i + 1 < text.size(); i += 2, ++channel) {
    const int hi = hex_digit(text[i]);
    const int lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return fallback;
    c[static_cast<int>(channel)] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return c;
}

// Keeps the order of the unit data, so level n is at index n - 1; figure and the card code rely on
// that.
UnitLooks unit_looks(const UnitsSpec& units) {
  UnitLooks looks;
  for (const UnitLevelSpec& level : units.monster.levels) {
    looks.monster.push_back({engine::Figure::Build::Melee, level.gear, level.health, level.damage,
                             level.time_between_hit});
  }
  for (const UnitLevelSpec& level : units.warrior.levels) {
    looks.warrior.push_back({engine::Figure::Build::Archer, level.gear, level.health, level.damage,
                             level.time_between_hit});
  }
  return looks;
}

std::string card_stats(const UnitLook& look) {
  return engine::tr("HP {0}  DMG {1}", {number_text(look.health), number_text(look.damage)});
}

std::string card_speed(const UnitLook& look) {
  // Turns the seconds between hits into hits per second: 1.5 gives 0.667, shown as 0.67. An
  // interval of zero or less shows 0 instead of dividing by it.
  const float per_second = look.time_between_hit > 0.0f ? 1.0f / look.time_between_hit : 0.0f;
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", static_cast<double>(per_second));
  return engine::tr("SPD {0}/s", {text});
}

// An unreadable file is logged and yields a default layout, so callers continue without canvases
// or advert values. A missing canvases list is logged too, but the advert values are still
// returned.
UiLayout read_ui_layout(const std::string& asset_dir) {
  UiLayout layout;
  const engine::JsonParse parsed = engine::Json::parse_file(asset_dir + "/ui.json");
  if (!parsed.ok()) {
    engine::log("interface layout: " + parsed.error);
    return layout;
  }
  layout.canvases = parsed.value["canvases"];
  layout.remote_ads = parsed.value["remote_ads"];
  if (!layout.canvases.is_array()) engine::log("interface layout: ui.json has no canvases list");
  return layout;
}

// Returns the first match in creation order, so of two objects with one name the earlier wins, a
// parent before its children. Objects that were built inactive are found as well.
engine::SceneObject* BuiltUi::find(std::string_view name) const {
  for (engine::SceneObject* object : objects_) {
    if (object->name == name) return object;
  }
  return nullptr;
}

// Searches the live tree below root, root included, so unlike find it is limited to one branch and
// also sees objects that were not built here.
engine::SceneObject* BuiltUi::find_in(engine::SceneObject& root, std::string_view name) {
  if (root.name == name) return &root;
  for (engine::SceneObject* child : root.children()) {
    if (engine::SceneObject* found = find_in(*child, name)) return found;
  }
  return nullptr;
}

engine::Json BuiltUi::spec_of(const engine::SceneObject& object) const {
  const auto it = specs_.find(&object);
  return it != specs_.end() ? it->second : engine::Json();
}

// Builds the object tree depth first and writes its results straight into the BuiltUi it was
// given. It holds the world, looks and output by reference, so all three must outlive it.
class UiBuilder {
 public:
  UiBuilder(engine::World& world, const UnitLooks& looks, BuiltUi& out)
      : world_(world), looks_(looks), out_(out) {}

  void canvas(const engine::Json& spec) {
    // A canvas root reads only its name, sort order and children; keys such as rect or image work
    // on elements alone.
    auto& root = make(spec.get_string("name", "canvas"), nullptr, spec);
    auto* canvas = root.add_component<engine::Canvas>();
    canvas->sort_order = spec.get_int("sort_order", 0);
    out_.canvases.push_back(&root);
    children(root, spec);
  }

 private:
  // Every object the builder creates passes through here, which is what makes it visible to find.
  engine::SceneObject& make(const std::string& name, engine::SceneObject* parent,
                            const engine::Json& spec) {
    auto& object = world_.create_object(name, parent);
    out_.objects_.push_back(&object);
    if (!spec.is_null()) out_.specs_[&object] = spec;
    return object;
  }

  void children(engine::SceneObject& parent, const engine::Json& spec) {
    for (const engine::Json& child : spec["children"].items()) element(parent, child);
  }

  void element(engine::SceneObject& parent, const engine::Json& spec) {
    std::string name = spec.get_string("name");
    if (name.empty()) {
      name = parent.name + "_element";
      engine::log("interface layout: an element under " + parent.name + " has no name");
    }
    auto& object = make(name, &parent, spec);
    if (spec.has("rect")) rect(object, spec["rect"]);
    if (spec.has("image")) image(object, spec["image"]);
    // The order matters: figure runs after image because it adds a plain image only when the
    // element has none.
    if (spec.has("figure")) figure(object, spec["figure"]);
    if (spec.has("raw_image")) raw_image(object, spec["raw_image"]);
    if (spec.has("text")) text(object, spec["text"]);
    if (spec.get_bool("keep_clear", false)) object.add_component<engine::KeepClear>();
    if (spec.has("button")) {
      auto* button = object.add_component<engine::UiButton>();
      // Binding waits until bind_buttons, as the component that exposes the operation may not
      // exist yet.
      out_.calls.push_back({button, spec.get_string("button")});
    }
    children(object, spec);
    if (spec.has("cards")) cards(object, spec["cards"]);
    if (spec.has("models")) models(object, spec["models"]);
    // Switched off last, once the whole subtree exists, so no child is added to a parent already
    // switched off here.
    if (!spec.get_bool("active", true)) object.set_active(false);
  }

  // Three forms, tested in this order: stretch, then anchor with size and pos, then the raw
  // rectangle fields. The first that applies ends the method, so keys meant for a later form are
  // ignored; the raw form keeps the component's own value for each missing key.
  static void rect(engine::SceneObject& object, const engine::Json& spec) {
    auto* rt = object.add_component<engine::RectTransform>();
    if (spec.has("stretch")) {
      rt->stretch(spec.get_float("stretch"));
      return;
    }
    if (spec.has("anchor")) {
      rt->place(read_vec2(spec["anchor"], {0.5f, 0.5f}), read_vec2(spec["size"], {100.0f, 100.0f}),
                read_vec2(spec["pos"], {0.0f, 0.0f}));
      return;
    }
    rt->anchor_min = read_vec2(spec["anchor_min"], rt->anchor_min);
    rt->anchor_max = read_vec2(spec["anchor_max"], rt->anchor_max);
    rt->pivot = read_vec2(spec["pivot"], rt->pivot);
    rt->anchored_position = read_vec2(spec["pos"], rt->anchored_position);
    rt->size_delta = read_vec2(spec["size"], rt->size_delta);
  }

  static void image(engine::SceneObject& object, const engine::Json& spec) {
    auto* img = object.add_component<engine::UiImage>();
    img->color = read_color(spec["color"], white);
    img->corner_radius = spec.get_float("radius", 0.0f);
    img->border_color = read_color(spec["border"], img->border_color);
    // A border needs the border key: border_width alone draws none, and border without a width
    // gets 4.
    img->border_width = spec.has("border") ? spec.get_float("border_width", 4.0f) : 0.0f;
    img->sprite = spec.get_string("sprite");
    if (spec.get_string("role") == "purse") img->role = engine::ImageRole::Purse;
    img->raycast_target = spec.get_bool("raycast", true);
    img->enabled = spec.get_bool("enabled", true);
  }

  // A picture fed at run time; drawn only once it has one, unless told.
  static void raw_image(engine::SceneObject& object, const engine::Json& spec) {
    auto* raw = object.add_component<engine::UiRawImage>();
    raw->color = read_color(spec["color"], white);
    raw->raycast_target = spec.get_bool("raycast", false);
    raw->enabled = spec.get_bool("enabled", false);
  }

  static void text(engine::SceneObject& object, const engine::Json& spec) {
    auto* label = object.add_component<engine::UiText>();
    label->text = engine::tr(spec.get_string("text"));
    label->font_size = spec.get_float("size", label->font_size);
    label->color = read_color(spec["color"], white);
    label->bold = spec.get_bool("bold", false);
    label->wrap = spec.get_bool("wrap", false);
    label->letter_spacing = spec.get_float("spacing", 0.0f);
    label->horizontal_align = read_align(spec.get_string("align", "center"));
    label->enabled = spec.get_bool("enabled", true);
  }

  // Null means an unknown kind, already logged with the object's name, and callers then leave the
  // element as it is. The pointer refers into looks_ and is valid as long as that is.
  const std::vector<UnitLook>* looks_of(const std::string& kind, const std::string& where) {
    if (kind == "monster") return &looks_.monster;
    if (kind == "warrior") return &looks_.warrior;
    engine::log("interface layout: " + where + " names an unknown unit kind \"" + kind + "\"");
    return nullptr;
  }

  static void wear(engine::SceneObject& object, const UnitLook& look) {
    auto* fighter = object.add_component<engine::Figure>();
    fighter->build = look.build;
    fighter->side = engine::Figure::Side::Player;
    fighter->gear = look.gear;
  }

  // An element's image shows the fighter of a kind and level.
  void figure(engine::SceneObject& object, const engine::Json& spec) {
    const std::vector<UnitLook>* looks = looks_of(spec.get_string("kind"), object.name);
    if (looks == nullptr) return;
    const int level = spec.get_int("level", 1);
    // Levels count from 1: with three looks, 1 to 3 pass and 3 reads index 2. The check for less
    // than 1 comes before the cast, which would turn a negative level into a huge number. With
    // empty looks every level is refused and logged.
    if (level < 1 || static_cast<std::size_t>(level) > looks->size()) {
      engine::log("interface layout: " + object.name + " names no " + spec.get_string("kind") +
                  " of level " + std::to_string(level));
      return;
    }
    if (object.get_component<engine::UiImage>() == nullptr) {
      object.add_component<engine::UiImage>()->raycast_target = false;
    }
    wear(object, (*looks)[static_cast<std::size_t>(level - 1)]);
  }

  // The fighter's portrait `height` points high, multiplied by `tint`.
  engine::SceneObject& picture(const std::string& name, engine::SceneObject& parent,
                               const UnitLook& look, float height, glm::vec2 position,
                               glm::vec4 tint = white) {
    auto& model = make(name, &parent, {});
    model.add_component<engine::RectTransform>()->place({0.5f, 0.5f}, portrait_shape * height,
                                                        position);
    auto* img = model.add_component<engine::UiImage>();
    img->color = tint;
    img->raycast_target = false;
    wear(model, look);
    return model;
  }

  engine::UiText& caption(const std::string& name, engine::SceneObject& parent,
                          const std::string& words, float size, glm::vec2 anchor, glm::vec2 box,
                          glm::vec2 position) {
    auto& object = make(name, &parent, {});
    object.add_component<engine::RectTransform>()->place(anchor, box, position);
    auto* label = object.add_component<engine::UiText>();
    label->text = words;
    label->font_size = size;
    label->bold = true;
    return *label;
  }

  // One card per level in a grid; card 0 starts unlocked, the others covered.
  void cards(engine::SceneObject& holder, const engine::Json& spec) {
    const std::string kind = spec.get_string("kind");
    const std::vector<UnitLook>* looks = looks_of(kind, holder.name);
    if (looks == nullptr) return;
    // At least one column, because the column count divides below.
    const int columns = std::max(1, spec.get_int("columns", 3));
    const glm::vec2 size = read_vec2(spec["size"], {150.0f, 140.0f});
    const float gap = spec.get_float("gap", 12.0f);
    const glm::vec4 card_color = read_color(spec["card"], white);
    const glm::vec4 cover_color = read_color(spec["cover"], {0.1f, 0.1f, 0.1f, 1.0f});
    auto& list = out_.cards[kind];
    for (std::size_t i = 0; i < looks->size(); ++i) {
      const int level = static_cast<int>(i) + 1;
      const int column = static_cast<int>(i) % columns;
      const int row = static_cast<int>(i) / columns;
      const std::string name = "card_" + kind + "_" + std::to_string(level);
      auto& card = make(name, &holder, {});
      // Positions run from the holder's top left corner, downwards as negative y. With 3 columns,
      // size 150 by 140 and gap 12, card 5 has index 4, so column 1 and row 1, at (162, -152).
      card.add_component<engine::RectTransform>()->place(
          {0.0f, 1.0f}, size,
          {static_cast<float>(column) * (size.x + gap), -static_cast<float>(row) * (size.y + gap)});
      auto* own = card.add_component<engine::UiImage>();
      own->color = card_color;
      own->corner_radius = 14.0f;
      own->raycast_target = false;
      // Only the first card shows its own face; on the others the cover is active instead.
      own->enabled = level == 1;

      const float picture_height = size.y * 0.37f;
      const glm::vec2 picture_at{0.0f, size.y * 0.14f};
      picture(name + "_" + card_parts[0], card, (*looks)[i], picture_height, picture_at);
      engine::UiText& level_caption =
          caption(name + "_" + card_parts[1], card, engine::tr("LV {0}", {std::to_string(level)}),
                  22.0f, {0.5f, 0.0f}, {size.x, 30.0f}, {0.0f, 6.0f});
      // The stats hang from the level line, so the cover stays the fourth child.
      caption(name + "_stats", level_caption.object(), card_stats((*looks)[i]), 13.0f, {0.5f, 1.0f},
              {size.x, 16.0f}, {0.0f, 30.0f});
      caption(name + "_speed", level_caption.object(), card_speed((*looks)[i]), 13.0f, {0.5f, 1.0f},
              {size.x, 16.0f}, {0.0f, 15.0f});
      caption(name + "_" + card_parts[2], card, kind_caption(kind), 16.0f, {0.5f, 1.0f},
              {size.x, 24.0f}, {0.0f, -4.0f});
      auto& cover = make(name + "_" + card_parts[3], &card, {});
      cover.add_component<engine::RectTransform>()->stretch();
      auto* shade = cover.add_component<engine::UiImage>();
      shade->color = cover_color;
      shade->corner_radius = 14.0f;
      shade->raycast_target = false;
      // A locked card keeps its fighter a secret: only the dark outline shows.
      picture(name + "_silhouette", cover, (*looks)[i], picture_height, picture_at, silhouette);
      caption(name + "_lock", cover, "?", 40.0f, {0.5f, 0.0f}, {size.x, 56.0f}, {0.0f, 8.0f});
      cover.set_active(level != 1);
      list.emplace_back(&card);
    }
  }

  // One hidden model per level from 2 up, stacked so the newest shows on top.
  void models(engine::SceneObject& holder, const engine::Json& spec) {
    const std::string kind = spec.get_string("kind");
    const std::vector<UnitLook>* looks = looks_of(kind, holder.name);
    if (looks == nullptr) return;
    auto& list = out_.models[kind];
    // Level 1 gets no unlock model, so index 0 of the list is level 2: four levels give three
    // entries, for levels 2 to 4.
    for (std::size_t i = 1; i < looks->size(); ++i) {
      const int level = static_cast<int>(i) + 1;
      const std::string name = "unlock_" + kind + "_" + std::to_string(level);
      auto& model = make(name, &holder, {});
      model.add_component<engine::RectTransform>()->stretch();
      auto* back = model.add_component<engine::UiImage>();
      back->color = {0.12f, 0.14f, 0.2f, 1.0f};
      back->corner_radius = 24.0f;
      back->raycast_target = false;
      picture(name + "_model", model, (*looks)[i], 200.0f, {0.0f, 30.0f});
      caption(name + "_level", model,
              engine::tr(kind == "monster" ? "Melee level {0}" : "Archer level {0}",
                         {std::to_string(level)}),
              30.0f, {0.5f, 0.0f}, {300.0f, 50.0f}, {0.0f, 16.0f});
      model.set_active(false);
      list.emplace_back(&model);
    }
  }

  engine::World& world_;
  const UnitLooks& looks_;
  BuiltUi& out_;
};

// The looks are used only during the call. With an empty UnitLooks, cards and models add no
// objects.
BuiltUi build_ui(engine::World& world, const engine::Json& canvases, const UnitLooks& looks) {
  BuiltUi out;
  UiBuilder builder(world, looks, out);
  for (const engine::Json& spec : canvases.items()) builder.canvas(spec);
  return out;
}

// Finds a target for each noted button by walking from the button's own object up through its
// parents; the nearest component exposing the operation wins, and fallback is tried only when none
// does. Call it once the controllers are in the tree, or their buttons go to fallback or stay
// unbound.
void bind_buttons(const BuiltUi& ui, engine::Component& fallback) {
  for (const BuiltUi::Call& call : ui.calls) {
    engine::UiButton* button = call.button.get();
    // The reference may have become empty since the build if the button was destroyed.
    if (button == nullptr) continue;
    engine::Component* target = nullptr;
    for (engine::SceneObject* o = &button->object(); o != nullptr && target == nullptr;
         o = o->parent()) {
      for (const auto& component : o->components()) {
        if (component->has_operation(call.operation)) {
          target = component.get();
          break;
        }
      }
    }
    if (target == nullptr && fallback.has_operation(call.operation)) target = &fallback;
    // A button without a target is logged and left unbound, and the rest are still connected.
    if (target == nullptr) {
      engine::log("interface layout: button " + button->object().name + " calls " + call.operation +
                  ", which nothing exposes");
      continue;
    }
    button->bind(*target, call.operation);
  }
}

// Creates the advert facade from the remote_ads values, plus the loading overlay as a child of the
// same object. The ids come straight from the values, and adscounter keeps the component's own
// default when the key is absent.
remoteAds& build_remote_ads(engine::World& world, const engine::Json& values) {
  auto& object = world.create_object("remoteAds");
  auto* facade = object.add_component<remoteAds>();
  facade->admobid = values.get_string("admobid");
  facade->admobbanner = values.get_string("admobbanner");
  facade->admobinter = values.get_string("admobinter");
  facade->admobreward = values.get_string("admobreward");
  facade->adscounter = values.get_int("adscounter", facade->adscounter);

  // The loading overlay sits on the facade's own surviving canvas, under the adverts.
  const engine::Json loading = values["loading"];
  auto* canvas = object.add_component<engine::Canvas>();
  canvas->sort_order = loading.get_int("sort_order", 900);
  auto& overlay = world.create_object("loadingads", &object);
  overlay.add_component<engine::RectTransform>()->stretch();
  overlay.add_component<engine::UiImage>()->color =
      read_color(loading["color"], {0.0f, 0.0f, 0.0f, 0.6f});
  auto& words = world.create_object("loadingads_text", &overlay);
  words.add_component<engine::RectTransform>()->place({0.5f, 0.5f}, {400.0f, 80.0f});
  auto* label = words.add_component<engine::UiText>();
  label->text = engine::tr(loading.get_string("text", "Loading..."));
  label->font_size = loading.get_float("text_size", 36.0f);
  label->bold = true;
  // Starts hidden; the facade gets the pointer and can show it later.
  overlay.set_active(false);
  facade->loadingads = &overlay;
  return *facade;
}

}  // namespace game
