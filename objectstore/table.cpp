// The table kind: the definition (TPr_Table), the value (TPr_Table_Short)
// and its rows (TRowPropertyList_Short).
#include <algorithm>

#include "objectstore/shell_sort.h"
#include "objectstore/structured.h"
#include "objectstore/universal_list.h"

namespace velta::store {

// ---- row -------------------------------------------------------------------------------

TRowPropertyList_Short::TRowPropertyList_Short(TUniversalObject* parent, TPr_Table_Short* owner)
    : TPropertyList_Short(parent), owner_(owner) {}

// The row is marked changed on every call, even when v equals the current order, while the owning
// table is marked only when the order really moves. UpdateRowSortOrder compares before calling for
// this reason.
void TRowPropertyList_Short::SetPropSortOrder(int16_t v) {
  SetStatus_Changed(true);
  if (v != sort_order_) {
    sort_order_ = v;
    if (owner_) owner_->SetStatus_Changed(true);
  }
}

// Tests the row's own status bits and not its cells; HasListChanges adds the cells. A row can be
// new and changed at once, so the three tests are independent: with stTableRowChanged a new,
// unchanged row falls through to false.
bool TRowPropertyList_Short::HasRowChanges(TSearchTyp st) const {
  const bool any = st == stAllChanging || st == stObjectAllChanging || st == stPropertyAllChanging;
  if (Status_New() && (any || st == stTableRowNew)) return true;
  if (Status_Changed() && (any || st == stTableRowChanged)) return true;
  if (Status_Deleted() && (any || st == stTableRowToDelete)) return true;
  return false;
}

// The position is searched for on each call, because rows move on sorting, inserting and deleting.
// A row without an owner answers -1, as does one that its owner does not hold.
int32_t TRowPropertyList_Short::GetListIndex() const { return owner_ ? owner_->IndexOfRow(this) : -1; }

// The field order here is the stream format. ReadFromStream takes the same fields in the same
// order, so a new field has to be added to both, with a version test on the reading side.
void TRowPropertyList_Short::WriteToStream(platform::ByteWriter& w, int version) const {
  TPropertyList_Short::WriteToStream(w, version);
  w.I16(sort_order_);
  w.U8(status_);
  w.U8(server_info_);
  w.F64(last_update_);
  w.I16(update_nr_);
  w.I32(row_id_);
  w.I32(row_height_);
}

void TRowPropertyList_Short::ReadFromStream(platform::ByteReader& r, int version) {
  TPropertyList_Short::ReadFromStream(r, version);
  // Streams before version 3 carry no sort order, so nothing may be consumed here and the row gets
  // 0.
  sort_order_ = version >= 3 ? r.I16() : int16_t{0};
  // For streams below version 5 these four fields are absent and keep the values the row had
  // before the read.
  if (version >= 5) {
    status_ = r.U8();
    const uint8_t si = r.U8();
    // A stored byte beyond the last known enumerator becomes siNone, so the cast never yields a
    // value outside the range used by the code.
    server_info_ = si <= siLocalAlreadyExisting ? static_cast<TServerInfo>(si) : siNone;
    last_update_ = r.F64();
    update_nr_ = r.I16();
  }
  row_id_ = r.I32();
  row_height_ = r.I32();
}

// The source may be a plain property list or a row. The row fields are settled first and the base
// class then takes over the cells with do_reset_status.
void TRowPropertyList_Short::Assign(const TPropertyList_Short& source, bool do_reset_status) {
  Clear();
  if (auto* row = dynamic_cast<const TRowPropertyList_Short*>(&source)) {
    row_id_ = row->row_id_;
    row_height_ = row->row_height_;
    sort_order_ = row->sort_order_;
    status_ = row->status_;
    server_info_ = row->server_info_;
    last_update_ = row->last_update_;
    update_nr_ = row->update_nr_;
  } else {
    // A plain list has no row data, so these defaults make the target independent of what it held
    // before. The status 0x09 consists of bits 1 and 8, both of which ResetStatus clears.
    row_id_ = 0;
    row_height_ = -1;
    sort_order_ = 0;
    status_ = 0x09;
    server_info_ = siNone;
    last_update_ = 36526.0;
    update_nr_ = 0;
  }
  TPropertyList_Short::Assign(source, do_reset_status);
}

void TRowPropertyList_Short::ResetStatus() {
  // Clears the bits 1, 2 and 8 and leaves the others alone: 0x09 becomes 0, 0x0F becomes 0x04.
  status_ &= static_cast<uint8_t>(~(1u | 2u | 8u));
  TPropertyList_Short::ResetStatus();
}

bool TRowPropertyList_Short::HasListChanges(TSearchTyp st) const {
  return TPropertyList_Short::HasListChanges(st) || HasRowChanges(st);
}

bool TRowPropertyList_Short::HasListServerInfo(TServerInfos infos) const {
  return TPropertyList_Short::HasListServerInfo(infos) || HasRowServerInfo(infos);
}

// ---- table value -------------------------------------------------------------------------

TPr_Table_Short::TPr_Table_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
    : TPropertyObject_Short(source, parent, kind) {}

const TRowPropertyList_Short* TPr_Table_Short::GetRow(int32_t index) const {
  // The upper bound is the last valid index. For an empty table it is -1, so index 0 is already
  // refused and the caller gets nullptr.
  return CheckIndex(index, RowCount() - 1) ? Row(index) : nullptr;
}
TRowPropertyList_Short* TPr_Table_Short::GetRow(int32_t index) {
  return CheckIndex(index, RowCount() - 1) ? Row(index) : nullptr;
}

// Appends a row and returns a pointer that the table still owns. The pointer survives growth of
// rows_, since the vector holds unique_ptrs, but ends with DeleteRow, AssignValue or any other
// clearing of the rows.
TRowPropertyList_Short* TPr_Table_Short::NewRow(bool with_next_free_row_id, int32_t start_id_search) {
  rows_.push_back(std::make_unique<TRowPropertyList_Short>(parent_, this));
  TRowPropertyList_Short* row = rows_.back().get();
  // The row is already in rows_ at this point, so the search also sees the id it was constructed
  // with.
  if (with_next_free_row_id) row->SetRowID(FindNextFreeRowID(start_id_search));
  // Continues after the highest order in use, not after the row count: with orders 1 and 4 the new
  // row gets 5.
  row->SetPropSortOrderRaw(static_cast<int16_t>(MaxPropSortOrder() + 1));
  row->SetStatus_New(true);
  row->SetStatus_Changed(true);
  return row;
}

// Needs a table definition as source, because the columns dictate which cells are made; without
// one no row is added. Cells are created in column order, the order ReferenzUpdate also
// establishes.
TRowPropertyList_Short* TPr_Table_Short::NewRow_WithDefaultValues(int32_t start_id_search) {
  auto* def = dynamic_cast<const TPr_Table*>(source_);
  if (!def) return nullptr;
  TRowPropertyList_Short* row = NewRow(true, start_id_search);
  for (int32_t c = 0; c < def->ColCount(); ++c) {
    const TPropertyObject* col = def->HeaderRow().At(c);
    // A kind for which NewItem yields no cell is passed over, which leaves the row shorter than
    // the header.
    if (TPropertyObject_Short* cell = row->NewItem(col, col->PropertyKind())) cell->SetStandardValue();
  }
  return row;
}

// Takes ownership and changes nothing on the row: id, sort order, status and owner stay as they
// were handed in. NewRow is the method that fills these.
TRowPropertyList_Short* TPr_Table_Short::AddRow(std::unique_ptr<TRowPropertyList_Short> row) {
  if (!row) return nullptr;
  rows_.push_back(std::move(row));
  return rows_.back().get();
}

TRowPropertyList_Short* TPr_Table_Short::InsertRow(int32_t index) {
  // RowCount() itself is allowed here, unlike in DeleteRow, so a row can be inserted behind the
  // last one. In a table of 3 rows the indexes 0 to 3 are accepted.
  if (!CheckIndex(index, RowCount())) return nullptr;
  auto row = std::make_unique<TRowPropertyList_Short>(parent_, this);
  TRowPropertyList_Short* p = row.get();
  rows_.insert(rows_.begin() + index, std::move(row));
  return p;
}

// Destroys the row, so pointers to it become invalid, and later rows move down by one index.
bool TPr_Table_Short::DeleteRow(int32_t index) {
  if (!CheckIndex(index, RowCount() - 1)) return false;
  rows_.erase(rows_.begin() + index);
  return true;
}

// Returns the index the row had before removal, or -1 if this table does not hold it. The row is
// destroyed, so the argument must not be used after a successful call.
int32_t TPr_Table_Short::RemoveRow(TRowPropertyList_Short* row) {
  const int32_t i = IndexOfRow(row);
  if (i < 0) return -1;
  return DeleteRow(i) ? i : -1;
}

const TRowPropertyList_Short* TPr_Table_Short::SearchRowByRowID(int32_t row_id) const {
  const int32_t i = IndexOfRowID(row_id);
  return i >= 0 ? Row(i) : nullptr;
}
TRowPropertyList_Short* TPr_Table_Short::SearchRowByRowID(int32_t row_id) {
  const int32_t i = IndexOfRowID(row_id);
  return i >= 0 ? Row(i) : nullptr;
}

// New rows get negative ids, counted downwards. A start above -1 is raised to the limit -1; with
// -1 and -2 taken the answer is -3, while a free start of -10 is returned as it is. The INT32_MIN
// test keeps the decrement from overflowing.
int32_t TPr_Table_Short::FindNextFreeRowID(int32_t start) const {
  int32_t id = start < -1 ? start : -1;
  while (IndexOfRowID(id) >= 0 && id > INT32_MIN) --id;
  return id;
}

int32_t TPr_Table_Short::IndexOfRow(const TRowPropertyList_Short* row) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].get() == row) return static_cast<int32_t>(i);
  }
  return -1;
}

