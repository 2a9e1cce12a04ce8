/*
 * Implements the rules, ordering and binary storage behind the number lists and the tables built
 * from them. Loading, Assign and inserts into a sorted list go through NewItem, which applies the
 * duplicate and order rules, while sorts of a list meet in SortWith and its index-based ShellSort.
 * A table owns its rows by pointer and reuses each row's own record code, so a table record is a
 * short head followed by complete row records. File access for both runs through SaveListFile and
 * LoadListFile; a load fills a separate object first and replaces the caller's content only after
 * success. status_ mutes OnChange while a list is being filled.
 */
#include "objectstore/numberlist.h"

#include <filesystem>
#include <utility>

#include "objectstore/owning_list.h"
#include "objectstore/settings.h"
#include "objectstore/shell_sort.h"
#include "platform/files.h"

namespace velta::store {

namespace {

// The primary template has no body, so using a list kind without its own texts fails to compile
// instead of reporting with the wrong wording.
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

void WriteValue(platform::ByteWriter& w, int32_t v) { w.I32(v); }
void WriteValue(platform::ByteWriter& w, double v) { w.F64(v); }
// A pair takes 16 bytes: 4 for IntValue, 4 zero bytes, 8 for DblValue. ReadValue skips the same 4
// bytes and ReadBody counts 16 per pair, so the three places must change together.
void WriteValue(platform::ByteWriter& w, const TIntDbl& v) {
  w.I32(v.IntValue);
  w.I32(0);
  w.F64(v.DblValue);
}
void ReadValue(platform::ByteReader& r, int32_t& v) { v = r.I32(); }
void ReadValue(platform::ByteReader& r, double& v) { v = r.F64(); }
void ReadValue(platform::ByteReader& r, TIntDbl& v) {
  v.IntValue = r.I32();
  // Steps over the four zero bytes that WriteValue puts between the two fields; without this
  // DblValue would be read from the wrong offset.
  r.Skip(4);
  v.DblValue = r.F64();
}

// Writes a list file (u16 1, then the record), with the save checks of the lists.
bool SaveListFile(const std::string& file_name, const std::u16string& save_text,
                  const std::function<void(platform::ByteWriter&)>& write_record) {
  if (file_name.empty()) {
    ReportUniError<EUniListWriteError>(U16("Ein Dateiname muß mindestens aus einem Buchstaben bestehen!"));
    return false;
  }
  if (FileIsReadOnly(file_name)) {
    ReportUniError<EUniListWriteError>(U16Format(
        U16("Die Datei >%s< ist schreibgeschützt vorhanden und kann nicht überschrieben werden."), {U16(file_name)}));
    return false;
  }
  try {
    // The whole record is built in memory before the file is touched, so an exception from
    // write_record leaves an existing file as it was.
    platform::ByteWriter w;
    w.U16(1);
    write_record(w);
    platform::WriteFileAtomic(file_name, w.Buffer());
    return true;
  } catch (const std::exception& e) {
    // The reported text joins the list kind's own sentence with the cause taken from the
    // exception.
    ReportUniError<EUniListWriteError>(save_text + u"\r\n" + U16(e.what()));
    return false;
  }
}

// Reads a list file into a fresh list; the caller's list changes only on success.
bool LoadListFile(const std::string& file_name, uint8_t tag, const std::u16string& wrong_text,
                  const std::function<void(platform::ByteReader&)>& read_body) {
  // With an error code passed in, exists does not throw for a path it cannot examine; it answers
  // false, and the path is then reported as not found.
  std::error_code ec;
  if (!std::filesystem::exists(file_name, ec)) {
    ReportUniError<EUniListReadError>(U16Format(U16("Die Datei >%S< wurde nicht gefunden!"), {U16(file_name)}));
    return false;
  }
  try {
    const auto bytes = platform::ReadFileBytes(file_name);
    platform::ByteReader r(bytes);
    // Moves past the leading u16 so that the next byte is the tag; the value itself is not used.
    r.U16();
    // The tag is consumed here, so read_body has to start behind it. That is why loading passes
    // ReadBody while saving passes SaveTo_MemoryStream, which writes the tag itself.
    if (r.U8() != tag) {
      ReportUniError<EUniListReadError>(wrong_text);
      return false;
    }
    read_body(r);
    return true;
  } catch (const EUniListError& e) {
    // An error that already carries a list text gets the file name put in front in message mode
    // and becomes a false result. Otherwise the same exception travels on to the caller.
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

// Entries still in the list are released by the vector without a call to Clear, so OnDeleting is
// not raised for them.
template <typename T>
TNumberListOf<T>::~TNumberListOf() {
  status_ = TNumberListStatus::lsDestroying;
}

template <typename T>
uint8_t TNumberListOf<T>::Tag() {
  if constexpr (std::is_same_v<T, int32_t>)
    return kTagIntegerList;
  else if constexpr (std::is_same_v<T, double>)
    return kTagDoubleList;
  else
    return kTagIntegerDoubleList;
}

// Pairs are ordered by IntValue alone; DblValue plays no part in the sorted position.
template <typename T>
bool TNumberListOf<T>::Less(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, TIntDbl>)
    return a.IntValue < b.IntValue;
  else
    return a < b;
}

// Equality for searching and for the duplicate rule. Pairs match on IntValue alone, so {3, 1.5}
// and {3, 9.0} count as duplicates, whereas operator== of TIntDbl compares both fields.
template <typename T>
bool TNumberListOf<T>::Equal(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, TIntDbl>)
    return a.IntValue == b.IntValue;
  else
    return a == b;
}

template <typename T>
T TNumberListOf<T>::GetItem(int32_t i) const {
  // The second argument is the highest valid index; for an empty list it is -1.
  if (!CheckIndex(i, Count() - 1)) return T{};
  return items_[static_cast<size_t>(i)];
}

// Overwrites in place without testing for duplicates or moving the entry, so a sorted list can
// lose its order here.
template <typename T>
bool TNumberListOf<T>::SetItem(int32_t i, T v) {
  if (!CheckIndex(i, Count() - 1)) return false;
  T& slot = items_[static_cast<size_t>(i)];
  // Storing the value already present succeeds without an OnChange. This is the full comparison,
  // so a pair whose DblValue alone differs is still written.
  if (slot == v) return true;
  slot = v;
  Changed();
  return true;
}

template <typename T>
int32_t TNumberListOf<T>::IndexOf(T v) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (Equal(items_[i], v)) return static_cast<int32_t>(i);
  }
  return -1;
}

