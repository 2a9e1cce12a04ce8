/*
 * Holds, copies, compares, sorts and streams typed property values of two sorts: full properties
 * with a name and settings of their own, and short ones that may refer to a full one. Both store
 * common fields first and the value last. The lists put a start tag and a kind byte before each
 * item, and on reading the kind picks the class, asking the scalar factory before the structured
 * one. Short lists also keep a hash index from id to position, so a change of ids, order or
 * membership must end in ReindexIds or IndexAppended. The stream version decides which fields are
 * present.
 */
#include "objectstore/property.h"

#include <algorithm>

#include "objectstore/kinds.h"
#include "objectstore/owning_list.h"
#include "objectstore/shell_sort.h"
#include "objectstore/structured.h"
#include "objectstore/universal_object.h"
#include "platform/text.h"

namespace velta::store {

namespace detail {
// Answers a reference, so a caller can switch the one-step copy, write and read of fixed-width
// values off and on. The flag is thread_local: a change affects only the calling thread, and each
// thread starts with it on.
bool& FixedScalarRecords() {
  thread_local bool on = true;
  return on;
}
}  // namespace detail

// ---- fields ------------------------------------------------------------------------

void WriteStringField(platform::ByteWriter& w, const std::u16string& text, int version) {
  // From version 17 the count is in UTF-16 code units and two bytes follow for each; before that
  // it counts the bytes of Windows-1252 text. A text of three ASCII letters is stored as count 3
  // plus 6 bytes in the new form, and as count 3 plus 3 bytes in the old one.
  if (version >= 17) {
    w.I32(static_cast<int32_t>(text.size()));
    if (!text.empty()) {
      const auto* p = reinterpret_cast<const uint8_t*>(text.data());
      w.Bytes(std::span<const uint8_t>(p, text.size() * 2));
    }
  } else {
    const std::string bytes = platform::Utf16ToCp1252(text);
    w.I32(static_cast<int32_t>(bytes.size()));
    w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

std::u16string ReadStringField(platform::ByteReader& r, int version) {
  const int32_t n = r.I32();
  // A zero or negative count reads as empty text and takes no further bytes, so n is positive
  // wherever it is cast to size_t below.
  if (n <= 0) return {};
  if (version >= 17) {
    // n counts code units of two bytes. The check runs before the string of n units is allocated.
    r.NeedItems(n, 2);
    auto bytes = r.Bytes(static_cast<size_t>(n) * 2);
    std::u16string s(static_cast<size_t>(n), u'\0');
    std::memcpy(s.data(), bytes.data(), bytes.size());
    return s;
  }
  auto bytes = r.Bytes(static_cast<size_t>(n));
  return platform::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Steps over a block that is no longer kept: a count, then entries of 13 bytes after version 7 and
// 9 bytes up to it. Three entries take 39 bytes in version 8 and 27 in version 7. NeedItems has to
// come before the skip, because a negative count cast to size_t would become a huge length.
void SkipObsoleteBlock(platform::ByteReader& r, int version) {
  const int32_t n = r.I32();
  const size_t entry = version > 7 ? 13 : 9;
  r.NeedItems(n, entry);
  r.Skip(static_cast<size_t>(n) * entry);
}

// Changes only a to z; umlauts and other letters stay as they are. The name lookups through
// IndexOfName and CountOfNames compare with this, so "Höhe" and "HÖHE" are different names to
// them.
std::u16string AsciiUpper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return out;
}

std::u16string LowerText(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) {
    // Covers ASCII and the capitals of Latin-1, whose small letters lie 32 higher: 0xC4 becomes
    // 0xE4. 0xD7 is the multiplication sign inside that range and must stay. Letters beyond
    // Latin-1 are not changed.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
  }
  return out;
}

// Three stages: folded letters over the common length, then the shorter text first, and only for
// texts equal in both the exact case. "a" comes before "Ab" by length, and "ab" before "AB"
// because the code of "a" (97) is larger than that of "A" (65). Zero is answered only for
// identical texts.
int CompareTextCase(std::u16string_view a, std::u16string_view b) {
  // Letters first by their case-folded value, then lower case before upper case.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t fa = platform::FoldCase(a[i]), fb = platform::FoldCase(b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] > b[i] ? -1 : 1;  // lower case (larger code) first
  }
  return 0;
}

// ---- base ------------------------------------------------------------------------------

int32_t TCustomPropertyObject::GetSaveSize() const {
  return platform::ClampSize(24 + int64_t{source_values_ ? source_values_->GetSaveSize() : 0});
}

// The answer for a kind that brings no comparison of its own. It is not 0, so CompareListValues
// takes such values as different.
int TCustomPropertyObject::CompareValue(const TCustomPropertyObject*) const { return -2; }
bool TCustomPropertyObject::AssignValue(const TCustomPropertyObject*) { return false; }

void TCustomPropertyObject::ResetStatus(bool reset_without_table_values, bool reset_multilist_values) {
  // Clears bits 1, 2 and 8 and keeps the others: a status of 15 becomes 4. The property's own
  // inner values are reset too, except when reset_without_table_values is set and
  // reset_multilist_values is not.
  status_ &= static_cast<uint8_t>(~(1u | 2u | 8u));
  if (!reset_without_table_values || reset_multilist_values) ResetOwnValues(reset_multilist_values);
}

bool TCustomPropertyObject::HasPropertyServerInfo(TServerInfos infos) const {
  if (infos & ServerInfoBit(server_info_)) return true;
  // An exception from the inner search counts as "not found", so a list search over many
  // properties goes on with the next one.
  try {
    return HasInnerServerInfo(infos);
  } catch (...) {
    return false;
  }
}

void TCustomPropertyObject::DeletePropSourceValues(int32_t data_def) {
  if (!source_values_) return;
  const int32_t row = source_values_->IndexOfNumber(data_def, 0);
  if (row >= 0) source_values_->DeleteRow(row);
}

// Zero means either a stored zero or no row for data_def; the caller cannot tell the two apart.
int32_t TCustomPropertyObject::GetPropSourceValue(int32_t data_def, int32_t column) const {
  if (!source_values_) return 0;
  const int32_t row = source_values_->IndexOfNumber(data_def, 0);
  if (row < 0) return 0;
  return source_values_->GetValue(row, column);
}

// Column 0 of a row holds the key data_def, the others its values. Zero for a key without a row
// changes nothing, so no table comes into being for defaults, while zero for an existing row is
// stored. column_count matters only when this call creates the table; later calls keep the width
// it was made with.
void TCustomPropertyObject::SetPropSourceValue(int32_t data_def, int32_t column, int32_t column_count, int32_t value) {
  int32_t row = source_values_ ? source_values_->IndexOfNumber(data_def, 0) : -1;
  if (value == 0 && row < 0) return;
  if (!source_values_) source_values_ = std::make_unique<TIntegerList2D>(column_count);
  if (row < 0) {
    source_values_->NewRow();
    row = source_values_->RowCount() - 1;
    source_values_->SetValue(row, 0, data_def);
  }
  source_values_->SetValue(row, column, value);
  SetStatus_Changed(true);
}

// The owning short list finds items through a table keyed by id, which is rebuilt from the ids the
// items hold now. The new id must therefore be in id_ before this is called.
void TCustomPropertyObject::NotifyIdChanged() {
  if (owner_list_) owner_list_->ReindexIds();
}

// Copies the common fields but not the kind, the parent or the owning list, which belong to the
// target. The index of the owning list is rebuilt only if the id really changed. The source value
// table is duplicated, so the two properties never share one.
void TCustomPropertyObject::AssignBase(const TCustomPropertyObject& s) {
  const int32_t old_id = id_;
  id_ = s.id_;
  if (id_ != old_id && owner_list_) NotifyIdChanged();
  server_info_ = s.server_info_;
  update_nr_ = s.update_nr_;
  last_update_ = s.last_update_;
  prop_status_ = s.prop_status_;
  status_ = s.status_;
  if (s.source_values_)
    source_values_ = std::make_unique<TIntegerList2D>(*s.source_values_);
  else
    source_values_.reset();
}

// The fixed fields, then from version 15 a flag and, if it is set, the source value table.
// TPropertyList_Short::WriteToStream builds the same bytes by hand for fixed-width values, so a
// change of this layout must be made there as well.
void TCustomPropertyObject::WriteCommon(platform::ByteWriter& w, int version) const {
  StoreCommonFixed(w.Append(kCommonFixedSize));
  if (version >= 15) {
    w.Bool(source_values_ != nullptr);
    if (source_values_) source_values_->SaveTo_MemoryStream(w);
  }
}

void TCustomPropertyObject::ReadCommon(platform::ByteReader& r, int version) {
  if (version >= 11) {
    uint8_t fixed[kCommonFixedSize];
    r.Read(fixed, sizeof fixed);
    LoadCommonFixed(fixed);
  } else {
    ReadCommonOld(r, version);
  }
  if (owner_list_) NotifyIdChanged();
  // Dropped for every version, so that a property read from an image without source values does
  // not keep those it had before.
  source_values_.reset();
  if (version >= 15 && r.Bool()) {
    r.U8();  // tag 22
    // Read into a local table and handed over only when complete: if ReadBody throws, the property
    // is left without source values rather than with half a table.
    auto list = std::make_unique<TIntegerList2D>();
    list->ReadBody(r);
    source_values_ = std::move(list);
  }
}

// The common fields of images before version 11.
void TCustomPropertyObject::ReadCommonOld(platform::ByteReader& r, int version) {
  // The layout grew by version: 6 bytes up to version 2 (id, status, server info), 16 in version 3
  // with the date and the update number, 17 from version 4 with prop_status_. Fields an older
  // image lacks get fixed defaults.
  id_ = r.I32();
  status_ = r.U8();
  const uint8_t si = r.U8();
  // A byte above the last known value becomes siNone, so no value outside the enumeration gets
  // into server_info_.
  server_info_ = si <= siLocalAlreadyExisting ? static_cast<TServerInfo>(si) : siNone;
  if (version >= 3) {
    last_update_ = r.F64();
    update_nr_ = r.I16();
  } else {
    last_update_ = 36526.0;
    update_nr_ = 0;
  }
  prop_status_ = version >= 4 ? r.U8() : 0;
}

// ---- short property ----------------------------------------------------------------------

const TCustomPropertyObject* TPropertyObject_Short::AsBase(const TPropertyObject* source) { return source; }

int32_t TPropertyObject_Short::GetSaveSize() const {
  return platform::ClampSize(int64_t{TCustomPropertyObject::GetSaveSize()} + ValueSaveSize());
}

void TPropertyObject_Short::WriteToStream(platform::ByteWriter& w, int version) const {
  WriteCommon(w, version);
  WriteValue(w, version);
}

void TPropertyObject_Short::ReadFromStream(platform::ByteReader& r, int version) {
  ReadCommon(r, version);
  // Version 3 keeps this status as a 32-bit number after the common fields; it replaces the 0 that
  // ReadCommonOld has just set.
  if (version == 3) prop_status_ = r.I32();
  // Version 14 has a single number here in place of the source value table. It goes into column 1
  // of the row with key 1, in a table two columns wide; a zero creates no table.
  if (version == 14) SetPropSourceValue(1, 1, 2, r.I32());
  ReadValue(r, version);
}

std::u16string TPropertyObject_Short::GetValueAsString() const {
  std::u16string s;
  DoGetValueAsString(s);
  return s;
}

std::unique_ptr<TPropertyObject_Short> TPropertyObject_Short::NewSameKind(const TPropertyObject* source,
                                                                          TUniversalObject* parent) const {
  return CreateShortProperty(kind_, source, parent);
}

// Tells whether the property matches a search for changes. stAll matches without looking at the
// status; the two "all changing" searches match any of new, changed or deleted, and the narrower
// ones only their own state. If the status gives no match, the inner rows decide through
// HasRowChanges.
bool TPropertyObject_Short::HasPropertyChanges(TSearchTyp st) const {
  switch (st) {
    case stAll: return true;
    default: break;
  }
  const bool any = st == stAllChanging || st == stObjectAllChanging;
  if ((any || st == stProperty_ShortNew || st == stProperty_ShortAllChanging || st == stRefNew ||
       st == stRefAllChanging) &&
      Status_New())
    return true;
  if ((any || st == stProperty_ShortChanged || st == stProperty_ShortAllChanging || st == stRefChanged ||
       st == stRefAllChanging) &&
      Status_Changed())
    return true;
  if ((any || st == stProperty_ShortToDelete || st == stProperty_ShortAllChanging || st == stRefToDelete ||
       st == stRefAllChanging) &&
      Status_Deleted())
    return true;
  return HasRowChanges(st);
}

double TPropertyObject_Short::GetValueAsDouble(bool& success) const {
  const ScalarView v = ViewOf(this);
  switch (v.family) {
    case ValueFamily::Integer:
    case ValueFamily::Real:
    case ValueFamily::Cardinal:
    case ValueFamily::Date:
    case ValueFamily::Time:
    case ValueFamily::DateTime: success = true; return v.real;
    default: success = false; return 0.0;
  }
}

int32_t TPropertyObject_Short::GetListIndex() const {
  if (!parent_ || !parent_->ShortProps()) return -1;
  return parent_->ShortProps()->IndexOfProperty(this);
}

// ---- short property list -------------------------------------------------------------------

std::unique_ptr<TPropertyObject_Short> CreateShortProperty(TPropertyKind kind, const TPropertyObject* source,
                                                           TUniversalObject* parent) {
  // These two kinds are reported and answered with nullptr. Add passes nullptr through, so NewItem
  // answers nullptr for them and the list stays as it was.
  if (kind == pkError || kind == pkWideString) {
    const std::u16string reason = kind == pkError
                                      ? U16("Die angeforderte Eigenschaftsart wird nicht unterstützt.")
                                      : U16("Die Programmseitige Unterstützung für Unicode ist nicht aktiviert!");
    ReportUniError(reason + u"\r\n" +
                   U16Format(U16("Beim Erzeugen eines Eigenschaftswertes vom Typ %s ist ein Fehler aufgetreten."),
                             {GetPropertyKindName(kind)}));
    return nullptr;
  }
  if (auto p = CreateScalarShort(kind, source, parent)) return p;
  return CreateStructuredShort(kind, source, parent);
}

TPropertyList_Short::~TPropertyList_Short() = default;

namespace {
// The item at index after the store's index check, as const as the list.
template <typename List>
auto CheckedItem(List& list, int32_t index) -> decltype(list.At(0)) {
  // The return type follows At, so a const list gives out only const items. An index that fails
  // the check gives nullptr.
  if (!CheckIndex(index, list.Count() - 1)) return nullptr;
  return list.At(index);
}
}  // namespace

const TPropertyObject_Short* TPropertyList_Short::GetItem(int32_t index) const { return CheckedItem(*this, index); }
TPropertyObject_Short* TPropertyList_Short::GetItem(int32_t index) { return CheckedItem(*this, index); }

TPropertyObject_Short* TPropertyList_Short::Add(std::unique_ptr<TPropertyObject_Short> item) {
  if (!item) return nullptr;
  // The raw pointer is needed before the move, which leaves item empty. IndexAppended must come
  // after push_back, since it takes the new item from the end of items_.
  Adopt(item.get());
  items_.push_back(std::move(item));
  IndexAppended();
  return items_.back().get();
}

bool TPropertyList_Short::Insert(std::unique_ptr<TPropertyObject_Short> item, int32_t index) {
  // The limit is Count() and not Count() - 1, so an insert just behind the last item is allowed.
  // Items after the place move up by one, which is why the whole id index is rebuilt here and not
  // merely extended.
  if (!item || !CheckIndex(index, Count())) return false;
  Adopt(item.get());
  items_.insert(items_.begin() + index, std::move(item));
  ReindexIds();
  return true;
}

TPropertyObject_Short* TPropertyList_Short::NewItem(const TPropertyObject* source, TPropertyKind kind) {
  return Add(CreateShortProperty(kind, source, parent_));
}

// Appends a copy that belongs to this list and its parent. The cast hands over the source only
// when it is a full property; an item whose source is another short property is created with a
// null source.
TPropertyObject_Short* TPropertyList_Short::CopyItem(const TPropertyObject_Short* item) {
  if (!item) return nullptr;
  // The copy refers to the item's definition (which another tree holds).
  auto copy = CreateShortProperty(item->PropertyKind(), dynamic_cast<const TPropertyObject*>(item->source_), parent_);
  if (!copy) return nullptr;
  copy->Assign(*item);
  return Add(std::move(copy));
}

std::unique_ptr<TPropertyObject_Short> TPropertyList_Short::Extract(int32_t index) {
  auto item = owning_list::Extract(items_, index);
  if (!item) return nullptr;
  // Cut before the item leaves, so that a later change of its id does not reach back into this
  // list, which may be gone by then.
  item->owner_list_ = nullptr;
  ReindexIds();
  return item;
}

bool TPropertyList_Short::Delete(int32_t index, bool do_free) {
  auto p = Extract(index);
  if (!p) return false;
  if (!do_free) (void)p.release();  // the caller keeps a raw pointer it now owns
  return true;
}

// Answers the position the item had before it was removed, or -1 if it was not in the list.
int32_t TPropertyList_Short::Remove_ByProperty(TPropertyObject_Short* item, bool do_free) {
  const int32_t i = IndexOfProperty(item);
  if (i < 0) return -1;
  return Delete(i, do_free) ? i : -1;
}

int32_t TPropertyList_Short::Remove_ByID(int32_t id) {
  const int32_t i = IndexOfID(id);
  if (i < 0) return -1;
  return Delete(i, true) ? i : -1;
}

void TPropertyList_Short::Move(int32_t cur, int32_t to) {
  owning_list::Move(items_, cur, to);
  ReindexIds();
}

bool TPropertyList_Short::Exchange(int32_t a, int32_t b) {
  const bool done = owning_list::Exchange(items_, a, b);
  if (done) ReindexIds();
  return done;
}

int32_t TPropertyList_Short::IndexOfProperty(const TPropertyObject_Short* item) const {
  return owning_list::IndexOf(items_, item);
}

// Turns a const pointer into a changeable one, but only for an item this list holds. The
// comparison is by address, so an equal item from another list gives nullptr.
TPropertyObject_Short* TPropertyList_Short::Writable(const TCustomPropertyObject* item) {
  if (!item) return nullptr;
  for (auto& p : items_) {
    if (p.get() == item) return p.get();
  }
  return nullptr;
}

// With duplicate ids both ways answer the first item in list order: the scan meets it first, and
// the index keeps only the earliest position for an id.
int32_t TPropertyList_Short::IndexOfID(int32_t id) const {
  if (!index_.empty()) return IndexFind(id);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->ID() == id) return static_cast<int32_t>(i);
  }
  return -1;
}

