#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace app {

// Reads the whole text as one number (no sign for unsigned types, no spaces,
// nothing after it), whatever the locale.
template <class T>
[[nodiscard]] bool read_number(const std::string& text, T& out) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end && begin != end;
}

}  // namespace app