// The entry is appended first and then, in a sorted list, moved in front of the first greater one.
// Adding 5 to 3, 5, 7 gives 3, 5, 7, 5; the first greater entry is 7 at index 2, so Move(3, 2)
// yields 3, 5, 5, 7. Equal entries therefore stay in the order they were added.
template <typename T>
bool TNumberListOf<T>::NewItem(T v) {
  if (!duplicates_ && IndexOf(v) >= 0) return false;
  items_.push_back(v);
  Changed();
  // OnNewItem is told the end position, because the move to the sorted place comes afterwards.
  Added(Count() - 1);
  if (sorted_ && Count() >= 2) {
    // The scan stops at Count() - 2 so that the new entry is not compared with itself. If nothing
    // is greater, it already stands in the right place.
    for (int32_t i = 0; i <= Count() - 2; ++i) {
      if (Less(v, items_[static_cast<size_t>(i)])) {
        Move(Count() - 1, i);
        break;
      }
    }
  }
  return true;
}

template <typename T>
bool TNumberListOf<T>::Insert(int32_t index, T v) {
  if (sorted_) return NewItem(v);
  // Count() itself is a valid index here and appends, unlike the Count() - 1 limit used for access
  // and deletion.
  if (!CheckIndex(index, Count())) return false;
  if (!duplicates_ && IndexOf(v) >= 0) return false;
  items_.insert(items_.begin() + index, v);
  Changed();
  Added(Count() - 1);
  return true;
}