// A linear search that returns the first match, so with duplicate ids the earlier row wins.
// SearchRowByRowID and FindNextFreeRowID both rely on it.
int32_t TPr_Table_Short::IndexOfRowID(int32_t row_id) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->RowID() == row_id) return static_cast<int32_t>(i);
  }
  return -1;
}

// n counts additional rows, not the total: with 10 rows and n = 5 there is room for at least 15.
// Zero and negative values are refused before the cast to size_t, where they would turn into huge
// numbers.
bool TPr_Table_Short::ReserveRowCapacity(int32_t n) {
  if (n <= 0) return false;
  rows_.reserve(rows_.size() + static_cast<size_t>(n));
  return true;
}

int16_t TPr_Table_Short::MaxPropSortOrder() const {
  // Starting at 0 means an empty table, or one with only negative orders, answers 0, so numbering
  // begins at 1.
  int16_t m = 0;
  for (const auto& r : rows_) m = std::max(m, r->PropSortOrder());
  return m;
}

int32_t TPr_Table_Short::CalcMaxRowID() const {
  // An empty table returns this start value, so callers can tell it from any ordinary id.
  int32_t m = -2147483647;
  for (const auto& r : rows_) m = std::max(m, r->RowID());
  return m;
}

// Renumbers the rows 1 to n by their present position. Orders 1, 3, 4 become 1, 2, 3, and the
// first row is not touched. A table with a single row keeps whatever order it has.
void TPr_Table_Short::UpdateRowSortOrder() {
  if (RowCount() < 2) return;
  for (int32_t i = 0; i < RowCount(); ++i) {
    // The test matters because SetPropSortOrder marks the row changed even for an equal value.
    if (rows_[static_cast<size_t>(i)]->PropSortOrder() != i + 1)
      rows_[static_cast<size_t>(i)]->SetPropSortOrder(static_cast<int16_t>(i + 1));
  }
}

