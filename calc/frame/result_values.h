// Values of one design run, collected by property id before they are written
// into the result items of the parameter list. Only values that a
// verification really set are written; anything else in the list stays as
// it was. Every value is checked when it is set: nothing non-finite reaches
// a result.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "calc/frame/calc_error.h"

namespace velta::calc {

// A property id with its name for error messages.
struct ResultId {
  int32_t id;
  const char* name;
};

// A vector that keeps its first N items in place and moves to the heap
// beyond: a design run fills a dozen value sets, most of them small.
template <typename T, size_t N>
class InlineVector {
 public:
  InlineVector() = default;
  InlineVector(const InlineVector& o) { *this = o; }
  InlineVector& operator=(const InlineVector& o) {
    if (this == &o) return *this;
    clear();
    reserve(o.size_);
    std::copy(o.data_, o.data_ + o.size_, data_);
    size_ = o.size_;
    return *this;
  }
  InlineVector(InlineVector&& o) noexcept { *this = o; }
  InlineVector& operator=(InlineVector&& o) noexcept { return *this = o; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void clear() { size_ = 0; }
  void push_back(const T& v) {
    if (size_ == capacity_) reserve(2 * capacity_);
    data_[size_++] = v;
  }
  // n copies of v in place of the items.
  void assign(size_t n, const T& v) {
    size_ = 0;
    reserve(n);
    std::fill(data_, data_ + n, v);
    size_ = n;
  }
  void reserve(size_t n) {
    if (n <= capacity_) return;
    auto grown = std::make_unique<T[]>(n);
    std::copy(data_, data_ + size_, grown.get());
    heap_ = std::move(grown);
    data_ = heap_.get();
    capacity_ = n;
  }

 private:
  T inline_[N];
  std::unique_ptr<T[]> heap_;
  T* data_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = N;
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

  ValueSet() : ValueSet(kInitialSlots) {}
  // A set that takes slots/2 values before its table grows; slots is a power
  // of two of at least 64.
  explicit ValueSet(size_t slots) {
    slots_.assign(slots, 0);
    doubles_.reserve(slots / 2);
    for (size_t n = slots; n > kInitialSlots; n /= 2) --shift_;
  }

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
  std::span<const DoubleEntry> Doubles() const { return {doubles_.data(), doubles_.size()}; }
  std::span<const BoolEntry> Bools() const { return {bools_.data(), bools_.size()}; }
  bool Empty() const { return doubles_.empty() && bools_.empty(); }

 private:
  // Open addressing over the ids; a slot holds the entry index + 1, 0 = free.
  // The table doubles when it would be more than half full.
  static constexpr size_t kInitialSlots = 64;
  size_t Slot(int32_t id) const { return static_cast<size_t>((static_cast<uint32_t>(id) * 2654435761u) >> shift_); }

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

  InlineVector<DoubleEntry, kInitialSlots / 2> doubles_;
  InlineVector<BoolEntry, 8> bools_;
  InlineVector<uint32_t, kInitialSlots> slots_;
  uint32_t shift_ = 26;  // 32 - log2(slot count)
};

}  // namespace velta::calc