const TPropertyObject_Short* TPropertyList_Short::SearchProperty(int32_t id) const {
  const int32_t i = IndexOfID(id);
  return i < 0 ? nullptr : At(i);
}
TPropertyObject_Short* TPropertyList_Short::SearchProperty(int32_t id) {
  const int32_t i = IndexOfID(id);
  return i < 0 ? nullptr : At(i);
}

namespace {
// Multiplies modulo 2^32 and keeps the top bits, which spreads neighbouring ids. The cast to
// unsigned makes negative ids well defined. With 32 slots the shift is 27, and ids 1, 2 and -1
// fall into slots 19, 7 and 12.
inline uint32_t IdHash(int32_t id, uint32_t shift) { return (static_cast<uint32_t>(id) * 0x9E3779B1u) >> shift; }
}  // namespace

// Probes slot after slot, wrapping round with the mask, until it meets the id or a free slot (pos
// below 0). It needs a table whose size is a power of two and which has a free slot, or the loop
// would not end; keeping it at most half full ensures that. Entries are never taken out singly, as
// that would break a probe chain.
int32_t TPropertyList_Short::IndexFind(int32_t id) const {
  const uint32_t mask = static_cast<uint32_t>(index_.size()) - 1;
  for (uint32_t k = IdHash(id, index_shift_);; k = (k + 1) & mask) {
    const IdSlot& slot = index_[k];
    if (slot.pos < 0) return -1;
    if (slot.id == id) return slot.pos;
  }
}