void TPr_Table_Short::RowSortOrderSort() {
  ShellSort(
      RowCount(),
      [&](int64_t a, int64_t b) {
        // The strict comparison answers true for a pair that stands the wrong way round; equal
        // orders count as sorted. The swap exchanges the owning pointers, so the rows stay at
        // their addresses.
        return rows_[static_cast<size_t>(a)]->PropSortOrder() > rows_[static_cast<size_t>(b)]->PropSortOrder();
      },
      [&](int64_t a, int64_t b) { std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]); });
}

// proc decides alone: true means the first row belongs behind the second. col_id and
// choose_compare are only passed through to it.
void TPr_Table_Short::RowCustomSort(const TRowCustomSortProc& proc, int32_t col_id,
                                    const TChooseCompareProc& choose_compare) {
  ShellSort(
      RowCount(),
      [&](int64_t a, int64_t b) {
        return proc(rows_[static_cast<size_t>(a)].get(), rows_[static_cast<size_t>(b)].get(), col_id, choose_compare);
      },
      [&](int64_t a, int64_t b) { std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]); });
}

namespace {

// The way two cells are compared. None covers missing cells and kinds without an ordering here,
// and such a column is not sorted.
enum class CellRule { None, Text, Number, Boolean, Choose };

// The first matching cast decides, so the order of these tests counts for a class that would
// satisfy more than one.
CellRule RuleOf(const TPropertyObject_Short* cell) {
  if (!cell) return CellRule::None;
  if (dynamic_cast<const TPr_Text_Short*>(cell)) return CellRule::Text;
  if (dynamic_cast<const TPr_Boolean_Short*>(cell)) return CellRule::Boolean;
  if (dynamic_cast<const TPr_CustomNum_Short*>(cell)) return CellRule::Number;
  if (dynamic_cast<const TPr_Choose_Short*>(cell)) return CellRule::Choose;
  return CellRule::None;
}

// Ascending test of two rows by the cell with col_id; rows lacking the cell answer in order.
bool RowOutOfOrder(const TRowPropertyList_Short* r1, const TRowPropertyList_Short* r2, int32_t col_id, CellRule rule,
                   const TPr_Table_Short::TChooseCompareProc& choose_compare) {
  const TPropertyObject_Short* a = r1->SearchProperty(col_id);
  const TPropertyObject_Short* b = r2->SearchProperty(col_id);
  // Both cells must follow the rule chosen for the range. This is also what makes the static_casts
  // below valid.
  if (!a || !b || RuleOf(a) != rule || RuleOf(b) != rule) return false;
  switch (rule) {
    case CellRule::Text:
      return CompareTextCase(static_cast<const TPr_Text_Short*>(a)->Value_Text(),
                             static_cast<const TPr_Text_Short*>(b)->Value_Text()) > 0;
    case CellRule::Number: {
      const double x = static_cast<const TPr_CustomNum_Short*>(a)->NumberAsDouble();
      const double y = static_cast<const TPr_CustomNum_Short*>(b)->NumberAsDouble();
      // For ordinary numbers this is x > y, so 2.0 against 2.0 is in order. A NaN on either side
      // fails the comparison and answers true.
      return !(y >= x);
    }
    case CellRule::Boolean:
      // False sorts before true, so only the pair true, false is out of order.
      return static_cast<const TPr_Boolean_Short*>(a)->Value_Boolean() &&
             !static_cast<const TPr_Boolean_Short*>(b)->Value_Boolean();
    case CellRule::Choose: {
      // The cells hold just value ids, whose order is known to the caller; without a comparer the
      // pair counts as in order.
      if (!choose_compare) return false;
      const auto* def = dynamic_cast<const TPr_Choose*>(a->SourceProperty());
      // The choose object is named by the column definition behind the first cell. A cell without
      // such a definition passes 0 to the comparer.
      const int32_t choose_id = def ? def->ChooseObjectID() : 0;
      return choose_compare(choose_id, static_cast<const TPr_Choose_Short*>(a)->ValueID(),
                            static_cast<const TPr_Choose_Short*>(b)->ValueID(), true) > 0;
    }
    default: return false;
  }
}

}  // namespace