template <typename T>
bool TNumberListOf<T>::Delete(int32_t index) {
  if (!CheckIndex(index, Count() - 1)) return false;
  if constexpr (kEvents) {
    // A handler of the integer list can veto the deletion by clearing allow. The list is then
    // unchanged and the result is false.
    bool allow = true;
    if (OnDeleting) OnDeleting(this, index, allow);
    if (!allow) return false;
  }
  items_.erase(items_.begin() + index);
  Changed();
  return true;
}

// Handles the -1 of a failed search before Delete sees it, so a value that is not in the list
// gives -1 rather than an index error. A vetoed deletion gives -1 as well.
template <typename T>
int32_t TNumberListOf<T>::DeleteFound(int32_t i) {
  if (i < 0) return -1;
  return Delete(i) ? i : -1;
}

template <typename T>
int32_t TNumberListOf<T>::Remove(T v) {
  return DeleteFound(IndexOf(v));
}

// The entries stay in place while the handlers run, so every index passed to OnDeleting refers to
// the full list. No OnChange follows.
template <typename T>
void TNumberListOf<T>::Clear() {
  if constexpr (kEvents) {
    if (OnDeleting) {
      for (int32_t i = 0; i < Count(); ++i) {
        bool allow = true;
        OnDeleting(this, i, allow);  // the answer is ignored
      }
    }
  }
  items_.clear();
}

// Replaces every match, comparing pairs on both fields, and raises OnChange once for each replaced
// entry. Neither the order nor the duplicate rule is applied again.
template <typename T>
bool TNumberListOf<T>::SearchAndReplace(T to_replace, T new_value) {
  if (to_replace == new_value) return false;
  bool any = false;
  for (auto& v : items_) {
    if (v == to_replace) {
      v = new_value;
      any = true;
      Changed();
    }
  }
  return any;
}

template <typename T>
bool TNumberListOf<T>::Exchange(int32_t a, int32_t b) {
  if (!CheckIndex(a, Count() - 1) || !CheckIndex(b, Count() - 1)) return false;
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  Changed();
  return true;
}

// The target index refers to the finished list, after the entry has been taken out. Moving 0 to 2
// in 10, 20, 30, 40 leaves 20, 30, 40 and then gives 20, 30, 10, 40.
template <typename T>
void TNumberListOf<T>::Move(int32_t cur, int32_t to) {
  if (cur == to || !CheckIndex(cur, Count() - 1) || !CheckIndex(to, Count() - 1)) return;
  // The value has to be copied before erase, which overwrites or destroys its slot.
  T v = items_[static_cast<size_t>(cur)];
  items_.erase(items_.begin() + cur);
  items_.insert(items_.begin() + to, v);
  Changed();
}

// Adapts a test on two values to the index-based compare and swap that ShellSort works with.
// must_follow answers true when its first argument belongs behind its second.
template <typename T>
template <typename MustFollow>
void TNumberListOf<T>::SortWith(MustFollow must_follow) {
  ShellSort(
      Count(),
      [&](int64_t a, int64_t b) { return must_follow(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]); },
      [&](int64_t a, int64_t b) { std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]); });
}

template <typename T>
void TNumberListOf<T>::Sort() {
  // The arguments are swapped because the test asks whether a belongs behind b, which holds when b
  // is less. Equal entries give false, so they do not ask for an exchange.
  SortWith([](const T& a, const T& b) { return Less(b, a); });
}

template <typename T>
void TNumberListOf<T>::CustomSort(const std::function<bool(const T&, const T&, int32_t)>& must_follow, int32_t param) {
  SortWith([&](const T& a, const T& b) { return must_follow(a, b, param); });
}

