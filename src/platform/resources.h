#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/service.h"
#include "platform/world.h"

namespace engine {

// The application's resource folder: templates that code loads by name at
// run time instead of finding them in a scene (dialogs built on demand). The
// game's assembly adds them once; they live as long as the world.
class Resources : public Service {
 public:
  explicit Resources(World& world) : Service(world) {}

  // Adds a template under its name; one of the same name is replaced.
  void add(Template recipe);
  // The template of that name, or null: a missing name is logged once
  // ("no template named <name> in the resources"). Valid until the next add.
  [[nodiscard]] const Template* load(const std::string& name);
  [[nodiscard]] bool has(const std::string& name) const;

 private:
  std::vector<Template> templates_;
  std::set<std::string> reported_;
};

}  // namespace engine
