/*
 * Resolves a reference against a base address as a browser does for a link. Both are trimmed and
 * split into five parts, the target is put together from the parts of one or the other, and join()
 * writes it out again. Dot segments are removed from the reference's path or from the merged one,
 * while a path taken over from the base stays as it is.
 */
#include "platform/url.h"

#include <cctype>
#include <string_view>

namespace engine {

namespace {

// The has_ flags tell an empty part from an absent one: "a?" has a query of no characters, and
// join() must give its question mark back.
struct Parts {
  std::string scheme;
  bool has_authority = false;
  std::string authority;
  std::string path;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;
};

// Splits an address into its five parts (RFC 3986, appendix B).
Parts split(std::string_view text) {
  Parts parts;
  // A colon ends a scheme only before any slash, question mark or hash: "a/b:c" is all path. When
  // none of those occurs the search gives npos, which is greater than any colon's place.
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(text[0])) != 0 && text.find_first_of("/?#") > colon) {
    bool scheme = true;
    for (const char c : text.substr(0, colon)) {
      const auto u = static_cast<unsigned char>(c);
      scheme = scheme && (std::isalnum(u) != 0 || c == '+' || c == '-' || c == '.');
    }
    if (scheme) {
      parts.scheme = std::string(text.substr(0, colon));
      text.remove_prefix(colon + 1);
    }
  }
  // The fragment is cut first because it may hold a question mark, and the query next because it
  // may hold slashes: "p?a/b#c?d" gives path "p", query "a/b" and fragment "c?d".
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    parts.has_fragment = true;
    parts.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
    parts.has_query = true;
    parts.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  // "//host/a" gives authority "host" and path "/a"; with no further slash all the rest is
  // authority and the path is empty.
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t slash = text.find('/');
    parts.has_authority = true;
    parts.authority = std::string(text.substr(0, slash));
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  parts.path = std::string(text);
  return parts;
}

// "/a/b" becomes "/a"; text without a slash becomes empty, so climbing above the root does
// nothing.
void drop_last_segment(std::string& output) {
  const std::size_t slash = output.rfind('/');
  output.erase(slash == std::string::npos ? 0 : slash);
}

// RFC 3986, section 5.2.4.
std::string remove_dot_segments(std::string_view input) {
  // Each pass shortens the input, so the loop ends. "/a/b/../c" first moves "/a" and "/b" out;
  // "/../" then drops "/b" and leaves "/c", giving "/a/c".
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      // Three of the four characters go: the last slash stays to begin the next segment.
      input.remove_prefix(3);
      drop_last_segment(output);
    } else if (input == "/..") {
      input = "/";
      drop_last_segment(output);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // Searching from 1 skips the segment's own leading slash, which is moved out together with
      // it.
      const std::size_t next = input.find('/', 1);
      const std::size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

// The reference replaces what follows the base's last slash: "/a/b" with "c" gives "/a/c". A host
// without a path needs a slash put in, or the two would run together.
std::string merge(const Parts& base, const std::string& reference_path) {
  if (base.has_authority && base.path.empty()) return "/" + reference_path;
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return reference_path;
  return base.path.substr(0, slash + 1) + reference_path;
}

std::string join(const Parts& parts) {
  std::string out;
  if (!parts.scheme.empty()) out += parts.scheme + ":";
  if (parts.has_authority) out += "//" + parts.authority;
  out += parts.path;
  if (parts.has_query) out += "?" + parts.query;
  if (parts.has_fragment) out += "#" + parts.fragment;
  return out;
}

// Browsers ignore spaces and control characters around an address.
std::string_view trimmed(std::string_view text) {
  // Compared as unsigned, since bytes of UTF-8 text could be negative as char and count as blank.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string resolve_url(const std::string& base_address, const std::string& reference_address) {
  const Parts reference = split(trimmed(reference_address));
  // Without a base the reference comes back trimmed, its dot segments left in.
  if (base_address.empty()) return join(reference);
  const Parts base = split(trimmed(base_address));
  Parts target;
  if (!reference.scheme.empty()) {
    target = reference;
    target.path = remove_dot_segments(reference.path);
  } else {
    if (reference.has_authority) {
      target.has_authority = true;
      target.authority = reference.authority;
      target.path = remove_dot_segments(reference.path);
      target.has_query = reference.has_query;
      target.query = reference.query;
    } else {
      if (reference.path.empty()) {
        target.path = base.path;
        target.has_query = reference.has_query || base.has_query;
        target.query = reference.has_query ? reference.query : base.query;
      } else {
        target.path = remove_dot_segments(
            reference.path.starts_with('/') ? reference.path : merge(base, reference.path));
        target.has_query = reference.has_query;
        target.query = reference.query;
      }
      target.has_authority = base.has_authority;
      target.authority = base.authority;
    }
    target.scheme = base.scheme;
  }
  // The base's fragment is not carried over, even when the reference is empty.
  target.has_fragment = reference.has_fragment;
  target.fragment = reference.fragment;
  return join(target);
}

}  // namespace engine