// Keeps the first of equal entries. In 4, 7, 4 the last 4 is found first at index 0, not 2, and
// goes. Running backwards means a deletion shifts only entries already checked.
template <typename T>
void TNumberListOf<T>::DeleteAllDuplicates() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (IndexOf(items_[static_cast<size_t>(i)]) != i) Delete(i);
  }
}

template <typename T>
void TNumberListOf<T>::Assign(const TNumberListOf& src) {
  // Without this test Clear would empty the source before it is copied.
  if (&src == this) return;
  Clear();
  const TNumberListStatus before = status_;
  // Mutes OnChange while the entries are added one by one; OnNewItem is still raised for each
  // entry of an integer list.
  status_ = TNumberListStatus::lsLoading;
  items_.reserve(src.items_.size());
  for (const T& v : src.items_) NewItem(v);
  status_ = before;
}

template <typename T>
int32_t TNumberListOf<T>::IndexOfIntValue(int32_t v) const {
  // The 0.0 is only a filler, since Equal ignores DblValue. Lists of other kinds always answer -1.
  if constexpr (std::is_same_v<T, TIntDbl>)
    return IndexOf(TIntDbl{v, 0.0});
  else
    return -1;
}

// Changes only the first pair with this IntValue; where duplicates are allowed, later ones keep
// their DblValue.
template <typename T>
bool TNumberListOf<T>::EditDblValue(int32_t int_value, double new_dbl) {
  if constexpr (std::is_same_v<T, TIntDbl>) {
    const int32_t i = IndexOfIntValue(int_value);
    if (i < 0) return false;
    items_[static_cast<size_t>(i)].DblValue = new_dbl;
    return true;
  } else {
    return false;
  }
}

template <typename T>
int32_t TNumberListOf<T>::RemoveByIntValue(int32_t v) {
  return DeleteFound(IndexOfIntValue(v));
}

// Changes the IntValue of every match and leaves its DblValue alone. The pairs are neither
// reordered nor checked for new duplicates.
template <typename T>
bool TNumberListOf<T>::SearchAndReplaceIntValue(int32_t to_replace, int32_t new_value) {
  if constexpr (std::is_same_v<T, TIntDbl>) {
    if (to_replace == new_value) return false;
    bool any = false;
    for (auto& p : items_) {
      if (p.IntValue == to_replace) p.IntValue = new_value, any = true;
    }
    return any;
  } else {
    return false;
  }
}

template <typename T>
void TNumberListOf<T>::SortByIntegerValues(bool forward) {
  if constexpr (std::is_same_v<T, TIntDbl>) {
    if (forward)
      SortWith([](const T& a, const T& b) { return a.IntValue > b.IntValue; });
    else
      SortWith([](const T& a, const T& b) { return !(a.IntValue > b.IntValue); });
  }
}

template <typename T>
void TNumberListOf<T>::SortByDoubleValues(bool forward) {
  if constexpr (std::is_same_v<T, TIntDbl>) {
    if (forward)
      SortWith([](const T& a, const T& b) { return a.DblValue > b.DblValue; });
    else
      SortWith([](const T& a, const T& b) { return !(a.DblValue > b.DblValue); });
  }
}

template <typename T>
void TNumberListOf<T>::WriteBody(platform::ByteWriter& w) const {
  w.I32(Count());
  for (const T& v : items_) WriteValue(w, v);
}

