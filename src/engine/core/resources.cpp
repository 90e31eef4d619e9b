/*
 * Keeps templates by name, where adding a name again replaces the earlier one in place, and
 * reports each missing name once.
 */
#include "platform/resources.h"

#include <algorithm>
#include <utility>

#include "platform/log.h"

namespace engine {

void Resources::add(Template recipe) {
  auto same = std::find_if(templates_.begin(), templates_.end(),
                           [&](const Template& t) { return t.name == recipe.name; });
  if (same != templates_.end()) {
    *same = std::move(recipe);
  } else {
    templates_.push_back(std::move(recipe));
  }
}

// An entry that tests false counts as missing, as in has. The pointer leads to the stored entry,
// so adding that name again changes what it shows.
const Template* Resources::load(const std::string& name) {
  for (const Template& t : templates_) {
    if (t.name == name && t) return &t;
  }
  if (reported_.insert(name).second) log("no template named " + name + " in the resources");
  return nullptr;
}

bool Resources::has(const std::string& name) const {
  return std::any_of(templates_.begin(), templates_.end(),
                     [&](const Template& t) { return t.name == name && t; });
}

}  // namespace engine
