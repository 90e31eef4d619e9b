#include "support/ui_clicks.h"

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace testing_support {

bool click(engine::World& world, const std::string& name) {
  const auto at = engine::locate_button(world, name);
  if (!at) return false;
  // The button as the pointer finds it: the topmost one of that name under its centre.
  engine::UiButton* button = nullptr;
  for (const engine::UiNode& node : engine::screen_ui(world)) {
    if (node.object->name == name && node.rect.contains(*at)) {
      button = node.object->get_component<engine::UiButton>();
    }
  }
  const engine::Ref<engine::UiButton> target(button);
  const int clicks = button != nullptr ? button->clicks() : 0;
  world.input().feed_press(*at);
  world.step();
  world.input().feed_release();
  world.step();
  // A button gone with its scene (a reload) was clicked; one still there must count it.
  return !target || target->clicks() > clicks;
}

bool shown(engine::World& world, const std::string& name) {
  const engine::SceneObject* object = world.find_object(name);
  return object != nullptr && object->active_in_hierarchy();
}

std::string label_text(engine::World& world, const std::string& name) {
  const engine::SceneObject* object = world.find_object(name);
  if (object == nullptr) return "<no " + name + ">";
  const auto* label = object->get_component<engine::UiText>();
  return label != nullptr ? label->text : "<no label on " + name + ">";
}

int plays(engine::World& world, const std::string& clip) {
  return world.service<engine::AudioDevice>().play_count(clip);
}

int pulses(engine::World& world) { return world.service<engine::Haptics>().pulses(); }

void wait_for_adverts(engine::World& world) {
  world.run_seconds(world.ads().options.load_delay_seconds + 0.1);
}

}  // namespace testing_support