// Appends to what the list already holds, through NewItem, so this list's own rules apply: with
// duplicates off, a record of 3, 1, 3 adds two entries. A failure empties the list completely,
// including entries from before the call.
template <typename T>
void TNumberListOf<T>::ReadBody(platform::ByteReader& r) {
  const TNumberListStatus before = status_;
  status_ = TNumberListStatus::lsLoading;
  try {
    const int32_t n = r.I32();
    // The count comes from the data, so it is checked against the item size before it is used to
    // reserve memory. For pairs the size is the 16 bytes WriteValue produces.
    r.NeedItems(n, std::is_same_v<T, TIntDbl> ? 16 : sizeof(T));
    items_.reserve(items_.size() + static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      T v{};
      ReadValue(r, v);
      NewItem(v);
    }
    status_ = before;
  } catch (const EUniListError&) {
    items_.clear();
    // The status has to be restored on each way out; otherwise the list would stay in loading and
    // raise no OnChange again.
    status_ = before;
    throw;
  } catch (const std::exception&) {
    items_.clear();
    status_ = before;
    // Reader errors are turned into a list error with the kind's text, so LoadListFile handles
    // them in its EUniListError branch.
    throw EUniListReadError(U16(KindTexts<T>::record));
  }
}

template <typename T>
void TNumberListOf<T>::SaveTo_MemoryStream(platform::ByteWriter& w) const {
  w.U8(Tag());
  WriteBody(w);
}

template <typename T>
int32_t TNumberListOf<T>::GetSaveSize() const {
  const int32_t item = std::is_same_v<T, int32_t> ? 4 : std::is_same_v<T, double> ? 8 : 12;
  return platform::ClampSize(5 + int64_t{item} * Count());
}

template <typename T>
bool TNumberListOf<T>::SaveTo_File(const std::string& file_name) const {
  return SaveListFile(file_name, U16(KindTexts<T>::save), [&](platform::ByteWriter& w) { SaveTo_MemoryStream(w); });
}

template <typename T>
bool TNumberListOf<T>::LoadFrom_File(const std::string& file_name) {
  TNumberListOf<T> fresh;
  // The record holds only values, not these two flags, so the new list must take them over before
  // reading for NewItem to filter and order by this list's rules.
  fresh.sorted_ = sorted_;
  fresh.duplicates_ = duplicates_;
  if (!LoadListFile(file_name, Tag(), U16(KindTexts<T>::wrong), [&](platform::ByteReader& r) { fresh.ReadBody(r); })) {
    return false;
  }
  items_ = std::move(fresh.items_);
  // The temporary list has no handlers, so a load raises a single OnChange here and no event per
  // entry.
  Changed();
  return true;
}

// The member bodies live in this source file, so only the kinds instantiated here can be linked. A
// further kind also needs its texts, a tag and a pair of WriteValue and ReadValue overloads.
template class TNumberListOf<int32_t>;
template class TNumberListOf<double>;
template class TNumberListOf<TIntDbl>;

// ---- 2D tables ----------------------------------------------------------------

namespace {
template <typename Row>
struct TableTexts;
template <>
struct TableTexts<TIntegerList> {
  static constexpr uint8_t tag = kTagIntegerList2D;
  static constexpr const char* save = "Die Daten der IntegerList2D wurden nicht ordnungsgemäß gespeichert.";
  static constexpr const char* wrong = "Diese Datei ist keine gültige Integerlist2D!";
  static constexpr const char* record = "Beim Laden des Memory-Streams der IntegerListe2D ist ein Fehler aufgetreten.";
};
template <>
struct TableTexts<TDoubleList> {
  static constexpr uint8_t tag = kTagDoubleList2D;
  static constexpr const char* save = "Die Daten der DoubleList2D wurden nicht ordnungsgemäß gespeichert.";
  static constexpr const char* wrong = "Diese Datei ist keine gültige Doublelist2D!";
  static constexpr const char* record = "Beim Laden des Memory-Streams der DoubleListe2D ist ein Fehler aufgetreten.";
};
}  // namespace

