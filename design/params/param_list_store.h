// The few object-store calls the parameter-list views make, in one place:
// typed short-property reads with their fallbacks and typed writes. A read of
// a missing value, or of a value of another kind, gives the fallback; a write
// onto a value of another kind leaves it unchanged. Views that are not bound
// (no node) read fallbacks and write nothing.
#pragma once

#include <cstdint>
#include <string>

#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::design::detail {

using store::TUniversalList;
using store::TUniversalObject;

// The stored value, or the fallback when the node is missing or holds no value
// of the getter's kind at that id.
template <typename T, typename Getter>
T ReadValue(const TUniversalObject* o, int32_t id, T fallback, Getter get) {
  T v{};
  if (o == nullptr || get(o, id, v) == nullptr) return fallback;
  return v;
}

inline double ReadDouble(const TUniversalObject* o, int32_t id, double fallback = 0.0) {
  return ReadValue(o, id, fallback,
                   [](const TUniversalObject* n, int32_t i, double& v) { return store::GetShortProp_Double(n, i, v); });
}
inline int32_t ReadInteger(const TUniversalObject* o, int32_t id, int32_t fallback = 0) {
  return ReadValue(o, id, fallback, [](const TUniversalObject* n, int32_t i, int32_t& v) {
    return store::GetShortProp_LongInt(n, i, v);
  });
}
inline bool ReadBoolean(const TUniversalObject* o, int32_t id, bool fallback = false) {
  return ReadValue(o, id, fallback,
                   [](const TUniversalObject* n, int32_t i, bool& v) { return store::GetShortProp_Boolean(n, i, v); });
}
inline uint8_t ReadByte(const TUniversalObject* o, int32_t id, uint8_t fallback = 0) {
  return ReadValue(o, id, fallback,
                   [](const TUniversalObject* n, int32_t i, uint8_t& v) { return store::GetShortProp_Byte(n, i, v); });
}
inline std::u16string ReadText(const TUniversalObject* o, int32_t id) {
  return ReadValue(o, id, std::u16string(), [](const TUniversalObject* n, int32_t i, std::u16string& v) {
    return store::GetShortProp_Text(n, i, v);
  });
}

inline void WriteDouble(TUniversalObject* o, int32_t id, double v) {
  if (o != nullptr) store::SetShortProp_Double(o, v, id);
}
inline void WriteInteger(TUniversalObject* o, int32_t id, int32_t v) {
  if (o != nullptr) store::SetShortProp_LongInt(o, v, id);
}
inline void WriteBoolean(TUniversalObject* o, int32_t id, bool v) {
  if (o != nullptr) store::SetShortProp_Boolean(o, v, id);
}
inline void WriteByte(TUniversalObject* o, int32_t id, uint8_t v) {
  if (o != nullptr) store::SetShortProp_Byte(o, v, id);
}
inline void WriteText(TUniversalObject* o, int32_t id, const std::u16string& v) {
  if (o != nullptr) store::SetShortProp_Text(o, v, id);
}

}  // namespace velta::design::detail