bool TPropertyList_Short::IndexInsert(int32_t id, int32_t pos) {
  const uint32_t mask = static_cast<uint32_t>(index_.size()) - 1;
  for (uint32_t k = IdHash(id, index_shift_);; k = (k + 1) & mask) {
    IdSlot& slot = index_[k];
    if (slot.pos < 0) {
      slot = {id, pos};
      ++index_used_;
      return true;
    }
    if (slot.id == id) return false;  // an earlier item has the id
  }
}

void TPropertyList_Short::ReindexIds() { ReindexIds(items_.size()); }

// Builds the index from scratch. Below kIdIndexFrom items it stays empty, and IndexOfID scans
// instead. Otherwise the size is the first power of two, from 32 up, that is at least twice the
// larger of item count and room: 40 items need 80 and get 128 slots, with a shift of 25. room only
// sizes the table; the entries come from the items present.
void TPropertyList_Short::ReindexIds(size_t room) {
  index_.clear();
  index_used_ = 0;
  if (std::max(items_.size(), room) < static_cast<size_t>(kIdIndexFrom)) return;
  // At most half full: a table of at least twice the item count (or the room asked for).
  uint32_t bits = 5;
  while ((size_t{1} << bits) < 2 * std::max(items_.size(), room)) ++bits;
  index_.assign(size_t{1} << bits, IdSlot{0, -1});
  index_shift_ = 32 - bits;
  // IndexInsert for every item, in one loop.
  const uint32_t mask = static_cast<uint32_t>(index_.size()) - 1;
  IdSlot* const slots = index_.data();
  int32_t used = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const int32_t id = items_[i]->id_;
    for (uint32_t k = IdHash(id, index_shift_);; k = (k + 1) & mask) {
      IdSlot& slot = slots[k];
      if (slot.pos < 0) {
        slot = {id, static_cast<int32_t>(i)};
        ++used;
        break;
      }
      if (slot.id == id) break;  // an earlier item has the id
    }
  }
  index_used_ = used;
}

