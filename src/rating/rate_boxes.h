#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game::QX {

// The three looks of the rating dialog. A value's name is also the name of
// the dialog template it loads.
enum class RateBoxes : std::int32_t { RateBoxUI01 = 0, RateBoxUI02 = 1, RateBoxUI03 = 2 };

// "RateBoxUI01", "RateBoxUI02" or "RateBoxUI03"; empty for a value outside
// the enumeration.
[[nodiscard]] std::string_view template_name(RateBoxes style);

// The look of that name, or of that number (0 to 2); nothing otherwise.
[[nodiscard]] std::optional<RateBoxes> rate_boxes_from(const std::string& text);

}  // namespace game::QX
