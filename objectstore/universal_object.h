// The node of the object store (TUniversalObject), the object list
// (TUniversalList) and the short-property API by id that the typed facades use:
//
//   auto list = std::make_unique<TUniversalList>();
//   TUniversalObject* item = list->NewItem(1, 0, 102, u"Geometrie");
//   SetShortProp_Double(item, 2.5, 105);
//   double v; GetShortProp_Double(item, 105, v);
//   std::vector<uint8_t> image = list->SaveTo_OleVariant(false, u"", 0);
//   TUniversalList copy; copy.LoadFrom_OleVariant(image, u"");
//
// A list owns its objects and an object owns its containers; an object is in
// at most one list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "objectstore/const_link.h"
#include "objectstore/kinds.h"
#include "objectstore/property.h"
#include "objectstore/settings.h"
#include "objectstore/structured.h"

namespace velta::store {

class TUniversalList;

enum TUniDataDef : uint8_t {
  udd_UniList_Start,
  udd_UniList_End,
  udd_UniObject_Start,
  udd_UniObject_End,
  udd_RefList_Start,
  udd_RefList_End,
  udd_PropertyList_Start,
  udd_PropertyList_End,
  udd_ShortPropertyList_Start,
  udd_ShortPropertyList_End,
  udd_RowShortPropertyList_Start,
  udd_RowShortPropertyList_End,
  udd_PropertyObject_Start,
  udd_PropertyObject_End,
  udd_ShortPropertyObject_Start,
  udd_ShortPropertyObject_End
};

using TUniEnumProc = std::function<void(TUniDataDef, TUniversalList*, TUniversalObject*, TPropertyList*,
                                        TPropertyList_Short*, TCustomPropertyObject*, std::u16string*)>;
using TUOCompareProc = std::function<bool(const TUniversalObject* list_item, const TUniversalObject* value_item)>;

class TUniversalObject {
 public:
  TUniversalObject(int32_t id = 0, uint8_t id2 = 0, int32_t typ_id = 0, int32_t parent_id = 0, uint8_t parent_id2 = 0,
                   const std::u16string& name = {}, TUniversalList* parent_list = nullptr);
  virtual ~TUniversalObject();
  TUniversalObject(const TUniversalObject&) = delete;
  TUniversalObject& operator=(const TUniversalObject&) = delete;
  // Made and freed for every list image: from the store's small-block cache.
  static void* operator new(std::size_t n) { return detail::PoolAllocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { detail::PoolFree(p, n); }

  // ---- fields (writes of these set Status_Changed) ----
  const std::u16string& Name() const { return name_; }
  void SetName(const std::u16string& v) { name_ = v, SetStatus_Changed(true); }
  int32_t ID() const { return id_; }
  void SetID(int32_t v) { id_ = v, SetStatus_Changed(true); }
  uint8_t ID2() const { return id2_; }
  void SetID2(uint8_t v) { id2_ = v, SetStatus_Changed(true); }
  int32_t ParentID() const { return parent_id_; }
  void SetParentID(int32_t v) { parent_id_ = v, SetStatus_Changed(true); }
  uint8_t ParentID2() const { return parent_id2_; }
  void SetParentID2(uint8_t v) { parent_id2_ = v, SetStatus_Changed(true); }
  int32_t TypID() const { return typ_id_; }
  void SetTypID(int32_t v) { typ_id_ = v, SetStatus_Changed(true); }
  int32_t ZuordnungNr() const { return zuordnung_nr_; }
  void SetZuordnungNr(int32_t v) { zuordnung_nr_ = v, SetStatus_Changed(true); }
  int32_t SecurityValue() const { return security_value_; }
  void SetSecurityValue(int32_t v) { security_value_ = v, SetStatus_Changed(true); }
  int32_t SortOrder() const { return sort_order_; }
  void SetSortOrder(int32_t v) {
    if (v != sort_order_) SetStatus_Changed(true);
    sort_order_ = v;
  }
  // ---- plain fields ----
  double LastUpdate() const { return last_update_; }
  void SetLastUpdate(double v) { last_update_ = v; }
  int16_t UpdateNr() const { return update_nr_; }
  void SetUpdateNr(int16_t v) { update_nr_ = v; }
  uint16_t ImageIndex() const { return image_index_; }
  void SetImageIndex(uint16_t v) { image_index_ = v; }
  uint16_t SelectedIndex() const { return selected_index_; }
  void SetSelectedIndex(uint16_t v) { selected_index_ = v; }
  TServerInfo ServerInfo() const { return server_info_; }
  void SetServerInfo(TServerInfo v) { server_info_ = v; }
  int32_t ObjectStatus_AsInteger() const { return object_status_; }
  void SetObjectStatus_AsInteger(int32_t v) { object_status_ = v; }
  void* Data() const { return data_; }
  void SetData(void* v) { data_ = v; }
  int32_t StatusDef() const { return status_; }
  void SetStatusDef(int32_t v) { status_ = v; }

  // A const object gives out only const objects, lists and properties;
  // nothing reachable from it can change it.
  const TUniversalList* ParentList() const { return parent_list_; }
  TUniversalList* ParentList() { return parent_list_; }
  void SetParentList(TUniversalList* l) { parent_list_ = l; }
  const TUniversalList* ChildList() const { return child_list_.get(); }
  TUniversalList* ChildList() { return child_list_.get(); }
  const TPropertyList* Props() const { return props_.get(); }
  TPropertyList* Props() { return props_.get(); }
  const TPropertyList_Short* ShortProps() const { return short_props_.get(); }
  TPropertyList_Short* ShortProps() { return short_props_.get(); }
  const TPropertyList_Short* Refs() const { return refs_.get(); }
  TPropertyList_Short* Refs() { return refs_.get(); }
  // Puts the given list in place (the previous one is freed); the object owns it.
  void SetRefs(std::unique_ptr<TPropertyList_Short> refs);
  int32_t InternListIndex() const { return intern_list_index_; }
  void SetInternListIndex(int32_t i) { intern_list_index_ = i; }

  // ---- status bits ----
  bool ChildsExists() const { return Bit(0); }
  void SetChildsExists(bool v) { SetBit(0, v); }
  bool Properties_Loaded() const { return Bit(1); }
  void SetProperties_Loaded(bool v) { SetBit(1, v); }
  bool ChildList_Loaded() const { return Bit(2); }
  void SetChildList_Loaded(bool v) { SetBit(2, v); }
  bool Status_Changed() const { return Bit(3); }
  void SetStatus_Changed(bool v) { SetBit(3, v); }
  bool Status_Deleted() const { return Bit(4); }
  void SetStatus_Deleted(bool v) {
    SetBit(4, v);
    if (v) SetStatus_Changed(true);
  }
  bool Status_Moved() const { return Bit(5); }
  void SetStatus_Moved(bool v) { SetBit(5, v); }
  bool Status_Archiv() const { return Bit(6); }
  void SetStatus_Archiv(bool v) { SetBit(6, v); }
  bool Status_X() const { return Bit(7); }
  void SetStatus_X(bool v) { SetBit(7, v); }
  bool ParentObjStatusDeleted() const { return Bit(8); }
  void SetParentObjStatusDeleted(bool v) { SetBit(8, v); }
  bool Status_NameChanged() const { return Bit(9); }
  void SetStatus_NameChanged(bool v) { SetBit(9, v); }

  // ---- containers ----
  TUniversalList* PrepareChildList();
  // Puts the given list in place as the child list (the previous one is freed).
  TUniversalList* SetChildList(std::unique_ptr<TUniversalList> list);
  TPropertyList* PreparePropertyList();
  TPropertyList_Short* PreparePropertyListShort();
  TPropertyList_Short* PrepareRefList(const TPropertyList_Short* ref_vorlage);
  void FreeAndNilChildList();
  void FreeAndNilRefList();
  void FreeAndNilPropertyList();
  void FreeAndNilShortPropertyList();
  bool HasObjectProps() const;
  bool HasObjectShortProps() const;
  bool HasObjectRefs() const;
  bool HasObjectChilds(TAccessKind min_access = akAll) const;

  // ---- property access ----
  const TPropertyObject* SearchPropertyByName(const std::u16string& name) const;
  TPropertyObject* SearchPropertyByName(const std::u16string& name);
  const TPropertyObject* SearchPropertyByID(int32_t id) const;
  TPropertyObject* SearchPropertyByID(int32_t id);
  const TPropertyObject_Short* SearchShortPropertyByID(int32_t id) const;
  TPropertyObject_Short* SearchShortPropertyByID(int32_t id);
  std::u16string GetStringValueByPropertyName(const std::u16string& name) const;
  const TPr_GraphicLink* SearchFirstCADConstruction() const;
  TPr_GraphicLink* SearchFirstCADConstruction();
  const TPropertyObject* SearchConstruction(int32_t construction_id, int32_t zeichnungs_id) const;
  TPropertyObject* SearchConstruction(int32_t construction_id, int32_t zeichnungs_id);
  const TPropertyObject_Short* SearchShortConstruction(int32_t construction_id, int32_t zeichnungs_id) const;
  TPropertyObject_Short* SearchShortConstruction(int32_t construction_id, int32_t zeichnungs_id);
  const TCustomPropertyObject* SearchConstructionByList(const TIntegerList& ids, int32_t zeichnungs_id) const;
  TCustomPropertyObject* SearchConstructionByList(const TIntegerList& ids, int32_t zeichnungs_id);
  // The error property for that place and index, else the first error property.
  const TPr_Error* GetError(uint8_t ort, int32_t index) const;
  TPr_Error* GetError(uint8_t ort, int32_t index);
  // This object or the nearest parent object with a graphic link among its short properties.
  const TUniversalObject* GetPrevObject_WithGraphicLink() const;
  TUniversalObject* GetPrevObject_WithGraphicLink();

  // ---- change and status tests ----
  void ResetStatus(bool with_props);
  bool HasObjectChanges(TSearchTyp st, bool test_own_child_list, bool test_all_child_lists) const;
  bool HasObjectServerInfo(TServerInfos infos, bool test_own_child_list, bool test_all_child_lists) const;
  bool IsObjectOneChild(const TUniversalObject* tree_start) const;

  // ---- copying ----
  // Copies the source's data into this object (never frees anything but own
  // containers). To remove an object from its list use Delete().
  void Assign(const TUniversalObject& source, bool assign_props, bool assign_child_list, int32_t max_child_level);
  bool IsNewerObject(const TUniversalObject& source) const;
  void Assign_OnlyNewerData(const TUniversalObject* source, bool assign_props, bool use_last_update_time_properties,
                            bool use_last_update_time_tables, bool reset_status_assigned_data, bool assign_data,
                            bool assign_image_index, bool& list_object_changed, bool test_only_last_update,
                            bool& only_security_changed);
  // A free copy (not entered into a list); with set_parent_list it names this
  // object's list as its own. Only an object held writable gives its copy its
  // list; one held const makes copies without.
  std::unique_ptr<TUniversalObject> DuplicateObject(bool set_parent_list, bool with_props, bool with_child_lists);
  std::unique_ptr<TUniversalObject> DuplicateObject(bool with_props, bool with_child_lists) const;
  // Removes the object from its parent list and frees it. Answers False (and
  // does nothing) for an object that is not in a list: such an object is
  // owned by whoever holds its unique_ptr.
  bool Delete();

  // ---- navigation (from a const object to const objects only) ----
  const TUniversalObject* GetFirstChild() const;
  TUniversalObject* GetFirstChild();
  const TUniversalObject* GetLastChild() const;
  TUniversalObject* GetLastChild();
  const TUniversalObject* GetNextSibling() const;
  TUniversalObject* GetNextSibling();
  const TUniversalObject* GetPrevSibling() const;
  TUniversalObject* GetPrevSibling();
  const TUniversalObject* GetFirstSibling() const;
  TUniversalObject* GetFirstSibling();
  const TUniversalObject* GetLastSibling() const;
  TUniversalObject* GetLastSibling();
  const TUniversalObject* GetNextSiblingEx() const;
  TUniversalObject* GetNextSiblingEx();
  const TUniversalObject* GetNext() const;
  TUniversalObject* GetNext();
  const TUniversalObject* GetPrev() const;
  TUniversalObject* GetPrev();
  const TUniversalObject* GetNext(TSearchTyp st) const;
  TUniversalObject* GetNext(TSearchTyp st);
  const TUniversalObject* GetPrev(TSearchTyp st) const;
  TUniversalObject* GetPrev(TSearchTyp st);
  const TUniversalObject* GetNextSibling(TSearchTyp st) const;
  TUniversalObject* GetNextSibling(TSearchTyp st);
  const TUniversalObject* GetPrevSibling(TSearchTyp st) const;
  TUniversalObject* GetPrevSibling(TSearchTyp st);
  const TUniversalObject* GetNext(const TUOCompareProc& proc, const TUniversalObject* value_item) const;
  TUniversalObject* GetNext(const TUOCompareProc& proc, const TUniversalObject* value_item);
  const TUniversalObject* GetPrev(const TUOCompareProc& proc, const TUniversalObject* value_item) const;
  TUniversalObject* GetPrev(const TUOCompareProc& proc, const TUniversalObject* value_item);
  const TUniversalObject* GetParentObject() const;
  TUniversalObject* GetParentObject();
  int32_t GetListIndex() const;

  // ---- search objects ----
  bool MatchesSearchName(std::u16string_view text, std::u16string_view mask) const;
  bool RefsMatchSearch(const TPropertyList_Short* list, bool all_different) const;
  bool GetObjectStatusBit(int bit) const { return IsBitSet_Integer(object_status_, bit); }
  void SetObjectStatusBit(int bit, bool v) { SetBit_Integer(object_status_, bit, v); }
  void MarkParentObject();

  // ---- walk and persistence ----
  void EnumItems(bool with_childs, bool with_props, std::u16string* uni_txt, const TUniEnumProc& proc);
  int32_t GetSaveSize() const;
  int32_t SaveSize() const { return GetSaveSize(); }
  void WriteToStream(platform::ByteWriter& w, int version) const;
  void ReadFromStream(platform::ByteReader& r, int version);

 private:
  bool Bit(int b) const { return IsBitSet_Integer(status_, b); }
  void SetBit(int b, bool v) { SetBit_Integer(status_, b, v); }

  std::u16string name_;
  int32_t id_ = 0;
  uint8_t id2_ = 0;
  int32_t parent_id_ = 0;
  uint8_t parent_id2_ = 0;
  int32_t typ_id_ = 0;
  int32_t zuordnung_nr_ = 0;
  ConstLink<TUniversalList> parent_list_;
  int32_t status_ = 0x08;
  TServerInfo server_info_ = siNone;
  uint16_t image_index_ = 0;
  uint16_t selected_index_ = 0;
  double last_update_ = 36526.0;
  int16_t update_nr_ = 0;
  void* data_ = nullptr;
  ConstOwner<TUniversalList> child_list_;
  ConstOwner<TPropertyList> props_;
  ConstOwner<TPropertyList_Short> short_props_;
  ConstOwner<TPropertyList_Short> refs_;
  int32_t security_value_ = 0;
  int32_t sort_order_ = 0;
  int32_t object_status_ = 0;
  int32_t intern_list_index_ = 0;
};

// ---- the short-property API by id -----------------------------------------------------------

// The first short property with that id, or creates one of the kind; nil when
// the id already holds another kind (nothing is replaced).
TPropertyObject_Short* FindOrCreateShortProp(TUniversalObject* obj, TPropertyKind kind, int32_t id);
// The first short property with that id; never creates the list. A const
// object gives out its properties const.
const TPropertyObject_Short* FindShortProp(const TUniversalObject* obj, int32_t id);
TPropertyObject_Short* FindShortProp(TUniversalObject* obj, int32_t id);

TPr_Text_Short* SetShortProp_Text(TUniversalObject* obj, const std::u16string& value, int32_t id);
TPr_Byte_Short* SetShortProp_Byte(TUniversalObject* obj, uint8_t value, int32_t id);
TPr_SmallInt_Short* SetShortProp_SmallInt(TUniversalObject* obj, int16_t value, int32_t id);
TPr_LongInt_Short* SetShortProp_LongInt(TUniversalObject* obj, int32_t value, int32_t id);
TPr_Single_Short* SetShortProp_Single(TUniversalObject* obj, float value, int32_t id);
TPr_Double_Short* SetShortProp_Double(TUniversalObject* obj, double value, int32_t id);
TPr_Boolean_Short* SetShortProp_Boolean(TUniversalObject* obj, bool value, int32_t id);
TPr_Image_Short* SetShortProp_Image(TUniversalObject* obj, const TPicture* picture, int32_t id);

// Text accepts pkText, pkChar5..pkChar100 and pkLink. Each answers the
// property it read: const for a const object, writable for a writable one.
const TPr_Text_Short* GetShortProp_Text(const TUniversalObject* obj, int32_t id, std::u16string& value);
TPr_Text_Short* GetShortProp_Text(TUniversalObject* obj, int32_t id, std::u16string& value);
const TPr_Byte_Short* GetShortProp_Byte(const TUniversalObject* obj, int32_t id, uint8_t& value);
TPr_Byte_Short* GetShortProp_Byte(TUniversalObject* obj, int32_t id, uint8_t& value);
const TPr_SmallInt_Short* GetShortProp_SmallInt(const TUniversalObject* obj, int32_t id, int16_t& value);
TPr_SmallInt_Short* GetShortProp_SmallInt(TUniversalObject* obj, int32_t id, int16_t& value);
const TPr_LongInt_Short* GetShortProp_LongInt(const TUniversalObject* obj, int32_t id, int32_t& value);
TPr_LongInt_Short* GetShortProp_LongInt(TUniversalObject* obj, int32_t id, int32_t& value);
const TPr_Single_Short* GetShortProp_Single(const TUniversalObject* obj, int32_t id, float& value);
TPr_Single_Short* GetShortProp_Single(TUniversalObject* obj, int32_t id, float& value);
const TPr_Double_Short* GetShortProp_Double(const TUniversalObject* obj, int32_t id, double& value);
TPr_Double_Short* GetShortProp_Double(TUniversalObject* obj, int32_t id, double& value);
const TPr_Boolean_Short* GetShortProp_Boolean(const TUniversalObject* obj, int32_t id, bool& value);
TPr_Boolean_Short* GetShortProp_Boolean(TUniversalObject* obj, int32_t id, bool& value);
const TPr_Image_Short* GetShortProp_Image(const TUniversalObject* obj, int32_t id, const TPicture*& picture);
TPr_Image_Short* GetShortProp_Image(TUniversalObject* obj, int32_t id, const TPicture*& picture);

}  // namespace velta::store

#include "objectstore/universal_list.h"