// Keeps the index right after one item was added at the end, mostly without a rebuild. A list
// without an index gets one on reaching kIdIndexFrom items. A table that would become more than
// half full is rebuilt: with 64 slots and 32 in use, 2 * 33 is over 64. Both rebuilds already
// cover the new item.
void TPropertyList_Short::IndexAppended() {
  if (index_.empty()) {
    if (Count() >= kIdIndexFrom) ReindexIds();
    return;
  }
  if (2 * (static_cast<size_t>(index_used_) + 1) > index_.size()) {
    ReindexIds();
    return;
  }
  IndexInsert(items_.back()->ID(), Count() - 1);
}

bool TPropertyList_Short::ReserveCapacity(int32_t n) {
  if (n <= 0) return false;
  const size_t room = items_.size() + static_cast<size_t>(n);
  // n is the number of further items, not the total. The room in the id index lasts only while
  // items are appended: a removal, move or sort calls ReindexIds without room and sizes it for the
  // present items again.
  items_.reserve(room);
  // The id index as large as the items will need, so that it is not built anew as they come.
  if (room >= static_cast<size_t>(kIdIndexFrom) && index_.size() < 2 * room) ReindexIds(room);
  return true;
}

// Replaces the content with copies of the source items. The source must be another list, since
// this one is cleared before the source is read.
void TPropertyList_Short::Assign(const TPropertyList_Short& source, bool do_reset_status) {
  Clear();
  if (source.Count() == 0) return;
  items_.reserve(static_cast<size_t>(source.Count()));
  // The copies join without the id index, which is built once at the end.
  const bool fixed_records = detail::FixedScalarRecords();
  for (const auto& item : source.items_) {
    // A value of fixed width without definition or source values is copied in
    // one step: the same class, value and common fields.
    std::unique_ptr<TPropertyObject_Short> copy;
    if (fixed_records && !item->source_ && !item->source_values_) copy = item->CopyFixed(parent_);
    if (copy) {
      if (do_reset_status) copy->ResetStatus(false, false);
      Adopt(copy.get());
      items_.push_back(std::move(copy));
      continue;
    }
    copy = CreateShortProperty(item->PropertyKind(), dynamic_cast<const TPropertyObject*>(item->source_), parent_);
    // An item whose copy cannot be created is left out, so this list may end up shorter than the
    // source.
    if (!copy) continue;
    copy->Assign(*item);
    if (do_reset_status) copy->ResetStatus(false, false);
    Adopt(copy.get());
    items_.push_back(std::move(copy));
  }
  ReindexIds();
}

void TPropertyList_Short::ResetStatus() {
  for (auto& p : items_) p->ResetStatus(false, false);
}

bool TPropertyList_Short::HasListChanges(TSearchTyp st) const {
  for (const auto& p : items_) {
    if (p->HasPropertyChanges(st)) return true;
  }
  return false;
}

bool TPropertyList_Short::HasListServerInfo(TServerInfos infos) const {
  for (const auto& p : items_) {
    if (p->HasPropertyServerInfo(infos)) return true;
  }
  return false;
}

// must_follow(a, b, param) answers true when a belongs behind b. Only the owning pointers are
// swapped, so pointers to the items stay valid, but their positions change and the id index has to
// be rebuilt.
void TPropertyList_Short::CustomSort(
    const std::function<bool(TPropertyObject_Short*, TPropertyObject_Short*, int)>& must_follow, int param) {
  ShellSort(
      Count(),
      [&](int64_t a, int64_t b) {
        return must_follow(items_[static_cast<size_t>(a)].get(), items_[static_cast<size_t>(b)].get(), param);
      },
      [&](int64_t a, int64_t b) { std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]); });
  ReindexIds();
}

// Compares place by place: the same values in another order do not match. An empty list never
// matches, not even another empty one.
bool TPropertyList_Short::CompareListValues(const TPropertyList_Short* source) const {
  if (Count() == 0 || !source || source->Count() != Count()) return false;
  for (int32_t i = 0; i < Count(); ++i) {
    const auto* a = At(i);
    const auto* b = source->At(i);
    if (a->PropertyKind() != b->PropertyKind() || a->CompareValue(b) != 0) return false;
  }
  return true;
}

