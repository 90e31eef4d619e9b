/*
 * Wraps nlohmann::json in a read-only Json handle that points at one node of a parsed document.
 * Text is checked for depth, then parsed, and the root handle owns the document; handles to inner
 * values share that ownership. Accessors don't throw on a missing value or a wrong type: they give
 * the caller's fallback, an empty list or an empty handle, so lookups can be chained and checked
 * once at the end.
 */
#include "platform/json.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine {

using Document = nlohmann::json;

// Converts between the untyped pointer inside Json and the library's node type. The casts rely on
// each pointer having been made from a Document, as child and root do.
struct JsonAccess {
  static const Document* node(const Json& json) {
    return static_cast<const Document*>(json.value_.get());
  }
  // A value inside the same document: shares its owner.
  static Json child(const Json& parent, const Document& value) {
    // This shared_ptr constructor points at the value but counts references on the parent's owner.
    // The whole document therefore lives as long as any handle into it, even after the root handle
    // is gone.
    return Json(std::shared_ptr<const void>(parent.value_, &value));
  }
  static Json root(std::shared_ptr<const Document> document) {
    return Json(std::shared_ptr<const void>(std::move(document)));
  }
};

namespace {

// Nesting depth of the text, outside strings, counted before parsing so a
// hostile document is refused without being walked.
int nesting_depth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // The character after a backslash is passed over, so an escaped quote doesn't end the string
      // and brackets behind it still don't count.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The text [{"a":[1]}] reaches 3 here.
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      // Stray closing brackets can take the depth below zero; the parser then rejects such text.
      --depth;
    }
  }
  return deepest;
}

}  // namespace

JsonParse Json::parse(std::string_view text) {
  JsonParse result;
  if (nesting_depth(text) > max_depth) {
    result.error = "nested deeper than " + std::to_string(max_depth) + " levels";
    return result;
  }
  try {
    // The library throws on malformed text; the handler below turns that into an error string, so
    // callers only need to check the result.
    auto document = std::make_shared<const Document>(Document::parse(text));
    result.value = JsonAccess::root(std::move(document));
  } catch (const Document::exception& e) {
    result.error = e.what();
  }
  return result;
}

JsonParse Json::parse_file(const std::string& path) {
  JsonParse result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = path + ": cannot be read";
    return result;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0 || static_cast<std::size_t>(length) > max_file_bytes) {
    result.error = path + ": larger than " + std::to_string(max_file_bytes) + " bytes";
    return result;
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  in.read(text.data(), length);
  // Reading fewer bytes than the measured length sets the fail state, so a file that shrank
  // meanwhile is refused.
  if (!in) {
    result.error = path + ": cannot be read";
    return result;
  }
  result = parse(text);
  if (!result.ok()) result.error = path + ": " + result.error;
  return result;
}

Json::Type Json::type() const {
  const Document* v = JsonAccess::node(*this);
  if (v == nullptr) return Type::null;
  switch (v->type()) {
    case Document::value_t::boolean:
      return Type::boolean;
    case Document::value_t::number_integer:
    case Document::value_t::number_unsigned:
    case Document::value_t::number_float:
      return Type::number;
    case Document::value_t::string:
      return Type::string;
    case Document::value_t::array:
      return Type::array;
    case Document::value_t::object:
      return Type::object;
    // Whatever else the library can hold, such as binary values, is reported as null, like an
    // empty handle.
    default:
      return Type::null;
  }
}

bool Json::as_bool(bool fallback) const {
  const Document* v = JsonAccess::node(*this);
  return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}

double Json::as_number(double fallback) const {
  const Document* v = JsonAccess::node(*this);
  if (v == nullptr || !v->is_number()) return fallback;
  return v->get<double>();
}

float Json::as_float(float fallback) const {
  const double d = as_number(static_cast<double>(fallback));
  // The range is tested before narrowing, since casting a double beyond float's range is
  // undefined: 1e39 gives the fallback.
  if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    return fallback;
  }
  return static_cast<float>(d);
}

// The library stores numbers as signed, unsigned or floating, and each form gets its own range
// check before the cast. 3000000000 is above 2147483647 and gives the fallback; 3.0 gives 3, while
// 3.5 gives the fallback rather than being rounded.
int Json::as_int(int fallback) const {
  const Document* v = JsonAccess::node(*this);
  if (v == nullptr) return fallback;
  // The library's integer test is also true for unsigned values, which need the separate branch
  // below because they may not fit in int64_t.
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    const auto i = v->get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return fallback;
    return static_cast<int>(i);
  }
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? fallback
                                                                           : static_cast<int>(u);
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (!std::isfinite(d) || d != std::floor(d) ||
        d < static_cast<double>(std::numeric_limits<int>::min()) ||
        d > static_cast<double>(std::numeric_limits<int>::max())) {
      return fallback;
    }
    return static_cast<int>(d);
  }
  return fallback;
}

std::string Json::as_string(const std::string& fallback) const {
  const Document* v = JsonAccess::node(*this);
  return v != nullptr && v->is_string() ? v->get<std::string>() : fallback;
}

bool Json::has(std::string_view key) const {
  const Document* v = JsonAccess::node(*this);
  return v != nullptr && v->is_object() && v->find(key) != v->end();
}

// A missing key or a value that isn't an object gives an empty handle, so json["a"]["b"] works
// even when "a" is absent.
Json Json::operator[](std::string_view key) const {
  const Document* v = JsonAccess::node(*this);
  if (v == nullptr || !v->is_object()) return {};
  auto found = v->find(key);
  if (found == v->end()) return {};
  return JsonAccess::child(*this, *found);
}

std::size_t Json::size() const {
  const Document* v = JsonAccess::node(*this);
  // The library reports size 1 for a plain number or string; here only arrays and objects have a
  // size.
  if (v == nullptr || !(v->is_array() || v->is_object())) return 0;
  return v->size();
}

Json Json::at(std::size_t index) const {
  const Document* v = JsonAccess::node(*this);
  // The library doesn't check the index of a const array, so it must be checked here.
  if (v == nullptr || !v->is_array() || index >= v->size()) return {};
  return JsonAccess::child(*this, (*v)[index]);
}

std::vector<Json> Json::items() const {
  std::vector<Json> out;
  const Document* v = JsonAccess::node(*this);
  if (v == nullptr || !v->is_array()) return out;
  out.reserve(v->size());
  for (const auto& element : *v) out.push_back(JsonAccess::child(*this, element));
  return out;
}

std::vector<std::pair<std::string, Json>> Json::members() const {
  std::vector<std::pair<std::string, Json>> out;
  const Document* v = JsonAccess::node(*this);
  if (v == nullptr || !v->is_object()) return out;
  // The library's default object type is a sorted map, so members come in key order, not in the
  // order of the text.
  for (auto it = v->begin(); it != v->end(); ++it) {
    out.emplace_back(it.key(), JsonAccess::child(*this, it.value()));
  }
  return out;
}

std::string Json::dump() const {
  const Document* v = JsonAccess::node(*this);
  return v == nullptr ? "null" : v->dump();
}

}  // namespace engine
