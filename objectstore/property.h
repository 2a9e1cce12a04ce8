// Properties of the store: the common base, short properties (id, kind,
// value) with their list, and full (named) properties with theirs.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objectstore/block_pool.h"
#include "objectstore/const_link.h"
#include "objectstore/numberlist.h"
#include "objectstore/settings.h"
#include "platform/byte_io.h"

namespace velta::store {

class TUniversalObject;
class TUniversalList;
class TPropertyObject;
class TPropertyList;
class TPropertyList_Short;
class TPr_GraphicLink_Short;
class TPr_GraphicLink;
class TPr_Error;
class TPr_Choose;
class TPr_Table;

enum TPropertyKind : uint8_t {
  pkText = 0,
  pkChar5,
  pkChar10,
  pkChar20,
  pkChar35,
  pkChar50,
  pkChar75,
  pkChar100,
  pkDate,
  pkTime,
  pkByte,
  pkSmallInt,
  pkLongInt,
  pkSingle,
  pkDouble,
  pkMoney,
  pkBoolean,
  pkLink,
  pkImage,
  pkTable,
  pkChoose,
  pkStream,
  pkError,
  pkGraphicLink,
  pkQUEXUser,
  pkMultiBit,
  pkTableFormel,
  pkDateTime,
  pkCondition,
  pkCardinal,
  pkMultilist,
  pkWideString
};

enum TServerInfo : uint8_t {
  siNone,
  siOverWriteNewerVersion,
  siPrivateNew,
  siPrivateDeleted,
  siDeletedSuccess,
  siPrivateChanged,
  siNameAlreadyExists,
  siFalseSaveOrder,
  siNewerObjectExists,
  siObjectNotExists,
  siAccessDenied,
  siError,
  siWarning,
  siInfo,
  siLocalReplace,
  siInvalidPassword,
  siIDError,
  siValueNotExist,
  siInhaltError,
  siInvalidIdentity,
  siListLockError,
  siLocalAlreadyExisting
};
using TServerInfos = uint32_t;  // bit k = value k
inline constexpr TServerInfos ServerInfoBit(TServerInfo s) { return TServerInfos{1} << s; }

enum TSearchTyp : uint8_t {
  stAllChanging,
  stObjectNew,
  stObjectTypNew,
  stObjectChanged,
  stObjectToDelete,
  stObjectAllChanging,
  stPropertyNew,
  stPropertyChanged,
  stPropertyToDelete,
  stPropertyAllChanging,
  stProperty_ShortNew,
  stProperty_ShortChanged,
  stProperty_ShortToDelete,
  stProperty_ShortAllChanging,
  stSecurityNew,
  stSecurityChanged,
  stSecurityToDelete,
  stSecurityAllChanging,
  stRefNew,
  stRefChanged,
  stRefToDelete,
  stRefAllChanging,
  stToDoNew,
  stToDoChanged,
  stToDoToDelete,
  stToDoAllChanging,
  stTimeNew,
  stTimeChanged,
  stTimeToDelete,
  stTimeAllChanging,
  stTableRowNew,
  stTableRowChanged,
  stTableRowToDelete,
  stAll
};

// Frame tags of the image.
inline constexpr uint8_t kTagListStart = 1;
inline constexpr uint8_t kTagListEnd = 2;
inline constexpr uint8_t kTagObjectStart = 3;
inline constexpr uint8_t kTagObjectEnd = 4;
inline constexpr uint8_t kTagPropListStart = 5;
inline constexpr uint8_t kTagPropListEnd = 6;
inline constexpr uint8_t kTagPropStart = 7;
inline constexpr uint8_t kTagPropCommonEnd = 8;
inline constexpr uint8_t kTagShortListStart = 9;
inline constexpr uint8_t kTagShortListEnd = 10;
inline constexpr uint8_t kTagShortStart = 11;
inline constexpr uint8_t kTagTerminList = 12;
inline constexpr uint8_t kTagToDoList = 15;
inline constexpr uint8_t kTagRefList = 18;
inline constexpr uint8_t kTagObsolete = 20;

inline constexpr int16_t kUniListVersion = 17;

namespace detail {
// Whether the short-property lists read, write and copy values of a fixed
// width as single records (the default) or through the general per-property
// frame and Assign; per thread, for the tests that compare the two.
bool& FixedScalarRecords();
}  // namespace detail

// String, blob and obsolete-block fields of the image.
void WriteStringField(platform::ByteWriter& w, const std::u16string& text, int version);
std::u16string ReadStringField(platform::ByteReader& r, int version);
void SkipObsoleteBlock(platform::ByteReader& r, int version);

// ---- base ------------------------------------------------------------------------

class TCustomPropertyObject {
 public:
  TCustomPropertyObject(const TCustomPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
      : parent_(parent), source_(source), kind_(kind), status_(0x09) {}
  virtual ~TCustomPropertyObject() = default;
  TCustomPropertyObject(const TCustomPropertyObject&) = delete;
  // Property objects come from the store's small-block cache.
  static void* operator new(std::size_t n) { return detail::PoolAllocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { detail::PoolFree(p, n); }
  TCustomPropertyObject& operator=(const TCustomPropertyObject&) = delete;

  // Bytes of the fixed part of the common fields in the image.
  static constexpr size_t kCommonFixedSize = 20;

  // Virtual slots.
  virtual int32_t GetSaveSize() const;
  virtual void WriteToStream(platform::ByteWriter& w, int version) const = 0;
  virtual void ReadFromStream(platform::ByteReader& r, int version) = 0;
  // 0 equal; -2 not comparable.
  virtual int CompareValue(const TCustomPropertyObject* other) const;
  virtual bool AssignValue(const TCustomPropertyObject* source);
  virtual std::u16string GetValueAsString() const = 0;
  virtual bool IsShort() const = 0;

  // A const property gives out only const objects and properties.
  const TUniversalObject* ParentObject() const { return parent_; }
  TUniversalObject* ParentObject() { return parent_; }
  void SetParentObject(TUniversalObject* p) { parent_ = p; }
  // The definition (a full property); a copy made by GetListWithChanges
  // refers to the property it was copied from instead. Never owned, and
  // reached const from every property, so that no copy leads back to its
  // original writable: who holds the list of the source writable finds it
  // writable there (TPropertyList_Short::Writable, TPropertyList::Writable).
  const TCustomPropertyObject* SourceProperty() const { return source_; }
  void SetSourceProperty(const TCustomPropertyObject* s) { source_ = s; }

  int32_t ID() const { return id_; }
  void SetID(int32_t id) {
    id_ = id;
    SetStatus_Changed(true);
    if (owner_list_) NotifyIdChanged();
  }
  TPropertyKind PropertyKind() const { return kind_; }

  bool Status_Changed() const { return (status_ & 1) != 0; }
  void SetStatus_Changed(bool v) { SetStatusBit(0, v); }
  bool Status_Deleted() const { return (status_ & 2) != 0; }
  void SetStatus_Deleted(bool v) {
    SetStatusBit(1, v);
    if (v) SetStatus_Changed(true);
  }
  bool Empty() const { return (status_ & 4) != 0; }
  void SetEmpty(bool v) {
    SetStatusBit(2, v);
    SetStatus_Changed(true);
  }
  bool Status_New() const { return (status_ & 8) != 0; }
  void SetStatus_New(bool v) { SetStatusBit(3, v); }
  uint8_t StatusDef() const { return status_; }
  void SetStatusDef(uint8_t v) { status_ = v; }

  TServerInfo PropServerInfo() const { return server_info_; }
  void SetPropServerInfo(TServerInfo s) { server_info_ = s; }
  double LastUpdate() const { return last_update_; }
  void SetLastUpdate(double v) { last_update_ = v; }
  int16_t UpdateNr() const { return update_nr_; }
  void SetUpdateNr(int16_t v) { update_nr_ = v; }
  int32_t PropStatus() const { return prop_status_; }
  void SetPropStatus(int32_t v) { prop_status_ = v; }
  bool GetPropStatusBit(int bit) const { return IsBitSet_Integer(prop_status_, bit); }

  // Lets the owner rewrite the display text (kept out of line: few properties have one).
  using TGetValueAsStringEvent = std::function<void(const TCustomPropertyObject*, std::u16string&)>;
  void SetOnGetValueAsString(TGetValueAsStringEvent ev) {
    on_get_value_as_string_ = ev ? std::make_unique<TGetValueAsStringEvent>(std::move(ev)) : nullptr;
  }

  void ResetStatus(bool reset_without_table_values = false, bool reset_multilist_values = false);
  bool HasPropertyServerInfo(TServerInfos infos) const;

  // Source values: one row per data definition (column 0), values in the other columns.
  const TIntegerList2D* PropSourceValues() const { return source_values_.get(); }
  void DeletePropSourceValues(int32_t data_def);
  int32_t GetPropSourceValue(int32_t data_def, int32_t column) const;
  void SetPropSourceValue(int32_t data_def, int32_t column, int32_t column_count, int32_t value);

  void AssignBase(const TCustomPropertyObject& source);
  void DoGetValueAsString(std::u16string& value) const {
    if (on_get_value_as_string_) (*on_get_value_as_string_)(this, value);
  }

 protected:
  // Common fields of both frames (after the kind byte): id to the source values.
  void WriteCommon(platform::ByteWriter& w, int version) const;
  void ReadCommon(platform::ByteReader& r, int version);
  // The fixed part of the common fields (images of version 11 on): id,
  // status, server info, last update, update number and property status.
  void StoreCommonFixed(uint8_t* fixed) const {
    std::memcpy(fixed, &id_, 4);
    fixed[4] = status_;
    fixed[5] = server_info_;
    std::memcpy(fixed + 6, &last_update_, 8);
    std::memcpy(fixed + 14, &update_nr_, 2);
    std::memcpy(fixed + 16, &prop_status_, 4);
  }
  void LoadCommonFixed(const uint8_t* fixed) {
    std::memcpy(&id_, fixed, 4);
    status_ = fixed[4];
    server_info_ = fixed[5] <= siLocalAlreadyExisting ? static_cast<TServerInfo>(fixed[5]) : siNone;
    std::memcpy(&last_update_, fixed + 6, 8);
    std::memcpy(&update_nr_, fixed + 14, 2);
    std::memcpy(&prop_status_, fixed + 16, 4);
  }
  // The fields that AssignBase copies, for a property without source values.
  void CopyCommonFields(const TCustomPropertyObject& s) {
    id_ = s.id_;
    server_info_ = s.server_info_;
    update_nr_ = s.update_nr_;
    last_update_ = s.last_update_;
    prop_status_ = s.prop_status_;
    status_ = s.status_;
  }
  void ReadCommonOld(platform::ByteReader& r, int version);
  virtual void ResetOwnValues(bool /*reset_multilist*/) {}
  virtual bool HasInnerServerInfo(TServerInfos) const { return false; }
  // Tells the short property list holding this item that its id changed.
  void NotifyIdChanged();
  void SetStatusBit(unsigned bit, bool on) {
    status_ = static_cast<uint8_t>(on ? status_ | (1u << bit) : status_ & ~(1u << bit));
  }

  ConstLink<TUniversalObject> parent_;
  const TCustomPropertyObject* source_ = nullptr;
  int32_t id_ = 0;
  TPropertyKind kind_;
  TServerInfo server_info_ = siNone;
  uint8_t status_ = 0;
  // Width of a value of fixed width in the image (1 to 8 bytes), 0 for every
  // other kind; set by the classes of those kinds.
  uint8_t fixed_width_ = 0;
  double last_update_ = 36526.0;
  int16_t update_nr_ = 0;
  int32_t prop_status_ = 0;
  std::unique_ptr<TIntegerList2D> source_values_;
  std::unique_ptr<TGetValueAsStringEvent> on_get_value_as_string_;

 private:
  friend class TPropertyList_Short;
  // The short property list that holds this item (its id index follows the
  // item's id); nil for full properties and for items outside a list.
  ConstLink<TPropertyList_Short> owner_list_;
};

// ---- short properties ----------------------------------------------------------

class TPropertyList_Short;

class TPropertyObject_Short : public TCustomPropertyObject {
 public:
  TPropertyObject_Short(const TPropertyObject* source, TUniversalObject* parent, TPropertyKind kind)
      : TCustomPropertyObject(source ? AsBase(source) : nullptr, parent, kind) {
    if (source) id_ = source_->ID();
  }

  bool IsShort() const final { return true; }
  int32_t GetSaveSize() const override;
  void WriteToStream(platform::ByteWriter& w, int version) const final;
  void ReadFromStream(platform::ByteReader& r, int version) final;
  std::u16string GetValueAsString() const override;

  virtual void SetStandardValue() {}
  // Copies the base fields and the value; the source must be of this class.
  virtual bool Assign(const TPropertyObject_Short& source) {
    AssignBase(source);
    return true;
  }
  // A new object of the same class and kind, source property and parent as given.
  virtual std::unique_ptr<TPropertyObject_Short> NewSameKind(const TPropertyObject* source,
                                                             TUniversalObject* parent) const;

  bool HasPropertyChanges(TSearchTyp st) const;
  double GetValueAsDouble(bool& success) const;
  int32_t GetListIndex() const;
  void SetPropSourceID(int32_t data_def, int32_t value) { SetPropSourceValue(data_def, 1, 2, value); }
  // Appends a copy to the destination; its parent object is this one's with
  // set_parent_object, else none. Only a property held writable gives its
  // copy its parent object; one held const makes copies without.
  TPropertyObject_Short* DuplicateProperty(TPropertyList_Short& destination, bool set_parent_object);
  TPropertyObject_Short* DuplicateProperty(TPropertyList_Short& destination) const;
  // A free copy, owned by the caller; the same rule.
  std::unique_ptr<TPropertyObject_Short> DuplicateProperty(bool set_parent_object);
  std::unique_ptr<TPropertyObject_Short> DuplicateProperty() const;
  virtual void SetSourcePropertyNil() { source_ = nullptr; }
  // Removes the property from its parent object's short property list and
  // frees it; False (nothing done) when it is not in that list.
  bool Delete();

  // A copy under `parent` of a property of fixed width without definition
  // and source values, made in one step: its class, kind, value and the fields
  // Assign copies. Nil for every other property (the caller copies it by
  // class and Assign).
  virtual std::unique_ptr<TPropertyObject_Short> CopyFixed(TUniversalObject* /*parent*/) const { return nullptr; }
  // A value of fixed width (the integer, real, money and Boolean kinds):
  // writes its bytes as the image stores them and answers their count; -1
  // for every other kind.
  virtual int32_t FixedValueBytes(uint8_t* /*out*/) const { return -1; }
  // Reads one property of such a kind from an image of version 15 or later in
  // one step, when it carries no source values; nil, with nothing read, for
  // every other property (the general reader takes it).
  static std::unique_ptr<TPropertyObject_Short> ReadFixedScalar(TPropertyKind kind, TUniversalObject* parent,
                                                                platform::ByteReader& r);

 protected:
  virtual void WriteValue(platform::ByteWriter&, int /*version*/) const {}
  virtual void ReadValue(platform::ByteReader&, int /*version*/) {}
  virtual int32_t ValueSaveSize() const { return 0; }
  virtual bool HasRowChanges(TSearchTyp) const { return false; }

 private:
  // The definition as the base class (TPropertyObject is declared below).
  static const TCustomPropertyObject* AsBase(const TPropertyObject* source);
};

// Short property list: owns its items, keeps insertion order, ids need not be unique.
class TPropertyList_Short {
 public:
  explicit TPropertyList_Short(TUniversalObject* parent = nullptr) : parent_(parent) {}
  virtual ~TPropertyList_Short();
  TPropertyList_Short(const TPropertyList_Short&) = delete;
  TPropertyList_Short& operator=(const TPropertyList_Short&) = delete;
  // Made and freed for every list image: from the store's small-block cache.
  static void* operator new(std::size_t n) { return detail::PoolAllocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { detail::PoolFree(p, n); }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // A const list gives out only const items, objects and lists.
  const TUniversalObject* ParentObject() const { return parent_; }
  TUniversalObject* ParentObject() { return parent_; }
  void SetParentObject(TUniversalObject* p) { parent_ = p; }
  // The definitions of the values; never owned, reached const from every
  // list (as SourceProperty of the items).
  const TPropertyList* SourcePropertyList() const { return source_list_; }
  void SetSourcePropertyList(const TPropertyList* l) { source_list_ = l; }

  // Index-checked access; nil when the check fails in message mode.
  const TPropertyObject_Short* GetItem(int32_t index) const;
  TPropertyObject_Short* GetItem(int32_t index);
  // Unchecked access for loops over 0..Count-1.
  const TPropertyObject_Short* At(int32_t index) const { return items_[static_cast<size_t>(index)].get(); }
  TPropertyObject_Short* At(int32_t index) { return items_[static_cast<size_t>(index)].get(); }

  TPropertyObject_Short* Add(std::unique_ptr<TPropertyObject_Short> item);
  bool Insert(std::unique_ptr<TPropertyObject_Short> item, int32_t index);
  // A new item of the kind's short class; nil for kinds without one (reported for 22 and 31).
  TPropertyObject_Short* NewItem(const TPropertyObject* source, TPropertyKind kind);
  TPropertyObject_Short* CopyItem(const TPropertyObject_Short* item);
  void Clear() {
    items_.clear();
    index_.clear();
  }
  // Removes without freeing: the caller receives ownership.
  std::unique_ptr<TPropertyObject_Short> Extract(int32_t index);
  bool Delete(int32_t index, bool do_free = true);
  int32_t Remove_ByProperty(TPropertyObject_Short* item, bool do_free = true);
  int32_t Remove_ByID(int32_t id);
  void Move(int32_t cur, int32_t to);
  bool Exchange(int32_t a, int32_t b);
  int32_t IndexOfProperty(const TPropertyObject_Short* item) const;
  int32_t IndexOfID(int32_t id) const;
  const TPropertyObject_Short* SearchProperty(int32_t id) const;
  TPropertyObject_Short* SearchProperty(int32_t id);
  // The item itself, as writable as this list: nil when it is not an item of
  // this list (found by identity; it is never read). What a const route
  // names (the SourceProperty of a copy) becomes writable only here, through
  // a list held writable.
  TPropertyObject_Short* Writable(const TCustomPropertyObject* item);
  bool ReserveCapacity(int32_t n);
  void ResetCapacity() { items_.shrink_to_fit(); }

  // Deep copy of the source's items (statuses reset when asked).
  virtual void Assign(const TPropertyList_Short& source, bool do_reset_status);
  virtual void ResetStatus();
  virtual bool HasListChanges(TSearchTyp st) const;
  virtual bool HasListServerInfo(TServerInfos infos) const;

  // Item callback: True when item1 must stand after item2.
  void CustomSort(const std::function<bool(TPropertyObject_Short*, TPropertyObject_Short*, int)>& must_follow,
                  int param);
  bool CompareListValues(const TPropertyList_Short* source) const;
  int32_t CountOfExistingValues(const TPropertyObject_Short* searched) const;
  bool CalcMaxValue(int32_t prop_id, double& value) const;
  bool CalcMinValue(int32_t prop_id, double& value) const;
  double MaxItemDate() const;
  void SetNumberValueTest_BySourceProperty(bool v);
  void GetListWithChanges(TPropertyList_Short& destination, TSearchTyp st) const;
  bool FindAndReplacePropertyID(int32_t old_id, int32_t new_id, bool set_status_changed);
  // Empties the list and answers its items to the caller.
  std::vector<std::unique_ptr<TPropertyObject_Short>> ClearListOnly();

  // Search-and-replace family: True when at least one value changed.
  bool FindAndReplace_ChooseRowIDValues(int32_t choose_id, int32_t table_id, int32_t old_row_id, int32_t new_row_id,
                                        bool set_status_changed, TUniversalList* typ_list,
                                        bool edit_only_not_server_saved);
  bool FindAndReplace_GraphicLinkPropertyPageID(int32_t old_page_id, int32_t new_page_id, bool set_status_changed);
  bool FindAndReplace_LinkDocumentID(uint8_t link_typ, int32_t old_doc_id, int32_t new_doc_id, int32_t old_doc_id2,
                                     int32_t new_doc_id2, bool set_status_changed, bool edit_only_not_server_saved);
  bool FindAndReplace_LinkName(uint8_t link_typ, int32_t doc_id, int32_t doc_id2, const std::u16string& caption,
                               bool replace_only_not_server_saved, bool set_status_changed);
  bool FindAndReplace_GraphicLink_ID(uint8_t graphic_typ, int32_t old_id, int32_t new_id, bool set_status_changed,
                                     bool edit_only_not_server_saved);
  bool FindAndReplace_ConstructionIDs(int32_t zeichnungs_id, int32_t old_id, int32_t new_id, bool set_status_changed,
                                      bool edit_only_not_server_saved);

  // Links each value to its definition among the type's full properties.
  void ReferenzUpdate(const TPropertyList* objekt_typ_property_list);
  // Whether the value of a definition is shown, given the condition
  // definitions; a cycle of conditions ends the test (the value is shown).
  bool IsShortPropertyToView_ByCondition(int32_t prop_id, const TPropertyList* source_property_list) const;

  int32_t CADConstructionCount(uint8_t graphic_typ) const;
  const TPr_GraphicLink_Short* SearchConstruction(int32_t construction_id, int32_t zeichnungs_id) const;
  TPr_GraphicLink_Short* SearchConstruction(int32_t construction_id, int32_t zeichnungs_id);
  const TPr_GraphicLink_Short* SearchConstructionByList(const TIntegerList& ids, int32_t zeichnungs_id) const;
  TPr_GraphicLink_Short* SearchConstructionByList(const TIntegerList& ids, int32_t zeichnungs_id);
  const TPr_GraphicLink_Short* GetFirstGraphicLink(int32_t zeichnungs_id) const;
  TPr_GraphicLink_Short* GetFirstGraphicLink(int32_t zeichnungs_id);
  // The graphic links ordered by ascending priority (equal ones in list
  // order); the destination only refers to the items. -1 without destination.
  int32_t GetSortedCADConstructionList(std::vector<const TPr_GraphicLink_Short*>* destination) const;
  int32_t GetSortedCADConstructionList(std::vector<TPr_GraphicLink_Short*>* destination);

  virtual int32_t GetSaveSize() const;
  virtual void WriteToStream(platform::ByteWriter& w, int version) const;
  // Reads a frame after its start tag; a failure empties the list and raises.
  virtual void ReadFromStream(platform::ByteReader& r, int version);

  // Lists from this many items on find an id through a hash index instead of
  // comparing every item (the lists of a parameter list hold 40 to 300).
  static constexpr int32_t kIdIndexFrom = 16;
  bool HasIdIndex() const { return !index_.empty(); }

 protected:
  ConstLink<TUniversalObject> parent_;
  const TPropertyList* source_list_ = nullptr;
  std::vector<ConstOwner<TPropertyObject_Short>> items_;

 private:
  friend class TCustomPropertyObject;
  // Id index: open addressing over a power-of-two table; for every id the
  // position of its first item. Kept exact on every change of the list and of
  // an item's id (the items tell their list), so a lookup only reads it.
  struct IdSlot {
    int32_t id;
    int32_t pos;  // -1: free slot
  };
  std::vector<IdSlot> index_;
  int32_t index_used_ = 0;
  uint32_t index_shift_ = 32;

  void Adopt(TPropertyObject_Short* item) { item->owner_list_ = this; }
  // After any change other than an append: rebuilt, or dropped for a short list.
  void ReindexIds();
  // The same with a table for at least `room` items.
  void ReindexIds(size_t room);
  // After an append at the end.
  void IndexAppended();
  // True when the id was new in the index (then pos is stored).
  bool IndexInsert(int32_t id, int32_t pos);
  int32_t IndexFind(int32_t id) const;
};

// Factory of the short classes: nil for kinds without a short class; kinds 22
// and 31 are reported in the store's error mode.
std::unique_ptr<TPropertyObject_Short> CreateShortProperty(TPropertyKind kind, const TPropertyObject* source,
                                                           TUniversalObject* parent);

// ---- full (named) properties -------------------------------------------------------

class TPropertyObject : public TCustomPropertyObject {
 public:
  TPropertyObject(int32_t id, const std::u16string& name, TUniversalObject* parent, TPropertyKind kind);

  bool IsShort() const final { return false; }
  int32_t GetSaveSize() const override;
  void WriteToStream(platform::ByteWriter& w, int version) const final;
  void ReadFromStream(platform::ByteReader& r, int version) final;
  std::u16string GetValueAsString() const override;
  virtual bool Assign(const TPropertyObject& source);
  virtual std::unique_ptr<TPropertyObject> NewSameKind(TUniversalObject* parent) const;

  const std::u16string& Name() const { return name_; }
  void SetName(const std::u16string& n) {
    name_ = n;
    SetStatus_Changed(true);
  }
  int32_t ExternFormatID() const { return extern_format_id_; }
  void SetExternFormatID(int32_t v) {
    extern_format_id_ = v;
    SetStatus_Changed(true);
  }
  int32_t PropSecurityValue() const { return prop_security_; }
  void SetPropSecurityValue(int32_t v) {
    prop_security_ = v;
    SetStatus_Changed(true);
  }
  int16_t PropSortOrder() const { return prop_sort_order_; }
  void SetPropSortOrder(int16_t v) {
    if (v != prop_sort_order_) SetStatus_Changed(true);
    prop_sort_order_ = v;
  }
  int32_t SourceConditionPropID() const { return source_condition_id_; }
  void SetSourceConditionPropID(int32_t v) {
    source_condition_id_ = v;
    SetStatus_Changed(true);
  }
  int32_t PropertyStatus_AsInteger() const { return property_status_; }
  void SetPropertyStatus_AsInteger(int32_t v) { property_status_ = v; }

  bool HasPropertyChanges(TSearchTyp st) const;
  bool IsPropertyToView() const;
  double GetValueAsDouble(bool& success) const;
  double GetMinValueAsDouble(bool& success) const;
  double GetMaxValueAsDouble(bool& success) const;
  int32_t GetListIndex() const;
  int32_t GetPropSourceID(int32_t dd) const { return GetPropSourceValue(dd, 1); }
  int32_t GetPropSourceID2(int32_t dd) const { return GetPropSourceValue(dd, 2); }
  void SetPropSourceID(int32_t dd, int32_t v) { SetPropSourceValue(dd, 1, 5, v); }
  void SetPropSourceID2(int32_t dd, int32_t v) { SetPropSourceValue(dd, 2, 5, v); }
  void SetPropSourceValue3(int32_t dd, int32_t v) { SetPropSourceValue(dd, 3, 5, v); }
  void SetPropSourceValue4(int32_t dd, int32_t v) { SetPropSourceValue(dd, 4, 5, v); }
  bool HasProperty_NegativeUnitID() const;
  // As the short property's: only a property held writable gives its copy
  // its parent object.
  TPropertyObject* DuplicateProperty(TPropertyList& destination, bool set_parent_object);
  TPropertyObject* DuplicateProperty(TPropertyList& destination) const;
  std::unique_ptr<TPropertyObject> DuplicateProperty(bool set_parent_object);
  std::unique_ptr<TPropertyObject> DuplicateProperty() const;
  virtual void SetSourcePropertyNil() { source_ = nullptr; }
  bool Delete();

 protected:
  virtual void WriteValue(platform::ByteWriter&, int) const {}
  virtual void ReadValue(platform::ByteReader&, int) {}
  virtual int32_t ValueSaveSize() const { return 0; }
  virtual bool HasColumnChanges(TSearchTyp) const { return false; }

  std::u16string name_;
  int32_t extern_format_id_ = 0;
  int32_t prop_security_ = 0;
  int16_t prop_sort_order_ = 0;
  int32_t source_condition_id_ = 0;
  int32_t property_status_ = 0;
};

std::unique_ptr<TPropertyObject> CreateFullProperty(TPropertyKind kind, int32_t id, const std::u16string& name,
                                                    TUniversalObject* parent);

class TPropertyList {
 public:
  explicit TPropertyList(TUniversalObject* parent = nullptr) : parent_(parent) {}
  virtual ~TPropertyList();
  TPropertyList(const TPropertyList&) = delete;
  TPropertyList& operator=(const TPropertyList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // A const list gives out only const items and objects.
  const TUniversalObject* ParentObject() const { return parent_; }
  TUniversalObject* ParentObject() { return parent_; }
  void SetParentObject(TUniversalObject* p) { parent_ = p; }
  const TPropertyObject* GetItem(int32_t index) const;
  TPropertyObject* GetItem(int32_t index);
  const TPropertyObject* At(int32_t index) const { return items_[static_cast<size_t>(index)].get(); }
  TPropertyObject* At(int32_t index) { return items_[static_cast<size_t>(index)].get(); }

  TPropertyObject* Add(std::unique_ptr<TPropertyObject> item);
  TPropertyObject* NewItem(int32_t id, const std::u16string& name, TPropertyKind kind);
  TPropertyObject* CopyItem(const TPropertyObject* item);
  void Clear() { items_.clear(); }
  std::unique_ptr<TPropertyObject> Extract(int32_t index);
  bool Delete(int32_t index, bool do_free = true);
  int32_t Remove_ByProperty(TPropertyObject* item, bool do_free = true);
  int32_t Remove_ByName(const std::u16string& name);
  int32_t Remove_ByID(int32_t id);
  void Move(int32_t cur, int32_t to);
  bool Exchange(int32_t a, int32_t b);
  int32_t IndexOfProperty(const TPropertyObject* item) const;
  int32_t IndexOfID(int32_t id) const;
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t CountOfNames(const std::u16string& name) const;
  const TPropertyObject* SearchProperty(int32_t id) const;
  TPropertyObject* SearchProperty(int32_t id);
  const TPropertyObject* SearchPropertyByName(const std::u16string& name) const;
  TPropertyObject* SearchPropertyByName(const std::u16string& name);
  // The item itself, as writable as this list; nil when it is not an item of
  // this list (as TPropertyList_Short::Writable).
  TPropertyObject* Writable(const TCustomPropertyObject* item);
  bool ReserveCapacity(int32_t n);
  void ResetCapacity() { items_.shrink_to_fit(); }
  int32_t FindNextFreeID(int32_t start_id) const;
  std::u16string FindName_AlsEindeutig(const std::u16string& cur_name) const;

  virtual void Assign(const TPropertyList& source);
  void ResetStatus();
  bool HasListChanges(TSearchTyp st) const;
  bool HasListServerInfo(TServerInfos infos) const;
  void SetAllProps_Status_Changed();
  int32_t CountOfPropViewObjects() const;
  int16_t MaxPropSortOrder() const;
  double MaxItemDate() const;

  void CustomSort(const std::function<bool(TPropertyObject*, TPropertyObject*)>& must_follow);
  void SortOrderSort();
  void AlphaSort_ByPropertyNames(bool a_to_z);

  std::vector<std::unique_ptr<TPropertyObject>> ClearListOnly();
  TPropertyObject* AddOrUpdate(const TPropertyObject* item);
  void UpdateWithOtherList(const TPropertyList* list_with_news);
  // Puts each condition (negative id) in front of the properties that depend
  // on it; a cycle of conditions ends the sort.
  void ConditionSort();
  bool IsPropertyToView_ByCondition(int32_t prop_index, bool is_typ_property) const;

  bool FindAndReplace_UnitDefID(int32_t old_id, int32_t new_id, bool set_status_changed,
                                bool edit_only_not_server_saved);
  bool FindAndReplace_ChooseID(int32_t old_id, int32_t new_id, bool set_status_changed);
  bool FindAndReplace_PropSourceID(int32_t old_id, int32_t old_id2, int32_t new_id, int32_t new_id2,
                                   bool set_status_changed, int32_t data_def);
  bool FindAndReplace_ChooseRowIDValues(int32_t choose_id, int32_t table_id, int32_t old_row_id, int32_t new_row_id,
                                        bool set_status_changed, bool edit_only_not_server_saved);
  bool FindAndReplace_DocumentID(uint8_t link_typ, int32_t old_doc_id, int32_t new_doc_id, int32_t old_doc_id2,
                                 int32_t new_doc_id2, bool set_status_changed, bool edit_only_not_server_saved);
  bool FindAndReplace_LinkName(uint8_t link_typ, int32_t doc_id, int32_t doc_id2, const std::u16string& caption,
                               bool replace_only_not_server_saved, bool set_status_changed);
  bool FindAndReplace_GraphicLink_ID(uint8_t graphic_typ, int32_t old_id, int32_t new_id, bool set_status_changed,
                                     bool edit_only_not_server_saved);
  bool FindAndReplace_ConstructionIDs(int32_t zeichnungs_id, int32_t old_id, int32_t new_id, bool set_status_changed,
                                      bool edit_only_not_server_saved);
  bool FindAndReplace_SourceConditionID(int32_t old_value, int32_t new_value, bool do_set_status_changed);
  bool ConvertPropertyKind_ImagesToStreams();
  bool ConvertPropertyKind_StreamsToImages();

  TPr_Error* NewError(int32_t fehler_nummer, uint8_t schweregrad, const std::u16string& sender, uint8_t ort,
                      int32_t index, const std::u16string& einfach, const std::u16string& erweitert);
  const TPr_Error* GetError(uint8_t ort, int32_t index) const;
  TPr_Error* GetError(uint8_t ort, int32_t index);
  const TPr_Error* GetFirstError() const;
  TPr_Error* GetFirstError();
  int32_t CountOfAllErrorProps() const;
  int32_t Delete_AllErrors();
  void Move_AllErrors_ToErrorList(TPropertyList* error_list);

  int32_t CountOfAllCADConstructions() const;
  TPr_GraphicLink* NewCADConstruction(int32_t construction_id, int32_t zeichnungs_id);
  const TPr_GraphicLink* FindFirstCADConstruction() const;
  TPr_GraphicLink* FindFirstCADConstruction();
  const TPr_GraphicLink* FindFirstUnAssignedCADConstruction(const TPropertyList_Short* object_short_props) const;
  TPr_GraphicLink* FindFirstUnAssignedCADConstruction(const TPropertyList_Short* object_short_props);
  const TPr_GraphicLink* SearchConstruction(int32_t construction_id, int32_t zeichnungs_id) const;
  TPr_GraphicLink* SearchConstruction(int32_t construction_id, int32_t zeichnungs_id);
  const TPr_GraphicLink* SearchConstructionByList(const TIntegerList& ids, int32_t zeichnungs_id) const;
  TPr_GraphicLink* SearchConstructionByList(const TIntegerList& ids, int32_t zeichnungs_id);
  const TPr_Choose* SearchPropertyByChooseID(int32_t choose_id) const;
  TPr_Choose* SearchPropertyByChooseID(int32_t choose_id);
  // The last table with a column of that choice, and the column.
  const TPr_Table* SearchPropertyTableByChooseID(int32_t choose_id, const TPropertyObject*& col_prop) const;
  TPr_Table* SearchPropertyTableByChooseID(int32_t choose_id, TPropertyObject*& col_prop);
  // Name search with the search object's mask; one result object per match.
  bool SearchPropNameEx(const TUniversalObject& search_object, TUniversalList& result_list, int32_t& result_count,
                        uint16_t object_art_as_selected_index, const TPr_Table* table_prop,
                        bool search_in_table_cols) const;
  void GetListWithChanges(TPropertyList& destination, TSearchTyp st) const;

  std::u16string GetStringValueByPropertyName(const std::u16string& name) const;
  int32_t GetIntegerValueByPropertyName(const std::u16string& name) const;
  double GetDoubleValueByPropertyName(const std::u16string& name) const;

  int32_t GetSaveSize() const;
  void WriteToStream(platform::ByteWriter& w, int version) const;
  void ReadFromStream(platform::ByteReader& r, int version);

 protected:
  ConstLink<TUniversalObject> parent_;
  std::vector<ConstOwner<TPropertyObject>> items_;
};

// Upper-casing of a..z only (the name comparisons of the lists).
std::u16string AsciiUpper(std::u16string_view s);
// Locale-like comparisons of names.
std::u16string LowerText(std::u16string_view s);
int CompareTextCase(std::u16string_view a, std::u16string_view b);

}  // namespace velta::store