// Counts values of the same family that are exactly equal; an integer 5 is not counted for a real
// 5.0, and text is compared with its case. Families without a case below, such as DateTime, give
// 0.
int32_t TPropertyList_Short::CountOfExistingValues(const TPropertyObject_Short* searched) const {
  if (!searched) return 0;
  const ScalarView s = ViewOf(searched);
  int32_t n = 0;
  for (const auto& p : items_) {
    const ScalarView v = ViewOf(p.get());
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

namespace {
// value is both the bound to beat and the result, so the caller sets it first and can pass it on
// from list to list. Looking for the maximum with 3.0, a stored 5 changes it to 5 and answers
// true; a stored 2 leaves 3.0 and answers false. False thus also covers a missing id and a family
// that is not handled.
bool CalcValue(const TPropertyList_Short& l, int32_t id, double& value, bool max) {
  const TPropertyObject_Short* p = l.SearchProperty(id);
  if (!p) return false;
  const ScalarView v = ViewOf(p);
  if (v.family != ValueFamily::Integer && v.family != ValueFamily::Real && v.family != ValueFamily::Date &&
      v.family != ValueFamily::Time)
    return false;
  if (max ? v.real > value : v.real < value) {
    value = v.real;
    return true;
  }
  return false;
}
}  // namespace

bool TPropertyList_Short::CalcMaxValue(int32_t id, double& value) const { return CalcValue(*this, id, value, true); }
bool TPropertyList_Short::CalcMinValue(int32_t id, double& value) const { return CalcValue(*this, id, value, false); }

double TPropertyList_Short::MaxItemDate() const {
  if (items_.empty()) return 0.0;
  // Starts with the first item's date rather than 0, so a list with only negative dates still
  // gives its true maximum.
  double m = items_.front()->LastUpdate();
  for (const auto& p : items_) m = std::max(m, p->LastUpdate());
  return m;
}

void TPropertyList_Short::SetNumberValueTest_BySourceProperty(bool v) {
  for (auto& p : items_) {
    if (auto* n = dynamic_cast<TPr_CustomNum_Short*>(p.get())) n->SetValueTest_BySourceProperty(v);
  }
}

// Adds to the destination without clearing it first. The copies point back to the items of this
// list, so these must stay alive as long as that reference is used.
void TPropertyList_Short::GetListWithChanges(TPropertyList_Short& destination, TSearchTyp st) const {
  for (const auto& p : items_) {
    if (!p->HasPropertyChanges(st)) continue;
    TPropertyObject_Short* c = destination.CopyItem(p.get());
    if (!c) continue;
    // The copy refers to the item it was copied from.
    c->SetSourceProperty(p.get());
    if (c->PropServerInfo() != siOverWriteNewerVersion) c->SetPropServerInfo(siNone);
  }
}

// Scans the items themselves and not the id index, which knows only the first of several items
// with one id; all of them are changed.
bool TPropertyList_Short::FindAndReplacePropertyID(int32_t old_id, int32_t new_id, bool set_status_changed) {
  bool any = false;
  for (auto& p : items_) {
    if (p->ID() == old_id) {
      p->SetID(new_id);
      if (set_status_changed) p->SetStatus_Changed(true);
      any = true;
    }
  }
  return any;
}

int32_t TPropertyList_Short::GetSaveSize() const {
  int64_t n = 10;
  for (const auto& p : items_) {
    // A value of fixed width without source values: the common part and the value.
    if (p->fixed_width_ != 0 && !p->source_values_) {
      // 24 for the common fields, the value, and 2 for the start tag and the kind byte. Two values
      // of width 4 give 10 + 2 * 30 = 70. The sum is kept in 64 bits and clamped only at the end.
      n += 24 + p->fixed_width_ + 2;
    } else {
      n += int64_t{p->GetSaveSize()} + 2;
    }
  }
  return platform::ClampSize(n);
}

void TPropertyList_Short::WriteToStream(platform::ByteWriter& w, int version) const {
  w.U8(kTagShortListStart);
  w.I32(Count());
  const bool fixed_records = detail::FixedScalarRecords();
  for (const auto& p : items_) {
    // A value of fixed width without source values is written as one record
    // of the same bytes: tag, kind, common fields, the flag of no source
    // values and the value.
    if (fixed_records && version >= 15 && !p->source_values_) {
      const uint8_t width = p->fixed_width_;
      if (width != 0) {
        // Written in place into the image (a record put together elsewhere
        // and copied over would wait on its own stores).
        constexpr size_t kValueAt = 2 + TCustomPropertyObject::kCommonFixedSize + 1;
        uint8_t* record = w.Append(kValueAt + width);
        record[0] = kTagShortStart;
        record[1] = p->PropertyKind();
        p->StoreCommonFixed(record + 2);
        record[kValueAt - 1] = 0;
        p->FixedValueBytes(record + kValueAt);
        continue;
      }
    }
    w.U8(kTagShortStart);
    w.U8(p->PropertyKind());
    p->WriteToStream(w, version);
  }
  w.U8(kTagShortListEnd);
}

// Starts at the count: the list's start tag must already have been read. Items are added to those
// present, but an error clears the whole list, including what it held before.
void TPropertyList_Short::ReadFromStream(platform::ByteReader& r, int version) {
  try {
    platform::ReadDepthGuard depth(r);
    const int32_t count = r.I32();
    // The count is used only to reserve space; the end tag decides where the list ends. The
    // reserve is capped by the bytes left, so with 400 bytes remaining at most 20 places are
    // added, whatever the count says.
    if (count > 0) items_.reserve(items_.size() + std::min<size_t>(static_cast<size_t>(count), r.Remaining() / 20));
    const bool fixed_records = version >= 15 && detail::FixedScalarRecords();
    for (;;) {
      const uint8_t tag = r.U8();
      if (tag == kTagShortListEnd) break;
      // A byte that is neither an item start nor the list end is passed over, and the search goes
      // on with the next byte.
      if (tag != kTagShortStart) continue;
      const uint8_t kind = r.U8();
      if (kind == pkTableFormel) {
        // A kind that is no longer kept: it is read into a temporary and dropped together with the
        // text behind it, only to bring the reader to the next tag.
        TPropertyObject_Short obsolete(nullptr, parent_, pkTableFormel);
        obsolete.ReadFromStream(r, version);
        ReadStringField(r, version);
        continue;
      }
      if (fixed_records) {
        // Null means the kind has no fixed-width form. The general way below then reads the same
        // item, so ReadFixedScalar must not have taken any bytes in that case.
        if (auto p = TPropertyObject_Short::ReadFixedScalar(static_cast<TPropertyKind>(kind), parent_, r)) {
          Adopt(p.get());
          items_.push_back(std::move(p));
          continue;
        }
      }
      if (kind > pkWideString || kind == pkMultiBit || kind == pkQUEXUser) {
        throw EUniListReadError(
            U16("Beim Laden des Memory-Streams ist in einer Propertylist_Short ein Fehler "
                "aufgetreten."));
      }
      // Kinds without a short class (22, 31) make the list fail.
      std::unique_ptr<TPropertyObject_Short> p;
      if (kind != pkError) {
        // The factories are called directly and not through CreateShortProperty, so an unknown
        // kind ends as a read error and not as a reported message.
        p = CreateScalarShort(static_cast<TPropertyKind>(kind), nullptr, parent_);
        if (!p) p = CreateStructuredShort(static_cast<TPropertyKind>(kind), nullptr, parent_);
      }
      if (!p)
        throw EUniListReadError(
            U16("Beim Laden des Memory-Streams ist in einer Propertylist_Short ein Fehler "
                "aufgetreten."));
      p->ReadFromStream(r, version);
      // Joined only after reading: ReadCommon calls for a rebuild of the index whenever the
      // property has an owning list, which would be wasted work for each item. One ReindexIds
      // after the loop serves them all.
      Adopt(p.get());
      items_.push_back(std::move(p));
    }
    ReindexIds();
  } catch (const EUniListError&) {
    Clear();
    throw;
  } catch (const std::exception&) {
    Clear();
    throw EUniListReadError(
        U16("Beim Laden des Memory-Streams ist in einer Propertylist_Short ein Fehler aufgetreten."));
  }
}

// ---- full property -----------------------------------------------------------------------------

TPropertyObject::TPropertyObject(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind)
    : TCustomPropertyObject(nullptr, parent, kind), name_(name) {
  // Set here because id_ is a member of the base class and cannot stand in this class's
  // initializer list.
  id_ = id;
}

int32_t TPropertyObject::GetSaveSize() const {
  return platform::ClampSize(int64_t{TCustomPropertyObject::GetSaveSize()} + 24 + static_cast<int64_t>(name_.size()) +
                             ValueSaveSize());
}

void TPropertyObject::WriteToStream(platform::ByteWriter& w, int version) const {
  WriteCommon(w, version);
  w.I16(prop_sort_order_);
  WriteStringField(w, name_, version);
  w.I32(extern_format_id_);
  w.I32(prop_security_);
  w.I32(source_condition_id_);
  w.I32(property_status_);
  w.U8(kTagPropCommonEnd);
  WriteValue(w, version);
}

// Reads the fields in the order WriteToStream puts them down, along with those that only older
// versions have. An id and name given to the constructor are overwritten.
void TPropertyObject::ReadFromStream(platform::ByteReader& r, int version) {
  ReadCommon(r, version);
  prop_sort_order_ = version >= 3 ? r.I16() : int16_t{0};
  name_ = ReadStringField(r, version);
  extern_format_id_ = r.I32();
  prop_security_ = r.I32();
  if (version >= 11) {
    source_condition_id_ = r.I32();
    property_status_ = r.I32();
  }
  // Versions 12 to 14 hold these source values as single fields: 5 bytes in version 12, 6 in 13
  // and 10 in 14. They become columns 1 to 4 of the row with key 1, in a table of five columns
  // whose column 0 is the key. If all are zero, no table is created.
  if (version >= 12 && version <= 14) {
    const int32_t c1 = r.I32();
    const int32_t c2 = r.U8();
    SetPropSourceValue(1, 1, 5, c1);
    SetPropSourceValue(1, 2, 5, c2);
    if (version >= 13) SetPropSourceValue(1, 3, 5, r.U8());
    if (version == 14) SetPropSourceValue(1, 4, 5, r.I32());
  }
  uint8_t tag = r.U8();
  // An optional obsolete block may stand before the tag that closes the common fields. Either way
  // that tag is consumed, so that ReadValue starts at the first byte of the value.
  if (tag == kTagObsolete) {
    SkipObsoleteBlock(r, version);
    tag = r.U8();
  }
  ReadValue(r, version);
}

std::u16string TPropertyObject::GetValueAsString() const {
  std::u16string s;
  DoGetValueAsString(s);
  return s;
}

// Copies the common fields and the settings of the property, but not its kind. The target must
// already have been created as the same kind, as CopyItem does.
bool TPropertyObject::Assign(const TPropertyObject& s) {
  AssignBase(s);
  name_ = s.name_;
  extern_format_id_ = s.extern_format_id_;
  prop_security_ = s.prop_security_;
  prop_sort_order_ = s.prop_sort_order_;
  source_condition_id_ = s.source_condition_id_;
  property_status_ = s.property_status_;
  return true;
}

std::unique_ptr<TPropertyObject> TPropertyObject::NewSameKind(TUniversalObject* parent) const {
  return CreateFullProperty(kind_, id_, name_, parent);
}

bool TPropertyObject::HasPropertyChanges(TSearchTyp st) const {
  if (st == stAll) return true;
  const bool any = st == stAllChanging || st == stObjectAllChanging;
  if ((any || st == stPropertyNew || st == stPropertyAllChanging) && Status_New()) return true;
  if ((any || st == stPropertyChanged || st == stPropertyAllChanging) && Status_Changed()) return true;
  if ((any || st == stPropertyToDelete || st == stPropertyAllChanging) && Status_Deleted()) return true;
  // Columns are searched only for stAllChanging and the property searches, not for
  // stObjectAllChanging. The range test relies on the order of TSearchTyp: the property searches
  // must lie together between stPropertyNew and stPropertyAllChanging.
  if ((st == stAllChanging || (st >= stPropertyNew && st <= stPropertyAllChanging)) && HasColumnChanges(st))
    return true;
  return false;
}

bool TPropertyObject::IsPropertyToView() const {
  return kind_ != pkStream && kind_ != pkError && kind_ != pkGraphicLink;
}

// Cardinal values are not answered here, although the short property's method of the same name
// accepts them. A caller must look at success, as 0.0 can also be a real value.
double TPropertyObject::GetValueAsDouble(bool& success) const {
  const ScalarView v = ViewOf(this);
  switch (v.family) {
    case ValueFamily::Integer:
    case ValueFamily::Real:
    case ValueFamily::Date:
    case ValueFamily::Time:
    case ValueFamily::DateTime: success = true; return v.real;
    default: success = false; return 0.0;
  }
}

double TPropertyObject::GetMinValueAsDouble(bool& success) const {
  auto* n = dynamic_cast<const TPr_CustomNum*>(this);
  // pkCardinal is refused even if the object is a TPr_CustomNum. n is used only when success is
  // true, so a failed cast is never followed.
  success = n && kind_ != pkCardinal;
  return success ? n->MinAsDouble() : 0.0;
}

double TPropertyObject::GetMaxValueAsDouble(bool& success) const {
  auto* n = dynamic_cast<const TPr_CustomNum*>(this);
  success = n && kind_ != pkCardinal;
  return success ? n->MaxAsDouble() : 0.0;
}

int32_t TPropertyObject::GetListIndex() const {
  if (!parent_ || !parent_->Props()) return -1;
  return parent_->Props()->IndexOfProperty(this);
}

// ---- full property list ------------------------------------------------------------------------

std::unique_ptr<TPropertyObject> CreateFullProperty(TPropertyKind kind, int32_t id, const std::u16string& name,
                                                    TUniversalObject* parent) {
  if (kind == pkWideString) {
    ReportUniError(U16("Die Programmseitige Unterstützung für Unicode ist nicht aktiviert!") + u"\r\n" +
                   U16Format(U16("Beim Erzeugen einer Eigenschaft vom Typ %s ist ein Fehler aufgetreten."),
                             {GetPropertyKindName(kind)}));
    return nullptr;
  }
  if (auto p = CreateScalarFull(kind, id, name, parent)) return p;
  return CreateStructuredFull(kind, id, name, parent);
}

TPropertyList::~TPropertyList() = default;

const TPropertyObject* TPropertyList::GetItem(int32_t index) const { return CheckedItem(*this, index); }
TPropertyObject* TPropertyList::GetItem(int32_t index) { return CheckedItem(*this, index); }

// Unlike the short list, this one keeps no id index: searches by id or name scan the items, and
// adding, moving or removing needs no rebuild.
TPropertyObject* TPropertyList::Add(std::unique_ptr<TPropertyObject> item) {
  if (!item) return nullptr;
  items_.push_back(std::move(item));
  return items_.back().get();
}

TPropertyObject* TPropertyList::NewItem(int32_t id, const std::u16string& name, TPropertyKind kind) {
  return Add(CreateFullProperty(kind, id, name, parent_));
}

TPropertyObject* TPropertyList::CopyItem(const TPropertyObject* item) {
  if (!item) return nullptr;
  auto copy = CreateFullProperty(item->PropertyKind(), item->ID(), item->Name(), parent_);
  if (!copy) return nullptr;
  copy->Assign(*item);
  return Add(std::move(copy));
}

std::unique_ptr<TPropertyObject> TPropertyList::Extract(int32_t index) { return owning_list::Extract(items_, index); }

// With do_free false the item leaves the list but is not destroyed. The released pointer is not
// answered, so the caller must already hold it and delete the item itself.
bool TPropertyList::Delete(int32_t index, bool do_free) {
  auto p = Extract(index);
  if (!p) return false;
  if (!do_free) (void)p.release();
  return true;
}

int32_t TPropertyList::Remove_ByProperty(TPropertyObject* item, bool do_free) {
  const int32_t i = IndexOfProperty(item);
  if (i < 0) return -1;
  return Delete(i, do_free) ? i : -1;
}

int32_t TPropertyList::Remove_ByName(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  if (i < 0) return -1;
  return Delete(i, true) ? i : -1;
}

int32_t TPropertyList::Remove_ByID(int32_t id) {
  const int32_t i = IndexOfID(id);
  if (i < 0) return -1;
  return Delete(i, true) ? i : -1;
}

void TPropertyList::Move(int32_t cur, int32_t to) { owning_list::Move(items_, cur, to); }

bool TPropertyList::Exchange(int32_t a, int32_t b) { return owning_list::Exchange(items_, a, b); }

int32_t TPropertyList::IndexOfProperty(const TPropertyObject* item) const { return owning_list::IndexOf(items_, item); }

TPropertyObject* TPropertyList::Writable(const TCustomPropertyObject* item) {
  if (!item) return nullptr;
  for (auto& p : items_) {
    if (p.get() == item) return p.get();
  }
  return nullptr;
}

int32_t TPropertyList::IndexOfID(int32_t id) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->ID() == id) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TPropertyList::IndexOfName(const std::u16string& name) const {
  const std::u16string up = AsciiUpper(name);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (AsciiUpper(items_[i]->Name()) == up) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TPropertyList::CountOfNames(const std::u16string& name) const {
  const std::u16string up = AsciiUpper(name);
  int32_t n = 0;
  for (const auto& p : items_) n += AsciiUpper(p->Name()) == up;
  return n;
}

const TPropertyObject* TPropertyList::SearchProperty(int32_t id) const {
  const int32_t i = IndexOfID(id);
  return i < 0 ? nullptr : At(i);
}
TPropertyObject* TPropertyList::SearchProperty(int32_t id) {
  const int32_t i = IndexOfID(id);
  return i < 0 ? nullptr : At(i);
}

namespace {
// The first property of that name (compared without case), as const as the list.
template <typename List>
auto PropertyNamed(List& list, const std::u16string& name) -> decltype(list.At(0)) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (platform::EqualsNoCase(list.At(i)->Name(), name)) return list.At(i);
  }
  return nullptr;
}
}  // namespace