void TPr_Table_Short::SortRange(int32_t first, int32_t count, int32_t col_id, bool ascending,
                                const TChooseCompareProc& choose_compare) {
  // Also protects the access to the first row below when the table is empty.
  if (count < 2) return;
  // The first row of the range sets the comparison for the entire range. If it lacks the column,
  // or has a kind without a rule, the range stays as it is.
  const CellRule rule = RuleOf(rows_[static_cast<size_t>(first)]->SearchProperty(col_id));
  if (rule == CellRule::None) return;
  ShellSort(
      count,
      [&](int64_t a, int64_t b) {
        // ShellSort counts from 0 within the range, so first is added to reach the table row. With
        // first = 3 its index 1 is row 4.
        const bool out = RowOutOfOrder(rows_[static_cast<size_t>(first + a)].get(),
                                       rows_[static_cast<size_t>(first + b)].get(), col_id, rule, choose_compare);
        return ascending ? out : !out;
      },
      [&](int64_t a, int64_t b) {
        std::swap(rows_[static_cast<size_t>(first + a)], rows_[static_cast<size_t>(first + b)]);
      });
}

void TPr_Table_Short::RowSortByCol(int32_t col_id, bool ascending, const TChooseCompareProc& choose_compare) {
  SortRange(0, RowCount(), col_id, ascending, choose_compare);
}

