#pragma once

#include <string_view>

namespace engine {

// An application identifier of the store's package-name form: two or more
// dot-separated parts, each an ASCII letter followed by letters, digits or
// underscores ("com.quorvel.tessarium"). Only such identifiers ever become
// part of a file name or a store address; callers add their own length limit.
[[nodiscard]] bool is_package_name(std::string_view identifier);

}  // namespace engine
