#include "objectstore/numberlist.h"

#include <filesystem>
#include <utility>

#include "objectstore/settings.h"
#include "objectstore/shell_sort.h"
#include "platform/files.h"

namespace velta::store {

namespace {

template <typename T>
struct KindTexts;
template <>
struct KindTexts<int32_t> {
  static constexpr const char* save = "Die Daten der IntegerList wurden nicht ordnungsgemäß gespeichert.";
  static constexpr const char* wrong = "Diese Datei ist keine gültige Integerlist!";
  static constexpr const char* record = "Beim Laden des Memory-Streams der IntegerListe ist ein Fehler aufgetreten.";
};
template <>
struct KindTexts<double> {
  static constexpr const char* save = "Die Daten der DoubleList wurden nicht ordnungsgemäß gespeichert.";
  static constexpr const char* wrong = "Diese Datei ist keine gültige Doublelist!";
  static constexpr const char* record = "Beim Laden des Memory-Streams der DoubleListe ist ein Fehler aufgetreten.";
};
template <>
struct KindTexts<TIntDbl> {
  static constexpr const char* save = "Die Daten der IntegerDoubleList wurden nicht ordnungsgemäß gespeichert.";
  static constexpr const char* wrong = "Diese Datei ist keine gültige IntegerDoubleList!";
  static constexpr const char* record =
      "Beim Laden des Memory-Streams der IntegerDoubleListe ist ein Fehler aufgetreten.";
};

void WriteValue(ByteWriter& w, int32_t v) { w.I32(v); }
void WriteValue(ByteWriter& w, double v) { w.F64(v); }
void WriteValue(ByteWriter& w, const TIntDbl& v) {
  w.I32(v.IntValue);
  w.I32(0);
  w.F64(v.DblValue);
}
void ReadValue(ByteReader& r, int32_t& v) { v = r.I32(); }
void ReadValue(ByteReader& r, double& v) { v = r.F64(); }
void ReadValue(ByteReader& r, TIntDbl& v) {
  v.IntValue = r.I32();
  r.Skip(4);
  v.DblValue = r.F64();
}

// Writes a list file (u16 1, then the record), with the save checks of the lists.
bool SaveListFile(const std::string& file_name, const std::u16string& save_text,
                  const std::function<void(ByteWriter&)>& write_record) {
  if (file_name.empty()) {
    ReportUniError<EUniListWriteError>(U16("Ein Dateiname muß mindestens aus einem Buchstaben bestehen!"));
    return false;
  }
  if (FileIsReadOnly(file_name)) {
    ReportUniError<EUniListWriteError>(U16Format(
        U16("Die Datei >%s< ist schreibgeschützt vorhanden und kann nicht überschrieben werden."),
        {U16(file_name)}));
    return false;
  }
  try {
    ByteWriter w;
    w.U16(1);
    write_record(w);
    platform::WriteFileAtomic(file_name, w.Buffer());
    return true;
  } catch (const std::exception& e) {
    ReportUniError<EUniListWriteError>(save_text + u"\r\n" + U16(e.what()));
    return false;
  }
}

// Reads a list file into a fresh list; the caller's list changes only on success.
bool LoadListFile(const std::string& file_name, uint8_t tag, const std::u16string& wrong_text,
                  const std::function<void(ByteReader&)>& read_body) {
  std::error_code ec;
  if (!std::filesystem::exists(file_name, ec)) {
    ReportUniError<EUniListReadError>(U16Format(U16("Die Datei >%S< wurde nicht gefunden!"), {U16(file_name)}));
    return false;
  }
  try {
    const auto bytes = platform::ReadFileBytes(file_name);
    ByteReader r(bytes);
    r.U16();
    if (r.U8() != tag) {
      ReportUniError<EUniListReadError>(wrong_text);
      return false;
    }
    read_body(r);
    return true;
  } catch (const EUniListError& e) {
    if (UniSettings().UniErrorsAsMessages) {
      ShowUniMessage(U16Format(U16("Die Daten der Datei >%s< wurden nicht ordnungsgemäß geladen."), {U16(file_name)}) +
                         u"\r\n" + e.Message(),
                     kDlgError, kBtnOk);
      return false;
    }
    throw;
  } catch (const std::exception& e) {
    ReportUniError<EUniListReadError>(
        U16Format(U16("Die Daten der Datei >%s< wurden nicht ordnungsgemäß geladen."), {U16(file_name)}) + u"\r\n" +
        U16(e.what()));
    return false;
  }
}

}  // namespace

template <typename T>
uint8_t TNumberListOf<T>::Tag() {
  if constexpr (std::is_same_v<T, int32_t>) return kTagIntegerList;
  else if constexpr (std::is_same_v<T, double>) return kTagDoubleList;
  else return kTagIntegerDoubleList;
}

template <typename T>
bool TNumberListOf<T>::Less(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, TIntDbl>) return a.IntValue < b.IntValue;
  else return a < b;
}