const TPropertyObject* TPropertyList::SearchPropertyByName(const std::u16string& name) const {
  return PropertyNamed(*this, name);
}
TPropertyObject* TPropertyList::SearchPropertyByName(const std::u16string& name) { return PropertyNamed(*this, name); }

bool TPropertyList::ReserveCapacity(int32_t n) {
  if (n <= 0) return false;
  items_.reserve(items_.size() + static_cast<size_t>(n));
  return true;
}

// Free ids are searched downwards among the negative numbers, beginning at start_id if it is below
// -1 and otherwise at -1. With -1 and -2 taken, a start of 0 gives -3. The search stops at
// INT32_MIN and answers it without a further step.
int32_t TPropertyList::FindNextFreeID(int32_t start_id) const {
  int32_t id = start_id < -1 ? start_id : -1;
  while (IndexOfID(id) >= 0 && id > INT32_MIN) --id;
  return id;
}

// Appends 1, 2, 3 and so on to the name until no property has it: with "Farbe" and "Farbe1"
// present, "Farbe" gives "Farbe2". A name still free comes back unchanged, and an empty one stays
// empty. The loop ends because the list holds only finitely many names.
std::u16string TPropertyList::FindName_AlsEindeutig(const std::u16string& cur_name) const {
  if (cur_name.empty()) return {};
  if (IndexOfName(cur_name) < 0) return cur_name;
  for (int64_t i = 1;; ++i) {
    std::u16string candidate = cur_name + U16Int(i);
    if (IndexOfName(candidate) < 0) return candidate;
  }
}

