// For the fuzz targets over JSON files: the shape of a text as the library's
// own strict parser sees it (raw control characters in strings refused),
// apart from the reader under test.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <string>

namespace velta::design::fuzz {

struct JsonShape {
  size_t members = 0;  // of the top object
  size_t deepest = 0;  // nesting of arrays and objects
};

// The shape of the text; false when the strict parser refuses it.
inline bool ShapeOf(const std::string& text, JsonShape& shape) {
  struct Counter {
    using Json = nlohmann::json;
    JsonShape& shape;
    size_t depth = 0;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(Json::binary_t&) { return false; }
    bool key(std::string&) {
      if (depth == 1) ++shape.members;
      return true;
    }
    bool Open() {
      shape.deepest = std::max(shape.deepest, ++depth);
      return true;
    }
    bool start_object(std::size_t) { return Open(); }
    bool start_array(std::size_t) { return Open(); }
    bool end_object() { return --depth, true; }
    bool end_array() { return --depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
  };
  shape = {};
  Counter counter{shape};
  return nlohmann::json::sax_parse(text, &counter);
}

}  // namespace velta::design::fuzz
