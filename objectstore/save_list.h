// Save bookkeeping: a save list collects copies of changed objects, takes a
// server's answer (a tree of the same shape with a verdict in every server
// info) back into the local objects, and remembers every old-to-new
// identifier so that references elsewhere can be rewritten.
#pragma once

#include <functional>

#include "objectstore/const_link.h"
#include "objectstore/universal_list.h"

namespace velta::store {

class TUniversalSaveList;

class TUniversalSaveObject : public TUniversalObject {
 public:
  using TUniversalObject::TUniversalObject;
  const TUniversalObject* SourceObject() const { return source_object_; }
  TUniversalObject* SourceObject() { return source_object_; }
  void SetSourceObject(TUniversalObject* o) { source_object_ = o; }
  TUniversalSaveList* PrepareSaveChildList();

 private:
  ConstLink<TUniversalObject> source_object_;
};

enum TPropertySource : uint8_t { psProperty, psShortProperty, psRef, psTableProperty, psTableShortProperty };

// The records below name the local item they were made for through a
// ConstLink: a save list held const gives them out const, and they are copied
// (alone or in their arrays) only from a save list held writable.
struct RcSavedNewObjectMemory {
  int32_t OldID = 0;
  uint8_t OldID2 = 0;
  int32_t NewID = 0;
  int32_t NewID2 = 0;
  int32_t OldTypID = 0;
  int32_t NewTypID = 0;
  ConstLink<TUniversalObject> Referenz;
};
struct RcSavedNewPropMemory {
  int32_t ID = 0, ID2 = 0, TypID = 0, OldPropID = 0, NewPropID = 0;
  ConstLink<TCustomPropertyObject> PropReferenz;
};
struct RcSavedNewTableRowMemory {
  int32_t ID = 0;
  uint8_t ID2 = 0;
  int32_t TypID = 0, TablePropID = 0, OldRowID = 0, NewRowID = 0;
  ConstLink<TRowPropertyList_Short> RowReferenz;
};
struct RcSavedNewTableColMemory {
  int32_t ID = 0, TypID = 0, TablePropID = 0, OldColID = 0, NewColID = 0;
  ConstLink<TPropertyObject> ColReferenz;
};
struct RcDeletedObjectMemory {
  int32_t ID = 0;
  uint8_t ID2 = 0;
  int32_t TypID = 0;
  ConstLink<TUniversalObject> Referenz;
};
struct RcDeletedPropMemory {
  int32_t ID = 0, ID2 = 0, TypID = 0, PropID = 0;
  ConstLink<TCustomPropertyObject> PropReferenz;
};
struct RcDeletedTableRowMemory {
  int32_t ID = 0, TypID = 0, TablePropID = 0, RowID = 0;
  ConstLink<TRowPropertyList_Short> RowReferenz;
};

// (ObjectArt, OldID, NewID, OldID2, NewID2, OldPropID, NewPropID, OldDetailID, NewDetailID)
using TAfterIDChangeProc =
    std::function<void(int32_t, int32_t, int32_t, uint8_t, uint8_t, int32_t, int32_t, int32_t, int32_t)>;

class TUniversalSaveList : public TUniversalList {
 public:
  // A conflict or error of the server's answer: the local item before, the
  // answer's item (read only) after.
  using ObjectEvent =
      std::function<void(TUniversalSaveList* sender, TUniversalObject* before, const TUniversalObject* after)>;
  using PropEvent =
      std::function<void(TUniversalSaveList* sender, TCustomPropertyObject* before, const TCustomPropertyObject* after,
                         TPropertySource source, TCustomPropertyObject* table, TRowPropertyList_Short* row)>;
  using RowEvent = std::function<void(TUniversalSaveList* sender, TRowPropertyList_Short* before,
                                      const TRowPropertyList_Short* after, TCustomPropertyObject* table)>;

  using TUniversalList::TUniversalList;

  bool SaveNewValues = false;
  bool SaveDeletedValues = false;
  bool SaveNewTableRows = false;
  bool SaveDeletedTableRows = false;
  bool SaveNewTableCols = false;

  ObjectEvent OnUONameAlreadyExistsCheck, OnUONewObjectExistsCheck, OnUOErrorCheck;
  PropEvent OnPropNameAlreadyExistsCheck, OnPropNewObjectExistsCheck, OnPropErrorCheck;
  RowEvent OnTableRowNewObjectExistsCheck, OnTableRowErrorCheck;

  LinkRecords<RcSavedNewObjectMemory> SavedNewObjects;
  LinkRecords<RcSavedNewPropMemory> SavedNewProps, SavedNewShortProps;
  LinkRecords<RcSavedNewTableRowMemory> SavedNewTableRows;
  LinkRecords<RcSavedNewTableColMemory> SavedNewTableCols;
  LinkRecords<RcDeletedObjectMemory> DeletedObjects;
  LinkRecords<RcDeletedPropMemory> DeletedProps, DeletedShortProps;
  LinkRecords<RcDeletedTableRowMemory> DeletedTableRows;

