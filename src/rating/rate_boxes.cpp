/*
 * Maps dialog looks to template names and back through one array, whose order must match the
 * enumeration's values.
 */
#include "rating/rate_boxes.h"

#include <array>

namespace game::QX {

namespace {
constexpr std::array<std::string_view, 3> names{"RateBoxUI01", "RateBoxUI02", "RateBoxUI03"};
}  // namespace

std::string_view template_name(RateBoxes style) {
  const auto index = static_cast<std::int32_t>(style);
  if (index < 0 || index >= static_cast<std::int32_t>(names.size())) return {};
  return names[static_cast<std::size_t>(index)];
}

std::optional<RateBoxes> rate_boxes_from(const std::string& text) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Both "1" and "RateBoxUI02" give RateBoxUI02; "01" matches neither form.
    if (text == names[i] || text == std::to_string(i)) return static_cast<RateBoxes>(i);
  }
  return std::nullopt;
}

}  // namespace game::QX