template <typename Row>
TNumberList2DOf<Row>& TNumberList2DOf<Row>::operator=(const TNumberList2DOf& o) {
  // Needed because rows_.clear() would otherwise destroy the rows about to be copied.
  if (this == &o) return *this;
  col_count_ = o.col_count_;
  sorted_ = o.sorted_;
  duplicates_ = o.duplicates_;
  rows_.clear();
  rows_.reserve(o.rows_.size());
  // Each row is copied into an object of its own, so the two tables share no rows. The row's copy
  // constructor leaves event handlers behind.
  for (const auto& row : o.rows_) rows_.push_back(std::make_unique<Row>(*row));
  return *this;
}

template <typename Row>
const Row* TNumberList2DOf<Row>::GetRow(int32_t i) const {
  if (!CheckIndex(i, RowCount() - 1)) return nullptr;
  return rows_[static_cast<size_t>(i)].get();
}
template <typename Row>
Row* TNumberList2DOf<Row>::GetRow(int32_t i) {
  if (!CheckIndex(i, RowCount() - 1)) return nullptr;
  return rows_[static_cast<size_t>(i)].get();
}

template <typename Row>
Row* TNumberList2DOf<Row>::NewRow() {
  auto row = std::make_unique<Row>();
  row->ReserveCapacity(col_count_);
  // A new row allows duplicates by default, which lets NewItem accept the same zero for every
  // column; three columns give 0, 0, 0.
  for (int32_t i = 0; i < col_count_; ++i) row->NewItem(Value{});
  rows_.push_back(std::move(row));
  return rows_.back().get();
}

// Checks a row against the column count. The mismatch is shown only when UniValueMessages is set;
// otherwise the caller just gets false.
template <typename Row>
bool TNumberList2DOf<Row>::RowTest(const Row& item) const {
  if (item.Count() == col_count_) return true;
  if (UniSettings().UniValueMessages) {
    ShowUniMessage(U16Format(U16("Das gegebene Listenelement hat nicht die richtige Länge! ( %d Spalten sind "
                                 "erforderlich)"),
                             {U16Int(col_count_)}),
                   kDlgError, kBtnOk);
  }
  return false;
}

// Placement uses column 0, the column Sort uses. With first values 2 and 6, a row starting with 4
// is appended at index 2 and moved to 1. Column 0 exists because RowTest passed and col_count_ is
// at least 1.
template <typename Row>
Row* TNumberList2DOf<Row>::NewItem(const Row& item) {
  if (!RowTest(item)) return nullptr;
  if (!duplicates_ && IndexOf_AllColValuesInOneRow(item) >= 0) return nullptr;
  auto row = std::make_unique<Row>(item);
  Row* p = row.get();
  rows_.push_back(std::move(row));
  if (sorted_ && RowCount() >= 2) {
    for (int32_t i = 0; i <= RowCount() - 2; ++i) {
      if ((*p)[0] < (*rows_[static_cast<size_t>(i)])[0]) {
        Move(RowCount() - 1, i);
        break;
      }
    }
  }
  // The pointer is still good after Move, which shifts the owning pointers and not the row object.
  return p;
}

template <typename Row>
Row* TNumberList2DOf<Row>::Insert(int32_t index, const Row& item) {
  if (sorted_) return NewItem(item);
  if (!RowTest(item) || !CheckIndex(index, RowCount())) return nullptr;
  if (!duplicates_ && IndexOf_AllColValuesInOneRow(item) >= 0) return nullptr;
  rows_.insert(rows_.begin() + index, std::make_unique<Row>(item));
  return rows_[static_cast<size_t>(index)].get();
}

// Puts the zero row exactly at index, even in a sorted table or one that refuses duplicates.
template <typename Row>
Row* TNumberList2DOf<Row>::InsertRow(int32_t index) {
  if (!CheckIndex(index, RowCount())) return nullptr;
  auto row = std::make_unique<Row>();
  for (int32_t i = 0; i < col_count_; ++i) row->NewItem(Value{});
  rows_.insert(rows_.begin() + index, std::move(row));
  return rows_[static_cast<size_t>(index)].get();
}