// Sorts by several columns as set in the definition. Returns true also when there is nothing to
// do, and false only after an exception, which is reported. The rows then stay in the order
// reached so far, none lost, since sorting merely swaps them.
bool TPr_Table_Short::RowSortByTypDefinition(const TChooseCompareProc& choose_compare) {
  auto* def = dynamic_cast<const TPr_Table*>(source_);
  if (RowCount() < 2 || !def) return true;
  // One column taking part in the sort, where a smaller priority is applied earlier.
  struct SortCol {
    int32_t id, position, priority;
    bool ascending;
  };
  std::vector<SortCol> cols;
  const TIntegerList& idx = def->ColSortIndexes();
  for (int32_t c = 0; c < def->ColCount() && c < idx.Count(); ++c) {
    // The sign gives the direction and the magnitude the priority; 0 leaves the column out.
    // Indexes {2, 0, -1} sort by the third column descending first, then by the first column
    // ascending.
    if (idx[c] != 0) cols.push_back({def->HeaderRow().At(c)->ID(), c, std::abs(idx[c]), idx[c] > 0});
  }
  if (cols.empty()) return true;
  ShellSort(
      static_cast<int64_t>(cols.size()),
      [&](int64_t a, int64_t b) {
        return cols[static_cast<size_t>(a)].priority > cols[static_cast<size_t>(b)].priority;
      },
      [&](int64_t a, int64_t b) { std::swap(cols[static_cast<size_t>(a)], cols[static_cast<size_t>(b)]); });
  try {
    // Sorts the rows [first, first + count) by column k, then each run of equal
    // cells in that column by the next column.
    std::function<void(int32_t, int32_t, size_t)> sort_level = [&](int32_t first, int32_t count, size_t k) {
      // A run is sorted on its own and never beyond its bounds, so the order made by the earlier
      // columns is kept.
      SortRange(first, count, cols[k].id, cols[k].ascending, choose_compare);
      if (k + 1 >= cols.size()) return;
      int32_t run_start = first;
      // The loop goes one past the last row so that the final run is closed too. With cells A A B
      // C C the runs are rows 0 to 1, row 2 and rows 3 to 4, the last one found at i = 5.
      for (int32_t i = first + 1; i <= first + count; ++i) {
        bool same = false;
        if (i < first + count) {
          const TPropertyObject_Short* a = rows_[static_cast<size_t>(run_start)]->SearchProperty(cols[k].id);
          const TPropertyObject_Short* b = rows_[static_cast<size_t>(i)]->SearchProperty(cols[k].id);
          // Each row is compared with the start of the run. A missing cell ends the run, so rows
          // lacking the column are not grouped together.
          same = a && b && b->CompareValue(a) == 0;
        }
        if (!same) {
          // Single rows need no further sorting. The recursion moves only rows before i, so the
          // comparisons still to come are not disturbed.
          if (i - run_start >= 2) sort_level(run_start, i - run_start, k + 1);
          run_start = i;
        }
      }
    };
    sort_level(0, RowCount(), 0);
    return true;
  } catch (const std::exception& e) {
    ReportUniError(U16("Fehler bei der Sortierung der Tabellenzeilen.") + u"\r\n" + U16(e.what()));
    return false;
  }
}

