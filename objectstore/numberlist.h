// Growable number lists of the store: integers, doubles, integer-double pairs
// and tables whose rows are number lists of one length. Each writes itself as
// one tagged record (tags 21 to 25) and can keep its own file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objectstore/byte_io.h"

namespace velta::store {

inline constexpr uint8_t kTagIntegerList = 21;
inline constexpr uint8_t kTagIntegerList2D = 22;
inline constexpr uint8_t kTagIntegerDoubleList = 23;
inline constexpr uint8_t kTagDoubleList = 24;
inline constexpr uint8_t kTagDoubleList2D = 25;

struct TIntDbl {
  int32_t IntValue = 0;
  double DblValue = 0.0;
  bool operator==(const TIntDbl&) const = default;
};

// One list of plain values with the Sorted / Duplicates rules.
template <typename T>
class TNumberListOf {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const std::vector<T>& Items() const { return items_; }
  T& operator[](int32_t i) { return items_.at(static_cast<size_t>(i)); }
  const T& operator[](int32_t i) const { return items_.at(static_cast<size_t>(i)); }
  T GetItem(int32_t i) const;  // index check; a default value when it fails in message mode
  bool SetItem(int32_t i, T v);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool v) {
    sorted_ = v;
    if (v) Sort();
  }
  bool Duplicates() const { return duplicates_; }
  void SetDuplicates(bool v) {
    duplicates_ = v;
    if (!v) DeleteAllDuplicates();
  }

  // Adds by the list's rules; the index of the new item, or -1 when refused as a duplicate.
  int32_t NewItem(T v);
  int32_t Add(T v) { return NewItem(v); }
  bool Insert(int32_t index, T v);
  bool Delete(int32_t index);
  void Clear() { items_.clear(); }
  int32_t IndexOf(T v) const;
  bool Exchange(int32_t a, int32_t b);
  void Move(int32_t cur, int32_t to);
  void Sort();
  void DeleteAllDuplicates();
  void ReserveCapacity(int32_t n) {
    if (n > 0) items_.reserve(items_.size() + static_cast<size_t>(n));
  }
  bool CompareList(const TNumberListOf& other) const { return items_ == other.items_; }
  void Assign(const TNumberListOf& src) { *this = src; }

  // Record body (after the tag); the reader adds through NewItem.
  void WriteBody(ByteWriter& w) const;
  void ReadBody(ByteReader& r);
  void SaveTo_MemoryStream(ByteWriter& w) const;
  int32_t GetSaveSize() const;

  // A list file: u16 1, then the record. False with the kind's message on failure.
  bool SaveTo_File(const std::string& file_name) const;
  bool LoadFrom_File(const std::string& file_name);

 protected:
  static uint8_t Tag();
  static bool Less(const T& a, const T& b);
  static bool Equal(const T& a, const T& b);

  std::vector<T> items_;
  bool sorted_ = false;
  bool duplicates_ = true;
};

using TIntegerList = TNumberListOf<int32_t>;
using TDoubleList = TNumberListOf<double>;
using TIntegerDoubleList = TNumberListOf<TIntDbl>;

// A table of rows of one column count; rows are number lists.
template <typename Row>
class TNumberList2DOf {
 public:
  static constexpr int32_t kMaxColCount = 65536;
  using Value = std::remove_cvref_t<decltype(std::declval<Row>()[0])>;
  explicit TNumberList2DOf(int32_t col_count = 1)
      : col_count_(col_count < 1 ? 1 : col_count > kMaxColCount ? kMaxColCount : col_count) {}
  TNumberList2DOf(const TNumberList2DOf& o) { *this = o; }
  TNumberList2DOf& operator=(const TNumberList2DOf& o);

  int32_t ColCount() const { return col_count_; }
  int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
  Row* GetRow(int32_t i) { return i >= 0 && i < RowCount() ? rows_[static_cast<size_t>(i)].get() : nullptr; }
  const Row* GetRow(int32_t i) const {
    return i >= 0 && i < RowCount() ? rows_[static_cast<size_t>(i)].get() : nullptr;
  }
  // Appends a row of ColCount zeros and returns it.
  Row* NewRow();
  bool DeleteRow(int32_t i);
  void Clear() { rows_.clear(); }
  // First row whose column col holds v; -1 when none.
  int32_t IndexOfRow(int32_t col, Value v) const;
  Value GetValue(int32_t row, int32_t col) const;
  bool SetValue(int32_t row, int32_t col, Value v);
  bool Sorted() const { return sorted_; }
  bool Duplicates() const { return duplicates_; }

  void WriteBody(ByteWriter& w) const;
  void ReadBody(ByteReader& r);
  void SaveTo_MemoryStream(ByteWriter& w) const;
  int32_t GetSaveSize() const;

 private:
  int32_t col_count_ = 1;
  bool sorted_ = false;
  bool duplicates_ = true;
  std::vector<std::unique_ptr<Row>> rows_;
};

using TIntegerList2D = TNumberList2DOf<TIntegerList>;
using TDoubleList2D = TNumberList2DOf<TDoubleList>;

}  // namespace velta::store
