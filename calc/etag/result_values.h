// Values of one design run, collected by property id before they are written
// into the result items of the parameter list. Only values that a
// verification really set are written; anything else in the list stays as
// it was. Every value is checked when it is set: nothing non-finite reaches
// a result.
#pragma once

#include <algorithm>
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

  void Set(ResultId id, double v) {
    if (!std::isfinite(v)) CheckFinite(v, id.name);
    auto it = std::lower_bound(doubles_.begin(), doubles_.end(), id.id,
                               [](const DoubleEntry& e, int32_t k) { return e.id < k; });
    if (it != doubles_.end() && it->id == id.id) {
      it->value = v;
    } else {
      doubles_.insert(it, DoubleEntry{id.id, v});
    }
  }
  void SetBool(ResultId id, bool v) {
    auto it = std::lower_bound(bools_.begin(), bools_.end(), id.id,
                               [](const BoolEntry& e, int32_t k) { return e.id < k; });
    if (it != bools_.end() && it->id == id.id) {
      it->value = v;
    } else {
      bools_.insert(it, BoolEntry{id.id, v});
    }
  }
  std::optional<double> Find(ResultId id) const {
    auto it = std::lower_bound(doubles_.begin(), doubles_.end(), id.id,
                               [](const DoubleEntry& e, int32_t k) { return e.id < k; });
    if (it != doubles_.end() && it->id == id.id) return it->value;
    return std::nullopt;
  }
  std::optional<bool> FindBool(ResultId id) const {
    auto it = std::lower_bound(bools_.begin(), bools_.end(), id.id,
                               [](const BoolEntry& e, int32_t k) { return e.id < k; });
    if (it != bools_.end() && it->id == id.id) return it->value;
    return std::nullopt;
  }
  // The value set in this run, 0 when none was set.
  double Get(ResultId id) const { return Find(id).value_or(0.0); }
  bool GetBool(ResultId id) const { return FindBool(id).value_or(false); }

  const std::vector<DoubleEntry>& Doubles() const { return doubles_; }
  const std::vector<BoolEntry>& Bools() const { return bools_; }
  bool Empty() const { return doubles_.empty() && bools_.empty(); }
  void Clear() {
    doubles_.clear();
    bools_.clear();
  }

 private:
  std::vector<DoubleEntry> doubles_;
  std::vector<BoolEntry> bools_;
};

}  // namespace velta::calc