// Brings each row into line with the columns of a definition: same cells, same order, each cell
// pointing to its column. Stored values are kept where they can be matched, missing cells get the
// standard value, and surplus cells at the end are deleted. Returns false if a kind does not match
// or an exception occurs.
bool TPr_Table_Short::ReferenzUpdate(const TPropertyObject* referenz) {
  auto* def = dynamic_cast<const TPr_Table*>(referenz);
  if (!def) return false;
  bool ok = true;
  try {
    // Without columns no cell could be matched, so the rows go as well.
    if (def->ColCount() == 0) {
      rows_.clear();
      return true;
    }
    for (int32_t ri = 0; ri < RowCount(); ++ri) {
      TRowPropertyList_Short* row = rows_[static_cast<size_t>(ri)].get();
      for (int32_t c = 0; c < def->ColCount(); ++c) {
        const TPropertyObject* col = def->HeaderRow().At(c);
        // The status is reset after the standard value is set, since setting it may leave its own
        // marks.
        auto new_cell = [&]() {
          auto cell = CreateShortProperty(col->PropertyKind(), col, parent_);
          if (cell) {
            cell->SetStandardValue();
            cell->ResetStatus(true, false);
          }
          return cell;
        };
        if (row->Count() < c + 1) {
          if (auto cell = new_cell()) row->Insert(std::move(cell), row->Count());
        }
        // Creating a cell can fail, and then there is nothing at index c to compare.
        if (row->Count() < c + 1) continue;
        // The cells before c already match, so only c and what follows can be wrong. Cells 42, 41
        // against columns 41, 42: the cell 41 is moved to index 0, and column 42 then fits without
        // further work.
        if (row->At(c)->ID() != col->ID()) {
          const int32_t elsewhere = row->IndexOfID(col->ID());
          TPropertyObject_Short* at = row->At(c);
          if (elsewhere >= 0) {
            row->Move(elsewhere, c);
          } else if (at->PropertyKind() == col->PropertyKind() && at->ID() < 0 && col->ID() > 0) {
            // The cell still has a provisional negative id while the column has a positive one.
            // With equal kinds it is taken for the same column: cell -8 under column 80 becomes 80
            // and keeps its value.
            at->SetID(col->ID());
          } else if (auto cell = new_cell()) {
            // Inserting pushes the unmatched cell to the right, where a later column may claim it;
            // otherwise it is trimmed at the end.
            row->Insert(std::move(cell), c);
          }
        }
        TPropertyObject_Short* cell = row->At(c);
        if (cell->PropertyKind() == col->PropertyKind()) {
          cell->SetSourceProperty(col);
        } else {
          // The mismatch is remembered and the work goes on, so the other cells are still linked.
          // The message depends on the setting, the return value does not.
          ok = false;
          if (UniSettings().UniValueMessages) {
            const std::u16string owner = parent_ ? parent_->Name() : std::u16string();
            ShowUniMessage(
                U16Format(U16("Zeile %d, Spalte %d der Tabelle >%s< des Objektes >%s< kann nicht aktualisiert werden!"),
                          {U16Int(ri), U16Int(c), def->Name(), owner}) +
                    u"\r\n" +
                    U16Format(U16("Unterschiedliche PropertyKind (%s <> %s)."),
                              {GetPropertyKindName(cell->PropertyKind()), GetPropertyKindName(col->PropertyKind())}),
                kDlgError, kBtnOk);
          }
        }
      }
      while (row->Count() > def->ColCount()) row->Delete(row->Count() - 1, true);
    }
  } catch (const std::exception& e) {
    ReportUniError(U16(e.what()) + u"\r\n" + U16("Fehler beim Referenzupdate der Tabelle."));
    return false;
  }
  return ok;
}

// Counts the rows whose cell at col_index equals the searched value. Rows too short for the column
// are passed over, and a null search value gives 0.
int32_t TPr_Table_Short::CountOfExistingValues(int32_t col_index, const TPropertyObject_Short* searched) const {
  if (!searched) return 0;
  const ScalarView s = ViewOf(searched);
  int32_t n = 0;
  for (const auto& row : rows_) {
    if (col_index < 0 || col_index >= row->Count()) continue;
    const ScalarView v = ViewOf(row->At(col_index));
    // Families must be identical, so an integer 2 is not counted for a searched real 2.0.
    if (v.family != s.family) continue;
    switch (v.family) {
      case ValueFamily::Text: n += v.text == s.text; break;
      case ValueFamily::Integer:
      case ValueFamily::Real:
      case ValueFamily::Date:
      case ValueFamily::Time: n += v.real == s.real; break;
      case ValueFamily::Boolean: n += v.boolean == s.boolean; break;
      default: break;
    }
  }
  return n;
}

// Appends one entry per row to items without clearing them, and returns the index of the chosen
// row within items. With two entries already there, a hit in the first row returns 2. If ids
// repeat, the last one counts; no hit gives -1.
int32_t TPr_Table_Short::UpdateColComboItems(
    std::vector<std::u16string>& items, int32_t chosen_id,
    const std::function<std::u16string(const TPropertyObject_Short*)>& to_text) const {
  int32_t found = -1;
  for (const auto& row : rows_) {
    const TPropertyObject_Short* first = row->Count() ? row->At(0) : nullptr;
    // A row without cells still adds an empty text, so that entries and rows stay in step.
    items.push_back(first ? (to_text ? to_text(first) : first->GetValueAsString()) : std::u16string());
    if (row->RowID() == chosen_id) found = static_cast<int32_t>(items.size()) - 1;
  }
  return found;
}

