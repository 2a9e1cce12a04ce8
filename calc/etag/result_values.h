// Values of one design run, collected by property id before they are written
// into the result items of the parameter list. Only values that a
// verification really set are written; anything else in the list stays as
// it was. Every value is checked when it is set: nothing non-finite reaches
// a result.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "calc/etag/calc_error.h"

namespace velta::calc {

// A property id with its name for error messages.
struct ResultId {
  int32_t id;
  const char* name;
};

class ValueSet {
 public:
  struct DoubleEntry {
    int32_t id;
    double value;
  };
  struct BoolEntry {
    int32_t id;
    bool value;
  };

  ValueSet() : slots_(kInitialSlots, 0) {}

  void Set(ResultId id, double v) {
    if (!std::isfinite(v)) CheckFinite(v, id.name);
    if (DoubleEntry* e = FindEntry(id.id)) {
      e->value = v;
    } else {
      Insert(id.id, v);
    }
  }
  void SetBool(ResultId id, bool v) {
    for (BoolEntry& e : bools_) {
      if (e.id == id.id) {
        e.value = v;
        return;
      }
    }
    bools_.push_back({id.id, v});
  }
  std::optional<double> Find(ResultId id) const {
    if (const DoubleEntry* e = const_cast<ValueSet*>(this)->FindEntry(id.id)) return e->value;
    return std::nullopt;
  }
  std::optional<bool> FindBool(ResultId id) const {
    for (const BoolEntry& e : bools_) {
      if (e.id == id.id) return e.value;
    }
    return std::nullopt;
  }
  // The value set in this run, 0 when none was set.
  double Get(ResultId id) const { return Find(id).value_or(0.0); }
  bool GetBool(ResultId id) const { return FindBool(id).value_or(false); }

  // In the order they were first set.
  const std::vector<DoubleEntry>& Doubles() const { return doubles_; }
  const std::vector<BoolEntry>& Bools() const { return bools_; }
  bool Empty() const { return doubles_.empty() && bools_.empty(); }

 private:
  // Open addressing over the ids; a slot holds the entry index + 1, 0 = free.
  // The table doubles when it would be more than half full.
  static constexpr size_t kInitialSlots = 64;
  size_t Slot(int32_t id) const {
    return static_cast<size_t>((static_cast<uint32_t>(id) * 2654435761u) >> shift_);
  }

  DoubleEntry* FindEntry(int32_t id) {
    const size_t mask = slots_.size() - 1;
    for (size_t h = Slot(id);; h = (h + 1) & mask) {
      const uint32_t s = slots_[h];
      if (s == 0) return nullptr;
      if (doubles_[s - 1u].id == id) return &doubles_[s - 1u];
    }
  }
  void Place(size_t entry) {
    const size_t mask = slots_.size() - 1;
    size_t h = Slot(doubles_[entry].id);
    while (slots_[h] != 0) h = (h + 1) & mask;
    slots_[h] = static_cast<uint32_t>(entry + 1);
  }
  void Insert(int32_t id, double v) {
    doubles_.push_back({id, v});
    if (2 * doubles_.size() > slots_.size()) {
      slots_.assign(2 * slots_.size(), 0);
      --shift_;
      for (size_t i = 0; i < doubles_.size(); ++i) Place(i);
      return;
    }
    Place(doubles_.size() - 1);
  }

  std::vector<DoubleEntry> doubles_;
  std::vector<BoolEntry> bools_;
  std::vector<uint32_t> slots_;
  uint32_t shift_ = 26;  // 32 - log2(slot count)
};

}  // namespace velta::calc