template <typename Row>
std::unique_ptr<Row> TNumberList2DOf<Row>::Extract(int32_t index) {
  return owning_list::Extract(rows_, index);
}

template <typename Row>
bool TNumberList2DOf<Row>::Delete(int32_t index) {
  // The extracted row is held by a temporary pointer and freed at the end of this statement.
  return Extract(index) != nullptr;
}

template <typename Row>
bool TNumberList2DOf<Row>::Exchange(int32_t a, int32_t b) {
  return owning_list::Exchange(rows_, a, b);
}

template <typename Row>
void TNumberList2DOf<Row>::Move(int32_t cur, int32_t to) {
  owning_list::Move(rows_, cur, to);
}

template <typename Row>
int32_t TNumberList2DOf<Row>::IndexOfNumber(Value v, int32_t col) const {
  if (col < 0 || col >= col_count_) return -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    // Rows can differ from col_count_ in length, because GetRow hands them out for changes and a
    // loaded row brings its own count. Rows without this column are passed over.
    if (col < row.Count() && row[col] == v) return static_cast<int32_t>(i);
  }
  return -1;
}

template <typename Row>
bool TNumberList2DOf<Row>::RemoveByNumber(Value v, int32_t col) {
  const int32_t i = IndexOfNumber(v, col);
  return i >= 0 && Delete(i);
}

template <typename Row>
int32_t TNumberList2DOf<Row>::IndexOfRow(const Row* row) const {
  return owning_list::IndexOf(rows_, row);
}

template <typename Row>
int32_t TNumberList2DOf<Row>::IndexOf_AllColValuesInOneRow(const Row& values) const {
  // An empty table answers before RowTest, so no length message appears when there is nothing to
  // search.
  if (rows_.empty() || !RowTest(values)) return -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->Items() == values.Items()) return static_cast<int32_t>(i);
  }
  return -1;
}

template <typename Row>
bool TNumberList2DOf<Row>::SearchAndReplace(Value to_replace, Value new_value, int32_t col) {
  if (to_replace == new_value || col < 0 || col >= col_count_) return false;
  bool any = false;
  for (auto& row : rows_) {
    if (col < row->Count() && (*row)[col] == to_replace) {
      // Writing through SetItem lets an integer row raise its own OnChange. The row keeps its
      // place even if column 0 changes.
      row->SetItem(col, new_value);
      any = true;
    }
  }
  return any;
}

// Exchanges the owning pointers rather than the values, so pointers to rows held elsewhere still
// point to the same rows after the sort.
template <typename Row>
void TNumberList2DOf<Row>::DoSortAllItems(int32_t col) {
  if (col < 0 || col >= col_count_) return;
  ShellSort(
      RowCount(),
      [&](int64_t a, int64_t b) {
        const Row& ra = *rows_[static_cast<size_t>(a)];
        const Row& rb = *rows_[static_cast<size_t>(b)];
        return col < ra.Count() && col < rb.Count() && ra[col] > rb[col];
      },
      [&](int64_t a, int64_t b) { std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]); });
}

template <typename Row>
void TNumberList2DOf<Row>::DeleteAllDuplicates() {
  for (int32_t i = RowCount() - 1; i >= 0; --i) {
    const int32_t first = IndexOf_AllColValuesInOneRow(*rows_[static_cast<size_t>(i)]);
    // A row whose length differs from col_count_ gives -1 and is kept. Of equal rows the first one
    // stays.
    if (first >= 0 && first < i) rows_.erase(rows_.begin() + i);
  }
}

template <typename Row>
void TNumberList2DOf<Row>::Assign(const TNumberList2DOf* src) {
  Clear();
  if (!src || src == this) return;
  // The column count must be taken over before the rows are added, since NewItem tests each row
  // against it. The flags are not copied, so this table's own order and duplicate rules apply.
  col_count_ = src->col_count_;
  for (const auto& row : src->rows_) NewItem(*row);
}

