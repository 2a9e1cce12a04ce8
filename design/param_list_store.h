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

inline double ReadDouble(TUniversalObject* o, int32_t id, double fallback = 0.0) {
  double v = 0.0;
  if (o == nullptr || store::GetShortProp_Double(o, id, v) == nullptr) return fallback;
  return v;
}
inline int32_t ReadInteger(TUniversalObject* o, int32_t id, int32_t fallback = 0) {
  int32_t v = 0;
  if (o == nullptr || store::GetShortProp_LongInt(o, id, v) == nullptr) return fallback;
  return v;
}
inline bool ReadBoolean(TUniversalObject* o, int32_t id, bool fallback = false) {
  bool v = false;
  if (o == nullptr || store::GetShortProp_Boolean(o, id, v) == nullptr) return fallback;
  return v;
}
inline uint8_t ReadByte(TUniversalObject* o, int32_t id, uint8_t fallback = 0) {
  uint8_t v = 0;
  if (o == nullptr || store::GetShortProp_Byte(o, id, v) == nullptr) return fallback;
  return v;
}
inline std::u16string ReadText(TUniversalObject* o, int32_t id) {
  std::u16string v;
  if (o == nullptr || store::GetShortProp_Text(o, id, v) == nullptr) return {};
  return v;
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
