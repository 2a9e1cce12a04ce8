// A typed view over one object-store node whose values are short properties
// by id: the base of the project input record and the catalogue records. The
// view holds the node (not owned) and adds no state; a value the node lacks
// reads as 0, False, the empty text or the all-zero GUID.
#pragma once

#include <cstdint>
#include <string>

#include "design/services/guid.h"
#include "design/services/language_types.h"

namespace velta::store {
class TUniversalObject;
}  // namespace velta::store

namespace velta::design {

// A multilingual text is stored as one text: the four parts joined by "|ö|".
TText SplitMultilang(std::u16string_view stored);
std::u16string JoinMultilang(const TText& text);

class TRecordView {
 public:
  TRecordView() = default;
  explicit TRecordView(store::TUniversalObject* node) : FNode(node) {}
  store::TUniversalObject* UniObject() const { return FNode; }
  explicit operator bool() const { return FNode != nullptr; }
  bool operator==(const TRecordView& o) const { return FNode == o.FNode; }

  double GetDouble(int32_t id) const;
  void SetDouble(int32_t id, double v);
  int32_t GetInteger(int32_t id) const;
  void SetInteger(int32_t id, int32_t v);
  bool GetBoolean(int32_t id) const;
  void SetBoolean(int32_t id, bool v);
  std::u16string GetString(int32_t id) const;
  void SetString(int32_t id, const std::u16string& v);
  TText GetStringMultilang(int32_t id) const { return SplitMultilang(GetString(id)); }
  void SetStringMultilang(int32_t id, const TText& v) { SetString(id, JoinMultilang(v)); }
  // The all-zero GUID when the text is missing, empty or not a GUID.
  Guid GetGuid(int32_t id) const;
  void SetGuid(int32_t id, const Guid& v);

 protected:
  // An enumeration value read from its stored ordinal: the first value for
  // an ordinal outside 0..max.
  template <typename E>
  E GetEnum(int32_t id, int32_t max) const {
    const int32_t stored = GetInteger(id);
    return static_cast<E>(stored >= 0 && stored <= max ? stored : 0);
  }

  store::TUniversalObject* FNode = nullptr;
};

}  // namespace velta::design