void TPropertyList::Assign(const TPropertyList& source) {
  // The source must be another list, as it is read only after this one has been cleared.
  Clear();
  items_.reserve(static_cast<size_t>(source.Count()));
  for (const auto& p : source.items_) CopyItem(p.get());
}

void TPropertyList::ResetStatus() {
  for (auto& p : items_) p->ResetStatus(false, false);
}

bool TPropertyList::HasListChanges(TSearchTyp st) const {
  for (const auto& p : items_) {
    if (p->HasPropertyChanges(st)) return true;
  }
  return false;
}

bool TPropertyList::HasListServerInfo(TServerInfos infos) const {
  for (const auto& p : items_) {
    if (p->HasPropertyServerInfo(infos)) return true;
  }
  return false;
}

void TPropertyList::SetAllProps_Status_Changed() {
  for (auto& p : items_) p->SetStatus_Changed(true);
}

int32_t TPropertyList::CountOfPropViewObjects() const {
  int32_t n = 0;
  for (const auto& p : items_) n += p->IsPropertyToView();
  return n;
}

int16_t TPropertyList::MaxPropSortOrder() const {
  // Starts at 0, so an empty list or one with only negative sort orders answers 0.
  int16_t m = 0;
  for (const auto& p : items_) m = std::max(m, p->PropSortOrder());
  return m;
}