// Cuts the links to the definition in the table and its cells. Afterwards NewRow_WithDefaultValues
// returns nullptr and RowSortByTypDefinition leaves the rows unsorted.
void TPr_Table_Short::SetSourcePropertyNil() {
  source_ = nullptr;
  for (auto& r : rows_) {
    for (int32_t c = 0; c < r->Count(); ++c) r->At(c)->SetSourceProperty(nullptr);
  }
}

void TPr_Table_Short::ResetStatusTableValues() {
  for (auto& r : rows_) r->ResetStatus();
}

bool TPr_Table_Short::AssignValue(const TCustomPropertyObject* source) {
  // The rows go before the source is examined, so a null source or one of another kind leaves an
  // empty table and the answer false.
  rows_.clear();
  auto* s = dynamic_cast<const TPr_Table_Short*>(source);
  if (!s) return false;
  // NewRow ties the copy to this table and its parent. The sort order and status it sets are then
  // overwritten by those of the source row.
  for (const auto& r : s->rows_) NewRow(false)->Assign(*r, false);
  view_height_ = s->view_height_;
  return true;
}

std::u16string TPr_Table_Short::GetValueAsString() const {
  std::u16string s = u"Tabelle";
  DoGetValueAsString(s);
  return s;
}

bool TPr_Table_Short::Assign(const TPropertyObject_Short& source) {
  AssignValue(&source);
  AssignBase(source);
  return true;
}

void TPr_Table_Short::WriteValue(platform::ByteWriter& w, int version) const {
  w.I32(RowCount());
  for (const auto& r : rows_) r->WriteToStream(w, version);
  w.I16(view_height_);
}

void TPr_Table_Short::ReadValue(platform::ByteReader& r, int version) {
  platform::ReadDepthGuard depth(r);
  rows_.clear();
  const int32_t n = r.I32();
  // The count comes from the stream, so NeedItems gets to see it before reserve allocates for it.
  r.NeedItems(n, 11);
  rows_.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    r.U8();  // the row's list tag
    rows_.push_back(std::make_unique<TRowPropertyList_Short>(parent_, this));
    rows_.back()->ReadFromStream(r, version);  // every row field comes from the image
  }
  // The view height exists from version 11 on; older streams end after the rows.
  view_height_ = version > 10 ? r.I16() : int16_t{-1};
}

int32_t TPr_Table_Short::ValueSaveSize() const {
  // The 6 bytes are the row count (4) and the view height (2). The rows are estimated from the
  // first one: 3 rows at 50 bytes give 156. The 64-bit product avoids overflow before the clamp.
  return platform::ClampSize(6 + int64_t{RowCount()} * (rows_.empty() ? 0 : rows_.front()->GetSaveSize()));
}

bool TPr_Table_Short::HasInnerServerInfo(TServerInfos infos) const {
  for (const auto& r : rows_) {
    if (r->HasListServerInfo(infos)) return true;
  }
  return false;
}

bool TPr_Table_Short::HasRowChanges(TSearchTyp st) const {
  for (const auto& r : rows_) {
    // Asks HasListChanges, which covers the cells as well as the row's own status.
    if (r->HasListChanges(st)) return true;
  }
  return false;
}

// ---- table definition ---------------------------------------------------------------------

TPr_Table::TPr_Table(int32_t id, const std::u16string& name, TUniversalObject* parent)
    : TPropertyObject(id, name, parent, pkTable), cols_(std::make_unique<TPropertyList>(parent)) {}

// Widths and sort indexes run parallel to the columns by position. This pads both to the column
// count and never shortens them, so it must run before either is accessed by column index.
void TPr_Table::UpdateColWidthMemory() {
  while (widths_.Count() < ColCount()) widths_.NewItem(default_col_width_);
  while (sort_indexes_.Count() < ColCount()) sort_indexes_.NewItem(0);
}

void TPr_Table::MoveCol(int32_t from, int32_t to) {
  cols_->Move(from, to);
  // Moving keeps the column count, so padding after the column move is early enough; both lists
  // must be full length before their own moves.
  UpdateColWidthMemory();
  widths_.Move(from, to);
  sort_indexes_.Move(from, to);
}