template <typename T>
bool TNumberListOf<T>::Equal(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, TIntDbl>) return a.IntValue == b.IntValue;
  else return a == b;
}

template <typename T>
T TNumberListOf<T>::GetItem(int32_t i) const {
  if (!CheckIndex(i, Count() - 1)) return T{};
  return items_[static_cast<size_t>(i)];
}

template <typename T>
bool TNumberListOf<T>::SetItem(int32_t i, T v) {
  if (!CheckIndex(i, Count() - 1)) return false;
  items_[static_cast<size_t>(i)] = v;
  return true;
}

template <typename T>
int32_t TNumberListOf<T>::IndexOf(T v) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (Equal(items_[i], v)) return static_cast<int32_t>(i);
  }
  return -1;
}

template <typename T>
int32_t TNumberListOf<T>::NewItem(T v) {
  if (!duplicates_ && IndexOf(v) >= 0) return -1;
  items_.push_back(v);
  int32_t at = Count() - 1;
  if (sorted_ && Count() >= 2) {
    for (int32_t i = 0; i <= Count() - 2; ++i) {
      if (Less(v, items_[static_cast<size_t>(i)])) {
        Move(Count() - 1, i);
        at = i;
        break;
      }
    }
  }
  return at;
}

template <typename T>
bool TNumberListOf<T>::Insert(int32_t index, T v) {
  if (sorted_) return NewItem(v) >= 0;
  if (!CheckIndex(index, Count())) return false;
  if (!duplicates_ && IndexOf(v) >= 0) return false;
  items_.insert(items_.begin() + index, v);
  return true;
}

template <typename T>
bool TNumberListOf<T>::Delete(int32_t index) {
  if (!CheckIndex(index, Count() - 1)) return false;
  items_.erase(items_.begin() + index);
  return true;
}

template <typename T>
bool TNumberListOf<T>::Exchange(int32_t a, int32_t b) {
  if (!CheckIndex(a, Count() - 1) || !CheckIndex(b, Count() - 1)) return false;
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  return true;
}

template <typename T>
void TNumberListOf<T>::Move(int32_t cur, int32_t to) {
  if (cur == to || !CheckIndex(cur, Count() - 1) || !CheckIndex(to, Count() - 1)) return;
  T v = items_[static_cast<size_t>(cur)];
  items_.erase(items_.begin() + cur);
  items_.insert(items_.begin() + to, v);
}

template <typename T>
void TNumberListOf<T>::Sort() {
  ShellSort(
      Count(),
      [&](int64_t a, int64_t b) { return Less(items_[static_cast<size_t>(b)], items_[static_cast<size_t>(a)]); },
      [&](int64_t a, int64_t b) { std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]); });
}

template <typename T>
void TNumberListOf<T>::DeleteAllDuplicates() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (IndexOf(items_[static_cast<size_t>(i)]) != i) items_.erase(items_.begin() + i);
  }
}

template <typename T>
void TNumberListOf<T>::WriteBody(ByteWriter& w) const {
  w.I32(Count());
  for (const T& v : items_) WriteValue(w, v);
}

template <typename T>
void TNumberListOf<T>::ReadBody(ByteReader& r) {
  try {
    const int32_t n = r.I32();
    r.NeedItems(n, std::is_same_v<T, TIntDbl> ? 16 : sizeof(T));
    items_.reserve(items_.size() + static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      T v{};
      ReadValue(r, v);
      NewItem(v);
    }
  } catch (const EUniListError&) {
    Clear();
    throw;
  } catch (const std::exception&) {
    Clear();
    throw EUniListReadError(U16(KindTexts<T>::record));
  }
}

template <typename T>
void TNumberListOf<T>::SaveTo_MemoryStream(ByteWriter& w) const {
  w.U8(Tag());
  WriteBody(w);
}

template <typename T>
int32_t TNumberListOf<T>::GetSaveSize() const {
  const int32_t item = std::is_same_v<T, int32_t> ? 4 : std::is_same_v<T, double> ? 8 : 12;
  return ClampSize(5 + int64_t{item} * Count());
}

