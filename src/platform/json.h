#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/routine.h"
#include "platform/service.h"

namespace engine {

struct JsonParse;

// A read-only view of one value of a parsed JSON document. Values share the
// document, so copies are cheap and outlive the parse. Every getter is safe:
// a missing member, an index outside an array or a value of another type
// reads as the fallback, never as an error.
class Json {
 public:
  enum class Type { null, boolean, number, string, array, object };

  // The null value.
  Json() = default;

  // Never throws: a malformed text gives an error text and a null value.
  [[nodiscard]] static JsonParse parse(std::string_view text);
  // The error text names the file; a file larger than max_file_bytes is refused.
  [[nodiscard]] static JsonParse parse_file(const std::string& path);

  static constexpr std::size_t max_file_bytes = 16u * 1024u * 1024u;
  // Deeper documents are refused rather than walked.
  static constexpr int max_depth = 256;

  [[nodiscard]] Type type() const;
  [[nodiscard]] bool is_null() const { return type() == Type::null; }
  [[nodiscard]] bool is_bool() const { return type() == Type::boolean; }
  [[nodiscard]] bool is_number() const { return type() == Type::number; }
  [[nodiscard]] bool is_string() const { return type() == Type::string; }
  [[nodiscard]] bool is_array() const { return type() == Type::array; }
  [[nodiscard]] bool is_object() const { return type() == Type::object; }

  [[nodiscard]] bool as_bool(bool fallback = false) const;
  [[nodiscard]] double as_number(double fallback = 0.0) const;
  [[nodiscard]] float as_float(float fallback = 0.0f) const;
  // A whole number within the range of int; anything else reads as fallback.
  [[nodiscard]] int as_int(int fallback = 0) const;
  [[nodiscard]] std::string as_string(const std::string& fallback = "") const;

  // Members of an object; null when absent or when this is no object.
  [[nodiscard]] bool has(std::string_view key) const;
  [[nodiscard]] Json operator[](std::string_view key) const;
  [[nodiscard]] bool get_bool(std::string_view key, bool fallback = false) const {
    return (*this)[key].as_bool(fallback);
  }
  [[nodiscard]] float get_float(std::string_view key, float fallback = 0.0f) const {
    return (*this)[key].as_float(fallback);
  }
  [[nodiscard]] int get_int(std::string_view key, int fallback = 0) const {
    return (*this)[key].as_int(fallback);
  }
  [[nodiscard]] std::string get_string(std::string_view key,
                                       const std::string& fallback = "") const {
    return (*this)[key].as_string(fallback);
  }

  // Elements of an array (or members of an object) counted; 0 otherwise.
  [[nodiscard]] std::size_t size() const;
  // An array element; null outside the array or when this is no array.
  [[nodiscard]] Json at(std::size_t index) const;
  // The elements of an array in order; empty for anything else.
  [[nodiscard]] std::vector<Json> items() const;
  // The members of an object in key order; empty for anything else.
  [[nodiscard]] std::vector<std::pair<std::string, Json>> members() const;

  // The value written back as compact JSON text.
  [[nodiscard]] std::string dump() const;

 private:
  // Points into a document kept alive by the same handle; empty for null.
  explicit Json(std::shared_ptr<const void> value) : value_(std::move(value)) {}
  std::shared_ptr<const void> value_;
  friend struct JsonAccess;
};

struct JsonParse {
  Json value;
  std::string error;  // empty when the text was read
  [[nodiscard]] bool ok() const { return error.empty(); }
};

// Record reading: fills a plain struct from a JSON object by field name.
// A record type names its fields once, in a function found by argument-
// dependent lookup:
//   void json_fields(engine::JsonFields& fields, Card& card) {
//     fields("name", card.name);
//     fields("level", card.level);
//   }
// Fields may be bool, int, float, double, std::string, std::vector of any of
// these, or records. A member that is missing or holds another type leaves
// its field as it was; members without a field are ignored.
class JsonFields {
 public:
  explicit JsonFields(Json object) : object_(std::move(object)) {}
  template <class T>
  void operator()(std::string_view key, T& field);

 private:
  Json object_;
};

inline void read_json(const Json& value, bool& out) { out = value.as_bool(out); }
inline void read_json(const Json& value, int& out) { out = value.as_int(out); }
inline void read_json(const Json& value, float& out) { out = value.as_float(out); }
inline void read_json(const Json& value, double& out) { out = value.as_number(out); }
inline void read_json(const Json& value, std::string& out) { out = value.as_string(out); }
template <class T>
void read_json(const Json& value, std::vector<T>& out) {
  if (!value.is_array()) return;
  out.clear();
  out.reserve(value.size());
  for (const Json& element : value.items()) {
    T item{};
    read_json(element, item);
    out.push_back(std::move(item));
  }
}
template <class Record>
requires requires(JsonFields& fields, Record& record) { json_fields(fields, record); }
void read_json(const Json& value, Record& out) {
  if (!value.is_object()) return;
  JsonFields fields(value);
  json_fields(fields, out);
}

template <class T>
void JsonFields::operator()(std::string_view key, T& field) {
  if (object_.has(key)) read_json(object_[key], field);
}

// One parse handed to the JSON worker. The JsonParser service fills it in and
// marks it done at frame step 2, on the main thread, at the earliest in the
// frame after it was handed over.
class JsonWork : public std::enable_shared_from_this<JsonWork> {
 public:
  [[nodiscard]] bool done() const { return done_; }
  // What Json::parse() gives for the text.
  [[nodiscard]] const JsonParse& result() const { return result_; }

  // Awaited in a timed routine: resumes in the frame the parse is delivered.
  //   auto parsed = co_await world().service<engine::JsonParser>().parse(text);
  using Wait = WaitDone<JsonWork>;
  [[nodiscard]] Wait wait() { return wait_done(shared_from_this()); }

 private:
  friend class JsonParser;
  bool done_ = false;
  JsonParse result_;
};

inline JsonWork::Wait operator co_await(const std::shared_ptr<JsonWork>& work) {
  return work->wait();
}

// Parses downloaded texts on a worker thread, so that a large one never holds
// up a frame. A parse whose handle nobody holds any more (its routine ended
// with its object) is skipped and its result dropped.
class JsonParser : public Service {
 public:
  explicit JsonParser(World& world);
  ~JsonParser() override;

  // Json::parse() of the text, off the frame.
  std::shared_ptr<JsonWork> parse(std::string text);

  // Waits up to `limit_seconds` of real time for a parse in flight to finish;
  // returns at once when none is in flight. Runs on a fixed clock step
  // frames far faster than a parse and pace themselves on this.
  void wait_for_progress(double limit_seconds);
  // Parses handed over and not yet delivered.
  [[nodiscard]] std::size_t pending() const;

  void on_deliver() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
