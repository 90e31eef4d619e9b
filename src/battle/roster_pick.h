#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/random.h"

namespace game {

// A uniformly drawn unit of a roster list, or none when the list is empty.
// Every call draws anew.
template <class Unit>
[[nodiscard]] engine::Ref<Unit> pick_unit(engine::Random& random,
                                          const std::vector<engine::Ref<Unit>>& list) {
  if (list.empty()) return {};
  return list[static_cast<std::size_t>(random.range(0, static_cast<int>(list.size())))];
}

// Removes the first entry that is the same unit; false when none is.
template <class Unit>
bool remove_first(std::vector<engine::Ref<Unit>>& list, const Unit* unit) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == unit) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace game
