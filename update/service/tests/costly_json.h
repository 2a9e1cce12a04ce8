// JSON texts in the shapes that cost a reader most, for the tests and
// benchmarks of the update files at their size caps.
#pragma once

#include <cstddef>
#include <string>

namespace velta::update::testing {

enum class JsonShape { LongString, ManyMembers, ManyNumbers };

inline const char* JsonShapeName(JsonShape shape) {
  switch (shape) {
    case JsonShape::LongString: return "a long string";
    case JsonShape::ManyMembers: return "many members";
    case JsonShape::ManyNumbers: return "many numbers";
  }
  return "";
}

// An object of `size` bytes (UTF-8 with the byte-order mark the service
// writes): one member holding a long string or a long array of small
// numbers, or many members.
inline std::string CostlyJsonText(JsonShape shape, size_t size) {
  std::string t = "\xEF\xBB\xBF{\"m\":";
  switch (shape) {
    case JsonShape::LongString:
      t += '"';
      t.append(size - t.size() - 2, 'a');
      t += "\"}";
      break;
    case JsonShape::ManyMembers:
      t = "\xEF\xBB\xBF{";
      for (int i = 0;; ++i) {
        std::string m = (i ? ",\"m" : "\"m") + std::to_string(i) + "\":1";
        if (t.size() + m.size() + 1 > size) break;
        t += m;
      }
      t += '}';
      break;
    case JsonShape::ManyNumbers:
      t += '[';
      while (t.size() + 4 <= size) t += "0,";
      t += "0]}";
      break;
  }
  return t;
}

}  // namespace velta::update::testing