template <typename T>
bool TNumberListOf<T>::SaveTo_File(const std::string& file_name) const {
  return SaveListFile(file_name, U16(KindTexts<T>::save), [&](ByteWriter& w) { SaveTo_MemoryStream(w); });
}

template <typename T>
bool TNumberListOf<T>::LoadFrom_File(const std::string& file_name) {
  TNumberListOf<T> fresh;
  fresh.sorted_ = sorted_;
  fresh.duplicates_ = duplicates_;
  if (!LoadListFile(file_name, Tag(), U16(KindTexts<T>::wrong), [&](ByteReader& r) { fresh.ReadBody(r); })) {
    return false;
  }
  items_ = std::move(fresh.items_);
  return true;
}

template class TNumberListOf<int32_t>;
template class TNumberListOf<double>;
template class TNumberListOf<TIntDbl>;

// ---- 2D tables ----------------------------------------------------------------

template <typename Row>
TNumberList2DOf<Row>& TNumberList2DOf<Row>::operator=(const TNumberList2DOf& o) {
  if (this == &o) return *this;
  col_count_ = o.col_count_;
  sorted_ = o.sorted_;
  duplicates_ = o.duplicates_;
  rows_.clear();
  rows_.reserve(o.rows_.size());
  for (const auto& row : o.rows_) rows_.push_back(std::make_unique<Row>(*row));
  return *this;
}

template <typename Row>
Row* TNumberList2DOf<Row>::NewRow() {
  auto row = std::make_unique<Row>();
  for (int32_t i = 0; i < col_count_; ++i) row->NewItem(Value{});
  rows_.push_back(std::move(row));
  return rows_.back().get();
}

template <typename Row>
bool TNumberList2DOf<Row>::DeleteRow(int32_t i) {
  if (!CheckIndex(i, RowCount() - 1)) return false;
  rows_.erase(rows_.begin() + i);
  return true;
}

template <typename Row>
int32_t TNumberList2DOf<Row>::IndexOfRow(int32_t col, Value v) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    if (col >= 0 && col < row.Count() && row[col] == v) return static_cast<int32_t>(i);
  }
  return -1;
}

template <typename Row>
auto TNumberList2DOf<Row>::GetValue(int32_t row, int32_t col) const -> Value {
  const Row* r = GetRow(row);
  if (!r || col < 0 || col >= r->Count()) return Value{};
  return (*r)[col];
}

template <typename Row>
bool TNumberList2DOf<Row>::SetValue(int32_t row, int32_t col, Value v) {
  Row* r = GetRow(row);
  if (!r || col < 0 || col >= r->Count()) return false;
  (*r)[col] = v;
  return true;
}

template <typename Row>
void TNumberList2DOf<Row>::WriteBody(ByteWriter& w) const {
  w.I32(col_count_);
  w.Bool(sorted_);
  w.Bool(duplicates_);
  w.I32(RowCount());
  for (const auto& row : rows_) row->SaveTo_MemoryStream(w);
}

template <typename Row>
void TNumberList2DOf<Row>::ReadBody(ByteReader& r) {
  try {
    col_count_ = r.I32();
    // Rows of a table hold a handful of columns; a larger count is damage.
    if (col_count_ < 1 || col_count_ > kMaxColCount) throw ByteReadError("column count out of range");
    sorted_ = r.Bool();
    duplicates_ = r.Bool();
    const int32_t n = r.I32();
    r.NeedItems(n, 5);
    rows_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      r.U8();
      auto row = std::make_unique<Row>();
      row->ReadBody(r);
      rows_.push_back(std::move(row));
    }
  } catch (const std::exception&) {
    rows_.clear();
    throw EUniListReadError(U16(std::is_same_v<Row, TIntegerList>
                                    ? "Beim Laden des Memory-Streams der IntegerListe2D ist ein Fehler aufgetreten."
                                    : "Beim Laden des Memory-Streams der DoubleListe2D ist ein Fehler aufgetreten."));
  }
}

template <typename Row>
void TNumberList2DOf<Row>::SaveTo_MemoryStream(ByteWriter& w) const {
  w.U8(std::is_same_v<Row, TIntegerList> ? kTagIntegerList2D : kTagDoubleList2D);
  WriteBody(w);
}

template <typename Row>
int32_t TNumberList2DOf<Row>::GetSaveSize() const {
  return ClampSize(8 + int64_t{RowCount()} * (5 + (std::is_same_v<Row, TIntegerList> ? 4 : 8) * int64_t{col_count_}));
}

template class TNumberList2DOf<TIntegerList>;
template class TNumberList2DOf<TDoubleList>;

}  // namespace velta::store