// Out-of-range positions give zero without any report, unlike GetRow, which goes through
// CheckIndex.
template <typename Row>
auto TNumberList2DOf<Row>::GetValue(int32_t row, int32_t col) const -> Value {
  if (row < 0 || row >= RowCount()) return Value{};
  const Row& r = *rows_[static_cast<size_t>(row)];
  if (col < 0 || col >= r.Count()) return Value{};
  return r[col];
}

template <typename Row>
bool TNumberList2DOf<Row>::SetValue(int32_t row, int32_t col, Value v) {
  if (row < 0 || row >= RowCount()) return false;
  Row& r = *rows_[static_cast<size_t>(row)];
  if (col < 0 || col >= r.Count()) return false;
  // Writes directly into the row, so no OnChange is raised and the row is not moved in a sorted
  // table.
  r[col] = v;
  return true;
}

template <typename Row>
void TNumberList2DOf<Row>::WriteBody(platform::ByteWriter& w) const {
  w.I32(col_count_);
  w.Bool(sorted_);
  w.Bool(duplicates_);
  w.I32(RowCount());
  // Each row is a full record with its own tag and count. An integer row of two columns takes 1 +
  // 4 + 8 = 13 bytes.
  for (const auto& row : rows_) row->SaveTo_MemoryStream(w);
}

template <typename Row>
void TNumberList2DOf<Row>::ReadBody(platform::ByteReader& r) {
  try {
    col_count_ = r.I32();
    // Rows of a table hold a handful of columns; a larger count is damage.
    if (col_count_ < 1 || col_count_ > kMaxColCount) throw platform::ByteReadError("column count out of range");
    sorted_ = r.Bool();
    duplicates_ = r.Bool();
    const int32_t n = r.I32();
    // Five bytes are the least a row can take: its tag and a count of zero. This bounds n before
    // memory is reserved for it.
    r.NeedItems(n, 5);
    rows_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      // Consumes the row's tag, because the row's ReadBody starts at the count.
      r.U8();
      // The new row is unsorted and allows duplicates, so its values stay in their columns. Rows
      // are added directly and keep the stored order.
      auto row = std::make_unique<Row>();
      row->ReadBody(r);
      rows_.push_back(std::move(row));
    }
  } catch (const std::exception&) {
    // A failed read leaves a usable empty table with one column, whatever part of the data had
    // already arrived.
    rows_.clear();
    col_count_ = 1;
    throw EUniListReadError(U16(TableTexts<Row>::record));
  }
}

template <typename Row>
void TNumberList2DOf<Row>::SaveTo_MemoryStream(platform::ByteWriter& w) const {
  w.U8(TableTexts<Row>::tag);
  WriteBody(w);
}

template <typename Row>
int32_t TNumberList2DOf<Row>::GetSaveSize() const {
  return platform::ClampSize(8 + int64_t{RowCount()} *
                                     (5 + (std::is_same_v<Row, TIntegerList> ? 4 : 8) * int64_t{col_count_}));
}

template <typename Row>
bool TNumberList2DOf<Row>::SaveTo_File(const std::string& file_name) const {
  return SaveListFile(file_name, U16(TableTexts<Row>::save), [&](platform::ByteWriter& w) { SaveTo_MemoryStream(w); });
}

template <typename Row>
bool TNumberList2DOf<Row>::LoadFrom_File(const std::string& file_name) {
  // The table record carries column count and flags, so nothing is handed over beforehand; after
  // success they replace this table's settings together with the rows.
  TNumberList2DOf fresh;
  if (!LoadListFile(file_name, TableTexts<Row>::tag, U16(TableTexts<Row>::wrong),
                    [&](platform::ByteReader& r) { fresh.ReadBody(r); })) {
    return false;
  }
  *this = fresh;
  return true;
}

template class TNumberList2DOf<TIntegerList>;
template class TNumberList2DOf<TDoubleList>;

}  // namespace velta::store
