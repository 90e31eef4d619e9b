#pragma once

#include <string>

namespace engine {

// Resolves a reference against the address of the document it came from, as
// a browser does (RFC 3986, section 5): an absolute address stays as it is,
// "/a/b" keeps the base's scheme and host, "b.png" and "../b.png" are taken
// relative to the base's folder, "?q" and "#f" replace the query or the
// fragment, and "." and ".." segments are removed.
[[nodiscard]] std::string resolve_url(const std::string& base, const std::string& reference);

}  // namespace engine