double TPropertyList::MaxItemDate() const {
  if (items_.empty()) return 0.0;
  double m = items_.front()->LastUpdate();
  for (const auto& p : items_) m = std::max(m, p->LastUpdate());
  return m;
}

void TPropertyList::CustomSort(const std::function<bool(TPropertyObject*, TPropertyObject*)>& must_follow) {
  ShellSort(
      Count(),
      [&](int64_t a, int64_t b) {
        return must_follow(items_[static_cast<size_t>(a)].get(), items_[static_cast<size_t>(b)].get());
      },
      [&](int64_t a, int64_t b) { std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]); });
}

void TPropertyList::SortOrderSort() {
  // The item with the larger sort order goes behind. Items with the same number may change places,
  // since a shell sort does not keep the order of equals.
  CustomSort([](TPropertyObject* a, TPropertyObject* b) { return b->PropSortOrder() < a->PropSortOrder(); });
}

void TPropertyList::AlphaSort_ByPropertyNames(bool a_to_z) {
  if (a_to_z) {
    CustomSort([](TPropertyObject* a, TPropertyObject* b) { return CompareTextCase(a->Name(), b->Name()) > 0; });
  } else {
    CustomSort([](TPropertyObject* a, TPropertyObject* b) { return !(CompareTextCase(a->Name(), b->Name()) > 0); });
  }
}

std::u16string TPropertyList::GetStringValueByPropertyName(const std::u16string& name) const {
  const int32_t i = IndexOfName(name);
  if (i < 0) return {};
  const ScalarView v = ViewOf(At(i));
  return v.family == ValueFamily::Text ? v.text : std::u16string();
}

int32_t TPropertyList::GetIntegerValueByPropertyName(const std::u16string& name) const {
  const int32_t i = IndexOfName(name);
  if (i < 0) return 0;
  const ScalarView v = ViewOf(At(i));
  return v.family == ValueFamily::Integer ? static_cast<int32_t>(v.integer) : 0;
}

// Only the Real family is answered: a property holding the integer 5 gives 0.0 here, just as
// GetIntegerValueByPropertyName gives 0 for a real value. A missing name gives the same result as
// a wrong family.
double TPropertyList::GetDoubleValueByPropertyName(const std::u16string& name) const {
  const int32_t i = IndexOfName(name);
  if (i < 0) return 0.0;
  const ScalarView v = ViewOf(At(i));
  return v.family == ValueFamily::Real ? v.real : 0.0;
}

int32_t TPropertyList::GetSaveSize() const {
  int64_t n = 10;
  for (const auto& p : items_) n += int64_t{p->GetSaveSize()} + 2;
  return platform::ClampSize(n);
}

void TPropertyList::WriteToStream(platform::ByteWriter& w, int version) const {
  w.U8(kTagPropListStart);
  w.I32(Count());
  for (const auto& p : items_) {
    w.U8(kTagPropStart);
    w.U8(p->PropertyKind());
    p->WriteToStream(w, version);
  }
  w.U8(kTagPropListEnd);
}

// Like the short list's reader, it begins behind the start tag, takes the count only as a hint for
// reserving, and clears the whole list on an error.
void TPropertyList::ReadFromStream(platform::ByteReader& r, int version) {
  const std::u16string failure =
      U16("Beim Laden des Memory-Streams ist in einer Propertyliste ein Fehler aufgetreten.");
  try {
    platform::ReadDepthGuard depth(r);
    const int32_t count = r.I32();
    if (count > 0) items_.reserve(items_.size() + std::min<size_t>(static_cast<size_t>(count), r.Remaining() / 30));
    for (;;) {
      const uint8_t tag = r.U8();
      if (tag == kTagPropListEnd) break;
      if (tag != kTagPropStart) continue;
      const uint8_t kind = r.U8();
      if (kind == pkTableFormel) {
        // The dropped kind has more behind it here than in a short list: two numbers, a text and a
        // byte. They must be read in this order so that the loop finds the next tag.
        TPropertyObject obsolete(0, u"", parent_, pkTableFormel);
        obsolete.ReadFromStream(r, version);
        r.I32();
        r.I32();
        ReadStringField(r, version);
        r.U8();
        continue;
      }
      if (kind == pkQUEXUser || kind == pkMultiBit || kind >= pkWideString) throw EUniListReadError(failure);
      // Id 0 and the empty name are placeholders until ReadFromStream fills in the stored ones.
      std::unique_ptr<TPropertyObject> p = CreateScalarFull(static_cast<TPropertyKind>(kind), 0, u"", parent_);
      if (!p) p = CreateStructuredFull(static_cast<TPropertyKind>(kind), 0, u"", parent_);
      if (!p) throw EUniListReadError(failure);
      p->ReadFromStream(r, version);
      items_.push_back(std::move(p));
    }
  } catch (const EUniListError&) {
    Clear();
    throw;
  } catch (const std::exception&) {
    Clear();
    throw EUniListReadError(failure);
  }
}

}  // namespace velta::store
