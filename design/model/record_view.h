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

// Reads the values of one node; it offers no way to change the node. A
// writable view (TSchreibsicht below) is one of these with setters added, so
// it converts to its reader; a reader never converts back.
class TRecordLeser {
 public:
  TRecordLeser() = default;
  explicit TRecordLeser(const store::TUniversalObject* node) : FNode(node) {}
  const store::TUniversalObject* UniObject() const { return FNode; }
  explicit operator bool() const { return FNode != nullptr; }
  bool operator==(const TRecordLeser& o) const { return FNode == o.FNode; }

  double GetDouble(int32_t id) const;
  int32_t GetInteger(int32_t id) const;
  bool GetBoolean(int32_t id) const;
  std::u16string GetString(int32_t id) const;
  TText GetStringMultilang(int32_t id) const { return SplitMultilang(GetString(id)); }
  // The all-zero GUID when the text is missing, empty or not a GUID.
  Guid GetGuid(int32_t id) const;

 protected:
  // An enumeration value read from its stored ordinal: the first value for
  // an ordinal outside 0..max.
  template <typename E>
  E GetEnum(int32_t id, int32_t max) const {
    const int32_t stored = GetInteger(id);
    return static_cast<E>(stored >= 0 && stored <= max ? stored : 0);
  }

 private:
  const store::TUniversalObject* FNode = nullptr;
};

// The writes of a writable view (record_view.cpp); a null node is left as it is.
namespace record_detail {
void WriteDouble(store::TUniversalObject* node, int32_t id, double v);
void WriteInteger(store::TUniversalObject* node, int32_t id, int32_t v);
void WriteBoolean(store::TUniversalObject* node, int32_t id, bool v);
void WriteString(store::TUniversalObject* node, int32_t id, const std::u16string& v);
void WriteGuid(store::TUniversalObject* node, int32_t id, const Guid& v);
}  // namespace record_detail

// A writable view: the reader R's values and the setters. It is made only
// from a writable node, and only a view that is not const gives the node out
// writable. Like a ConstLink it is copied and assigned only from a writable
// view: a view held const converts to its reader, never to a writable copy
// (views derived from it inherit that through their own implicit copies).
template <typename R>
class TSchreibsicht : public R {
 public:
  // The reader this view adds its setters to.
  using Leser = R;
  TSchreibsicht() = default;
  explicit TSchreibsicht(store::TUniversalObject* node) : R(node) {}
  TSchreibsicht(TSchreibsicht&) = default;
  TSchreibsicht(TSchreibsicht&&) = default;
  TSchreibsicht& operator=(TSchreibsicht&) = default;
  TSchreibsicht& operator=(TSchreibsicht&&) = default;

  store::TUniversalObject* UniObject() { return Knoten(); }
  const store::TUniversalObject* UniObject() const { return R::UniObject(); }

  void SetDouble(int32_t id, double v) { record_detail::WriteDouble(Knoten(), id, v); }
  void SetInteger(int32_t id, int32_t v) { record_detail::WriteInteger(Knoten(), id, v); }
  void SetBoolean(int32_t id, bool v) { record_detail::WriteBoolean(Knoten(), id, v); }
  void SetString(int32_t id, const std::u16string& v) { record_detail::WriteString(Knoten(), id, v); }
  void SetStringMultilang(int32_t id, const TText& v) { SetString(id, JoinMultilang(v)); }
  void SetGuid(int32_t id, const Guid& v) { record_detail::WriteGuid(Knoten(), id, v); }

 private:
  // The node was writable when the view was made (the only constructor that
  // takes one asks for a writable node).
  store::TUniversalObject* Knoten() { return const_cast<store::TUniversalObject*>(R::UniObject()); }
};

using TRecordView = TSchreibsicht<TRecordLeser>;

}  // namespace velta::design
