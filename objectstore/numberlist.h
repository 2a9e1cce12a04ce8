// Growable number lists of the store: integers, doubles, integer-double pairs
// and tables whose rows are number lists of one length. Each writes itself as
// one tagged record (tags 21 to 25) and can keep its own file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "objectstore/const_link.h"
#include "platform/byte_io.h"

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

// What a list is doing (the integer list only; the same values as the object list's status).
enum class TNumberListStatus : uint8_t { lsReady = 0, lsLoading = 2, lsDestroying = 4, lsCreating = 5 };

// One list of plain values with the Sorted / Duplicates rules. The integer
// list raises its events (OnChange only while ready); the others never do.
template <typename T>
class TNumberListOf {
 public:
  TNumberListOf() = default;
  TNumberListOf(const TNumberListOf& o) : items_(o.items_), sorted_(o.sorted_), duplicates_(o.duplicates_) {}
  TNumberListOf& operator=(const TNumberListOf& o) {
    items_ = o.items_;
    sorted_ = o.sorted_;
    duplicates_ = o.duplicates_;
    return *this;
  }
  ~TNumberListOf();

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const std::vector<T>& Items() const { return items_; }
  // Unchecked access (raises no event); use GetItem / SetItem for the checked forms.
  T& operator[](int32_t i) { return items_.at(static_cast<size_t>(i)); }
  const T& operator[](int32_t i) const { return items_.at(static_cast<size_t>(i)); }
  T GetItem(int32_t i) const;  // index check; a zero value when it fails in message mode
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
  TNumberListStatus ListStatus() const { return status_; }

  // Appends by the list's rules; False when refused as a duplicate.
  bool NewItem(T v);
  bool Add(T v) { return NewItem(v); }
  // Inserts at index (ignored when Sorted).
  bool Insert(int32_t index, T v);
  bool Delete(int32_t index);
  // Deletes the first equal entry; its former index or -1.
  int32_t Remove(T v);
  void Clear();
  int32_t IndexOf(T v) const;
  int32_t IndexOfNumber(T v) const { return IndexOf(v); }
  bool SearchAndReplace(T to_replace, T new_value);
  bool Exchange(int32_t a, int32_t b);
  void Move(int32_t cur, int32_t to);
  void Sort();
  // The one Shell sort with a caller's test (True: item1 must stand after item2).
  void CustomSort(const std::function<bool(const T&, const T&, int32_t)>& must_follow, int32_t param);
  void DeleteAllDuplicates();
  bool ReserveCapacity(int32_t n) {
    if (n <= 0) return false;
    items_.reserve(items_.size() + static_cast<size_t>(n));
    return true;
  }
  void ResetAllCapacity() { items_.shrink_to_fit(); }
  bool CompareList(const TNumberListOf& other) const { return items_ == other.items_; }
  // Clear, then NewItem for each entry of the source (this list's rules apply).
  void Assign(const TNumberListOf& src);

  // Pairs only.
  int32_t IndexOfIntValue(int32_t v) const;
  bool EditDblValue(int32_t int_value, double new_dbl);
  int32_t RemoveByIntValue(int32_t v);
  bool SearchAndReplaceIntValue(int32_t to_replace, int32_t new_value);
  void SortByIntegerValues(bool forward);
  void SortByDoubleValues(bool forward);

  // Events of the integer list.
  std::function<void(TNumberListOf*)> OnChange;
  std::function<void(TNumberListOf*, int32_t index)> OnNewItem;
  std::function<void(TNumberListOf*, int32_t index, bool& allow)> OnDeleting;

  // Record body (after the tag); the reader adds through NewItem.
  void WriteBody(platform::ByteWriter& w) const;
  void ReadBody(platform::ByteReader& r);
  void SaveTo_MemoryStream(platform::ByteWriter& w) const;
  int32_t GetSaveSize() const;

  // A list file: u16 1, then the record. False with the kind's message on
  // failure; a failed load leaves the list as it was.
  bool SaveTo_File(const std::string& file_name) const;
  bool LoadFrom_File(const std::string& file_name);

 protected:
  static constexpr bool kEvents = std::is_same_v<T, int32_t>;
  static uint8_t Tag();
  static bool Less(const T& a, const T& b);
  static bool Equal(const T& a, const T& b);
  void Changed() {
    if constexpr (kEvents) {
      if (status_ == TNumberListStatus::lsReady && OnChange) OnChange(this);
    }
  }
  void Added(int32_t index) {
    if constexpr (kEvents) {
      if (OnNewItem) OnNewItem(this, index);
    }
  }
  template <typename MustFollow>
  void SortWith(MustFollow must_follow);
  // Deletes the entry at a found index; that index, or -1.
  int32_t DeleteFound(int32_t i);

  std::vector<T> items_;
  bool sorted_ = false;
  bool duplicates_ = true;
  TNumberListStatus status_ = TNumberListStatus::lsReady;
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
      : col_count_(col_count < 1              ? 1
                   : col_count > kMaxColCount ? kMaxColCount
                                              : col_count) {}
  TNumberList2DOf(const TNumberList2DOf& o) { *this = o; }
  TNumberList2DOf& operator=(const TNumberList2DOf& o);

  int32_t ColCount() const { return col_count_; }
  int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
  // Index-checked; nil when the check fails in message mode. A const list
  // gives out only const rows.
  const Row* GetRow(int32_t i) const;
  Row* GetRow(int32_t i);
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

  // Appends a row of ColCount zeros (no duplicate test, no ordering).
  Row* NewRow();
  // Appends a copy of item (row test, duplicate test, sorted position); nil when refused.
  Row* NewItem(const Row& item);
  Row* Insert(int32_t index, const Row& item);
  Row* InsertRow(int32_t index);
  // Removes a row; frees it (answers nil) or hands it to the caller.
  bool Delete(int32_t index);
  std::unique_ptr<Row> Extract(int32_t index);
  bool DeleteRow(int32_t i) { return Delete(i); }
  bool Exchange(int32_t a, int32_t b);
  void Move(int32_t cur, int32_t to);
  void Clear() { rows_.clear(); }
  int32_t IndexOfNumber(Value v, int32_t col) const;
  bool RemoveByNumber(Value v, int32_t col);
  int32_t IndexOfRow(const Row* row) const;
  int32_t IndexOf_AllColValuesInOneRow(const Row& values) const;
  bool SearchAndReplace(Value to_replace, Value new_value, int32_t col);
  void DoSortAllItems(int32_t col);
  void Sort() { DoSortAllItems(0); }
  void DeleteAllDuplicates();
  void Assign(const TNumberList2DOf* src);
  bool ReserveCapacity(int32_t n) {
    if (n <= 0) return false;
    rows_.reserve(rows_.size() + static_cast<size_t>(n));
    return true;
  }
  Value GetValue(int32_t row, int32_t col) const;
  bool SetValue(int32_t row, int32_t col, Value v);

  void WriteBody(platform::ByteWriter& w) const;
  void ReadBody(platform::ByteReader& r);
  void SaveTo_MemoryStream(platform::ByteWriter& w) const;
  int32_t GetSaveSize() const;
  bool SaveTo_File(const std::string& file_name) const;
  bool LoadFrom_File(const std::string& file_name);

 private:
  bool RowTest(const Row& item) const;
  int32_t col_count_ = 1;
  bool sorted_ = false;
  bool duplicates_ = true;
  std::vector<ConstOwner<Row>> rows_;
};

using TIntegerList2D = TNumberList2DOf<TIntegerList>;
using TDoubleList2D = TNumberList2DOf<TDoubleList>;

}  // namespace velta::store
