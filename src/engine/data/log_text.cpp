/*
 * Makes remote text fit for one log line by escaping backslashes and ASCII control characters.
 * Bytes from 0x80 up pass unchanged, which keeps UTF-8 readable.
 */
#include "platform/log.h"

namespace engine {

std::string log_text(std::string_view remote) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(remote.size());
  for (const char c : remote) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    // The two halves of the byte become hex digits: 0x1b is written as \x1b.
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace engine