  void ClearMemory();
  // Appends a save object copied from item (its source object is item).
  TUniversalSaveObject* CopySaveItem(TUniversalObject* item, bool copy_properties, bool copy_child_lists);
  void AddNewSavedObject(int32_t old_id, uint8_t old_id2, int32_t old_typ_id, TUniversalObject* obj);

  // Applies a server's answer; the number of conflicts and errors reported.
  int32_t Update_SavedListFromServer(const TUniversalList* list_after_save, bool delete_values_directly,
                                     bool update_child_parent_ids, bool update_parent_object_status);

  // Remapping through a callback.
  void AfterObjectIDChangeUpdate(int32_t object_art, bool is_typ_object, const TAfterIDChangeProc& proc) const;
  void AfterPropIDChangeUpdate(int32_t object_art, bool is_typ_object, const TUniversalList* source_object_list,
                               const TAfterIDChangeProc& proc) const;
  void AfterTableColIDChangeUpdate(int32_t object_art, bool is_typ_object, const TAfterIDChangeProc& proc) const;
  void AfterTableRowIDChangeUpdate(int32_t object_art, const TAfterIDChangeProc& proc) const;
  void AfterZuordnungIDChangeUpdate(int32_t object_art, int32_t zuordnung_typ, const TAfterIDChangeProc& proc) const;

  // Remapping directly in other lists.
  void Update_SavedObjectIDDefinition(TUniversalList* list) const;
  void Update_SavedTypIDDefinition(TUniversalList* list) const;
  void Update_SavedPropIDDefinition(TUniversalList* list) const;
  bool Update_SavedZuordnungID_Definition(TUniversalList* list) const;
  void Update_SavedChooseIDDefinition(TUniversalList* list) const;
  void Update_SavedTypImageIDDefinition(TUniversalList* list) const;
  void Update_SavedRowIDDefinition_ForChooseProps(TUniversalList* list, TUniversalList* typ_list) const;
  void Update_SavedTypIDDefinitionForLastPropertyPages(TIntegerList2D* last_selected_pages) const;
  void Update_SavedIDDefinitionForPartedPropertyPages(TIntegerDoubleList* parted_property_pages) const;
  void Update_SavedPropertyPageIDDefinitionForGraphicLinks(TUniversalList* list) const;
  bool Update_SavedPropSourceIDDefinition(TUniversalList* list, int32_t data_def) const;
  void Update_SavedConditionPropIDDefinition(TUniversalList* typ_list) const;
  void Update_SavedUnitIDDefinition(TUniversalList* list) const;
  void Update_SavedGraphicIDDefinition(TUniversalList* list) const;
  void Update_SavedLinkDocumentIDDefinition(TUniversalList* list, uint8_t link_typ) const;
  bool Update_SavedLinkZuordnungDefinition(TUniversalList* list, bool is_typ_list) const;

  // Clean-up before sending.
  int32_t RemoveObjects_WithNegativeTypID(int32_t& deleted_child_count);
  bool RemoveObjects_WithNegativeParentID();
  bool RemoveObjects_WithNegativeParentIDOrZuordnungID();
  bool RemoveOneLevelObjects_WithNegativeParentID();
  bool RemoveTypes_WithNegativeTypImageLink();
  bool RemoveProperties_WithNegativeUnitID();
  bool RemoveProperties_WithNegativeChooseObjectID();
  int32_t RemoveGraphicLinks_WithNegativeLinkID();
  int32_t RemoveGraphicLinks_WithNegativeConstructionID();
  bool RemoveServerSavedPropsWithNegativeCourceConditionID();
  int32_t RemoveShortProperties_WithNegativeID();
  int32_t UpdateObjectsToSaveAfterPropRemove();
  int32_t RemoveProperties_WithNegativeChooseRows();
  void PreparePropSourceIDs();

  // Re-links the short tables of every object of list's tree whose type was
  // saved here to the saved type's table definitions.
  void TableReferenzUpdate_AfterTypSave(TUniversalList* list);

 private:
  // Fires the property event of a conflict or error verdict and counts it.
  void ReportPropVerdict(TCustomPropertyObject* local_prop, const TCustomPropertyObject* answer, TPropertySource source,
                         TCustomPropertyObject* table, TRowPropertyList_Short* row, int32_t& reported);
  // Applies one verdict to a named property, or (table given) to a column definition of that table.
  void ApplyFullVerdict(TPropertyObject* save, const TPropertyObject* answer, TPropertyObject* local_prop,
                        TUniversalObject* local, TPr_Table* table, bool delete_directly, int32_t& reported);
  // Applies one verdict to a short property, or (row given) to a cell of that row.
  void ApplyShortVerdict(TPropertyObject_Short* save, const TPropertyObject_Short* answer,
                         TPropertyObject_Short* local_prop, TPr_Table_Short* table, TRowPropertyList_Short* row,
                         bool delete_directly, int32_t& reported);
  void ApplyRows(TPr_Table_Short* save, const TPr_Table_Short* answer, TPr_Table_Short* local_table,
                 TUniversalObject* local, bool delete_directly, int32_t& reported);
  void ApplyProperties(TUniversalObject* save, const TUniversalObject* answer, TUniversalObject* local,
                       bool delete_directly, int32_t& reported);
};

}  // namespace velta::store
