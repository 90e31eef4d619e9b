/*
 * Accepts dotted names of two or more parts, each a letter followed by letters, digits or
 * underscores: a.b1 passes, a.1 doesn't.
 */
#include "platform/package_name.h"

namespace engine {

bool is_package_name(std::string_view identifier) {
  int parts = 0;
  bool part_start = true;
  for (const char c : identifier) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (c == '.') {
      if (part_start) return false;  // an empty part
      part_start = true;
    } else if (part_start) {
      if (!letter) return false;
      part_start = false;
      ++parts;
    } else if (!letter && !digit && c != '_') {
      return false;
    }
  }
  // A trailing dot leaves part_start set, so "a.b." fails.
  return !part_start && parts >= 2;
}

}  // namespace engine
