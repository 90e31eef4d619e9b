#pragma once

#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/log.h"

namespace game {

// Reads a bare JSON array of records with the engine's record reader, which
// only reads objects: the array is wrapped as the member "data" of one.
class JsonHelper {
 public:
  template <class T>
  struct Wrapper {
    std::vector<T> data;
  };

  // The records of `json` in their order; empty (with a log line) when the
  // text is not JSON.
  template <class T>
  [[nodiscard]] static std::vector<T> GetArray(const std::string& json) {
    const engine::JsonParse parsed = engine::Json::parse("{\"data\":" + json + "}");
    Wrapper<T> wrapper;
    if (!parsed.ok()) {
      engine::log("JsonHelper: not a JSON array: " + parsed.error);
      return wrapper.data;
    }
    engine::read_json(parsed.value, wrapper);
    return wrapper.data;
  }
};

template <class T>
void json_fields(engine::JsonFields& fields, JsonHelper::Wrapper<T>& wrapper) {
  fields("data", wrapper.data);
}

}  // namespace game