// Width and sort index belong to a column only by position, so each swap has to be made in all
// three lists.
void TPr_Table::SortHeader() {
  if (ColCount() < 2) return;
  UpdateColWidthMemory();
  ShellSort(
      ColCount(),
      [&](int64_t a, int64_t b) {
        return cols_->At(static_cast<int32_t>(b))->PropSortOrder() <
               cols_->At(static_cast<int32_t>(a))->PropSortOrder();
      },
      [&](int64_t a, int64_t b) {
        cols_->Exchange(static_cast<int32_t>(a), static_cast<int32_t>(b));
        widths_.Exchange(static_cast<int32_t>(a), static_cast<int32_t>(b));
        sort_indexes_.Exchange(static_cast<int32_t>(a), static_cast<int32_t>(b));
      });
}

void TPr_Table::DeleteColByID(int32_t col_id) {
  const int32_t i = cols_->IndexOfID(col_id);
  if (i < 0) return;
  cols_->Delete(i, true);
  // The lists may be shorter than the header if they were never padded, hence the tests. Removing
  // the entry keeps later columns matched with their own widths.
  if (i < widths_.Count()) widths_.Delete(i);
  if (i < sort_indexes_.Count()) sort_indexes_.Delete(i);
}

// Looks for a column of first priority in either direction. Indexes {0, -1} answer true, {0, 2}
// answer false.
bool TPr_Table::ExistsStaticSortOrder() const {
  for (int32_t v : sort_indexes_.Items()) {
    if (v == 1 || v == -1) return true;
  }
  return false;
}

void TPr_Table::SetSourcePropertyNil() {
  source_ = nullptr;
  for (int32_t i = 0; i < cols_->Count(); ++i) cols_->At(i)->SetSourcePropertyNil();
}

void TPr_Table::ResetStatusTableValues() {
  for (int32_t i = 0; i < cols_->Count(); ++i) cols_->At(i)->ResetStatus(false, false);
}

std::u16string TPr_Table::GetValueAsString() const {
  std::u16string s = u"Tabelle";
  DoGetValueAsString(s);
  return s;
}

bool TPr_Table::Assign(const TPropertyObject& source) {
  // The reference cast throws std::bad_cast for a source of another kind, before anything here has
  // been altered.
  const auto& s = dynamic_cast<const TPr_Table&>(source);
  cols_->Assign(*s.cols_);
  widths_ = s.widths_;
  sort_indexes_ = s.sort_indexes_;
  format_def_ = s.format_def_;
  header_row_height_ = s.header_row_height_;
  default_col_width_ = s.default_col_width_;
  default_row_height_ = s.default_row_height_;
  view_height_ = s.view_height_;
  return TPropertyObject::Assign(source);
}

// ReadValue depends on this order. Widths and sort indexes are written as they are, without being
// padded to the column count.
void TPr_Table::WriteValue(platform::ByteWriter& w, int version) const {
  w.I32(format_def_);
  cols_->WriteToStream(w, version);
  widths_.SaveTo_MemoryStream(w);
  sort_indexes_.SaveTo_MemoryStream(w);
  w.I32(header_row_height_);
  w.I32(default_col_width_);
  w.I32(default_row_height_);
  w.I16(view_height_);
}

// Reads what WriteValue wrote, consuming one byte ahead of each of the three lists. Version 11 and
// 12 streams have a view height but no sort indexes.
void TPr_Table::ReadValue(platform::ByteReader& r, int version) {
  platform::ReadDepthGuard depth(r);
  format_def_ = r.I32();
  r.U8();
  cols_->Clear();
  cols_->ReadFromStream(r, version);
  r.U8();
  widths_.Clear();
  widths_.ReadBody(r);
  sort_indexes_.Clear();
  if (version > 12) {
    r.U8();
    sort_indexes_.ReadBody(r);
  } else {
    // Older streams get one 0 per column, meaning unsorted. This needs the columns to have been
    // read already.
    for (int32_t i = 0; i < ColCount(); ++i) sort_indexes_.NewItem(0);
  }
  header_row_height_ = r.I32();
  default_col_width_ = r.I32();
  default_row_height_ = r.I32();
  view_height_ = version > 10 ? r.I16() : int16_t{-1};
}

int32_t TPr_Table::ValueSaveSize() const {
  // The 18 bytes are four 32-bit fields and the 16-bit view height.
  return platform::ClampSize(int64_t{cols_->GetSaveSize()} + widths_.GetSaveSize() + sort_indexes_.GetSaveSize() + 18);
}

}  // namespace velta::store
