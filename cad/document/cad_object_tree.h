// The drawing's object tree: floors (type 100) hold groups (101), groups
// hold constructions (102), and each construction holds an entity list.
// The document owns the top-level list; the tree renders in passes, finds
// entities inside or touching a window, picks constructions, computes the
// drawing limits and answers whether a table entry is still in use. The
// selection list (TCAD_ChooseList) keeps the chosen entities and their
// chosen mark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/core/cad_types.h"
#include "cad/core/cad_view_port.h"
#include "cad/document/cad_document.h"
#include "cad/entities/entity_list.h"
#include "objectstore/numberlist.h"

namespace velta::cad {

class TCAD_Document;
class TUniversalCADList;

// Kept in FTypID. SearchForConstr_FromID also accepts 1, 2 and 3 for the same three levels, so a
// comparison with these constants alone can miss nodes that carry the short ids.
inline constexpr uint8_t kTypFloor = 100;
inline constexpr uint8_t kTypGroup = 101;
inline constexpr uint8_t kTypConstruction = 102;

// The entities chosen by the selection tool (not owned); adding marks an
// entity chosen, removing clears the mark.
class TCAD_ChooseList {
 public:
  TCAD_ChooseList() = default;
  ~TCAD_ChooseList() { Clear(); }
  // Copying is off because two lists holding the same raw pointers would both run Clear on the
  // same entities when destroyed.
  TCAD_ChooseList(const TCAD_ChooseList&) = delete;
  TCAD_ChooseList& operator=(const TCAD_ChooseList&) = delete;

  int32_t Add(TCAD_Entity* entity);
  // An index out of range does nothing.
  void Delete(int32_t index);
  // Leans on Delete ignoring an index out of range, so an entity that is not in the list needs no
  // check by the caller.
  void Remove(TCAD_Entity* entity) { Delete(IndexOf(entity)); }
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(List.size()); }
  int32_t IndexOf(const TCAD_Entity* entity) const;
  void NotifyChangeAllEntities();
  void Move_AllEntities(const geo::TPoint3D& relativ);

  // Raw pointers without ownership: an entity destroyed elsewhere has to leave the list first, or
  // its entry dangles. Changing the vector directly bypasses Add and Delete and with them the
  // chosen mark.
  std::vector<TCAD_Entity*> List;
};

// A tree node that owns its entity list and its child list through unique_ptr and points back to
// the list it sits in. Either owned list can be null, so callers test Entities() and ChildList()
// before use.
class TUniversalCADObject : public CadTreeNode {
 public:
  TUniversalCADObject(int32_t id, uint8_t typ_id, int32_t parent_id, const std::u16string& name,
                      TUniversalCADList* parent_list);
  // Deleting FChildList needs the full TUniversalCADList, which is still incomplete at this point,
  // so the destructor body stays outside the class.
  ~TUniversalCADObject() override;
  TUniversalCADObject(const TUniversalCADObject&) = delete;
  TUniversalCADObject& operator=(const TUniversalCADObject&) = delete;

  // Setters mark the object changed.
  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& v);
  int32_t ID() const { return FID; }
  void SetID(int32_t v);
  int32_t ParentID() const { return FParentID; }
  void SetParentID(int32_t v);
  uint8_t TypID() const { return FTypID; }
  void SetTypID(uint8_t v);
  const std::u16string& CustomName() const { return FCustomName; }
  void SetCustomName(const std::u16string& v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  // Bit field: 8 is changed, 16 is deleted, 128 is standard object. A changed standard object
  // holds 8 + 128 = 136.
  uint8_t StatusDef = 0;
  bool Status_Changed() const { return (StatusDef & 8) != 0; }
  // Setting marks every ancestor changed too.
  void SetStatus_Changed(bool v);
  bool Status_Deleted() const { return (StatusDef & 16) != 0; }
  // Touches bit 16 of this node alone and leaves the others as they are: 136 becomes 152 when set
  // and 136 again when cleared. Ancestors are not told.
  void SetStatus_Deleted(bool v) { StatusDef = v ? (StatusDef | 16) : (StatusDef & ~16); }
  bool Status_StandardObject() const { return (StatusDef & 128) != 0; }
  void SetStatus_StandardObject(bool v);
  // Clears changed and deleted together but keeps the standard object bit, so 152 becomes 128.
  void ResetStatus() { StatusDef &= static_cast<uint8_t>(~(8 | 16)); }
  // Reads CustomStatus, not StatusDef. Status_Changed and Changed are separate flags, and
  // ResetStatus leaves this one standing.
  bool Changed() const { return (CustomStatus & 8) != 0; }

  double LastUpdate = 0;
  int16_t UpdateNr = 0;
  int32_t SecurityValue = 0;
  int32_t SortOrder = 0;
  bool ShellFang = true;
  // Read by SearchForConstr_FromCAD when a pick matches the priority list; false keeps the picked
  // construction from being dragged.
  bool CanMove = true;
  void* Data = nullptr;
  // Starts with bit 8 set, so a new node reports Changed() until the bit is cleared.
  int32_t CustomStatus = 8;

  TCAD_EntityList* Entities() const { return FEntities.get(); }
  TUniversalCADList* ChildList() const { return FChildList.get(); }
  TUniversalCADList* ParentList() const { return FParentList; }
  // Redirects the back pointer only. The node stays in the FItems of its current list, so a real
  // move has to transfer the unique_ptr as well.
  void SetParentList(TUniversalCADList* l) { FParentList = l; }

  void Assign(const TUniversalCADObject& source, bool assign_entities, bool assign_child_list);
  bool HasObjectChilds() const;
  bool HasObjectEntities(bool only_one_level) const;
  void PrepareChildList();
  void PrepareEntityList();
  void Initialize_Standard();
  TCAD_Document* GetCADDocument() const;
  TUniversalCADObject* TopObject();
  bool Parentsvisible() const;
  std::u16string NameWithParent(const std::u16string& delimiter) const;
  // The maximum comes before the minimum. SelectionBox passes an inverted start box and counts on
  // the values being widened, not overwritten, so that several objects can be gathered into one
  // box.
  void UpdateLimits(geo::TPoint3D& emax, geo::TPoint3D& emin, bool only_visible_constructions);
  void FindEntities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax,
                               TCAD_ChooseList& selection);
  void FindEntities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax,
                                TCAD_ChooseList& selection);
  bool Entities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax);
  bool Entities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax);
  void NotifyEntityLists(TCAD_EntityList& sender);

  // Tree node as the entity lists see it.
  int32_t NodeID() const override { return FID; }
  int32_t NodeTypID() const override { return FTypID; }
  // Reports the node's own flag; a visible node under a hidden parent still answers true.
  // Parentsvisible is the separate question about the ancestors.
  bool NodeVisible() const override { return FVisible; }
  CadTreeNode* OwnerNode() const override;
  // Sets bit 8 of CustomStatus on this node, without touching StatusDef or the ancestors, unlike
  // SetStatus_Changed.
  void MarkChanged() override { CustomStatus |= 8; }

 private:
  std::u16string FName;
  int32_t FID;
  int32_t FParentID;
  uint8_t FTypID;
  bool FVisible = true;
  std::u16string FCustomName;
  std::unique_ptr<TCAD_EntityList> FEntities;
  // Plain back pointer. The list already owns the node through FItems, so owning it from here too
  // would form a cycle.
  TUniversalCADList* FParentList;
  std::unique_ptr<TUniversalCADList> FChildList;
};

// One level of the tree, owning its nodes. The same class serves as the document's top list and as
// the child list of a node, which is why many searches take only_one_level: false also descends
// into the child lists.
class TUniversalCADList : public CadObjectTree {
 public:
  TUniversalCADList(TUniversalCADObject* parent_object, TCAD_Document* document);
  ~TUniversalCADList() override;
  TUniversalCADList(const TUniversalCADList&) = delete;
  TUniversalCADList& operator=(const TUniversalCADList&) = delete;

  TCAD_Document* CADDocument() const { return FDocument; }
  TUniversalCADObject* ParentObject() const { return FParentObject; }
  double LastUpdate = 0;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // std::out_of_range for an invalid index.
  TUniversalCADObject* Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)).get(); }

  void Clear() override;
  // The objects go to the caller.
  std::vector<std::unique_ptr<TUniversalCADObject>> ClearListOnly();
  // Takes ownership, so the caller's unique_ptr is empty afterwards; fetch the node again through
  // Items with the returned index.
  int32_t Add(std::unique_ptr<TUniversalCADObject> item);
  int32_t AddWithParent(std::unique_ptr<TUniversalCADObject> item);
  TUniversalCADObject* NewItem(int32_t id, uint8_t typ_id, const std::u16string& name);
  TUniversalCADObject* NewFloor(const std::u16string& name);
  TUniversalCADObject* NewGroup(const std::u16string& name);
  TUniversalCADObject* NewConstruction(const std::u16string& name);
  TUniversalCADObject* CopyItem(const TUniversalCADObject& item, bool copy_entities, bool copy_blocks,
                                bool copy_child_lists);
  // False for an invalid index.
  bool Insert(int32_t index, std::unique_ptr<TUniversalCADObject> item);
  // Without do_free the removed object goes to the caller (returned).
  std::unique_ptr<TUniversalCADObject> Delete(int32_t index, bool do_free, bool only_one_level);
  // A caller that passes do_free as false must keep the returned pointer, since dropping the
  // result destroys the object anyway.
  std::unique_ptr<TUniversalCADObject> Remove(const TUniversalCADObject& item, bool do_free, bool only_one_level);
  std::unique_ptr<TUniversalCADObject> RemoveByID(int32_t id, bool do_free, bool only_one_level);
  void Exchange(int32_t i1, int32_t i2);
  void Move(int32_t cur, int32_t to);
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfID(int32_t id) const;
  // Matches by ID and not by address, so a different object with the same ID is found as well.
  int32_t IndexOfObject(const TUniversalCADObject& o) const { return IndexOfID(o.ID()); }
  TUniversalCADObject* SearchObjectByID(int32_t id, bool only_one_level) const;
  TUniversalCADObject* SearchObjectBySortOrder(int32_t sort_order, bool only_one_level) const;
  TUniversalCADObject* SearchObjectByEntityList(const TCAD_EntityList* list, bool only_one_level) const;
  TUniversalCADObject* SearchObjectByName(const std::u16string& name, bool only_one_level, bool check_uppercase) const;
  bool FindAndReplace_ParentID(int32_t old_id, int32_t new_id, bool set_changed, bool stop_after_first);
  std::u16string FindName_AlsEindeutig(const std::u16string& cur_name) const;
  int32_t GetParentID() const;
  int32_t CountOfAllObjects() const;
  TUniversalCADList* TopList();
  int32_t Level() const;
  TUniversalCADObject* Initialize_Standard(uint8_t typ_id);
  void UpdateLimits(geo::TPoint3D& emax, geo::TPoint3D& emin, bool only_visible_constructions);
  void NotifyEntityLists(TCAD_EntityList& sender);
  void PunktFang(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result, bool stop_after_first);
  void SearchConstruction_FromCAD3D(geo::ScreenPoint p, const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                    geo::ScreenPoint pmax, store::TIntegerList& selection);
  void FindEntities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax,
                               TCAD_ChooseList& selection);
  void FindEntities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax,
                                TCAD_ChooseList& selection);
  bool Entities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax);
  bool Entities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax);
  void DeleteNotUsedEntities(const std::vector<std::u16string>& handles);
  void DeleteEmptyObjects();
  TCAD_Entity* GetEntityByHandle(const std::u16string& handle, bool only_one_level) const;

  // CadObjectTree.
  bool HasObjectID(int32_t id) const override { return SearchObjectByID(id, false) != nullptr; }
  // The interface has no type parameter, so the standard setup through it starts from a floor, and
  // the node it returns is dropped.
  void InitializeStandard() override { Initialize_Standard(kTypFloor); }
  bool IsLayerUsed(int32_t layer_id) const override;
  bool IsStyleUsed(const std::u16string& name) const override;
  bool IsLTypeUsed(int32_t ltype_id) const override;
  bool IsDimStyleUsed(const std::u16string& handle) const override;
  void ClearAllLtypeELists() override;
  TCAD_Entity* FindEntityByHandle(const std::u16string& handle) const override {
    return GetEntityByHandle(handle, false);
  }
  void Render(TRenderContextInfo& rci, const TDrawOptions& options, const TParentDrawStates& pds,
              TRenderMode mode) override;

 private:
  template <typename Pred>
  TUniversalCADObject* SearchDepthFirst(const Pred& pred, bool only_one_level) const;
  template <typename Pred>
  bool AnyEntity(const Pred& pred) const;
  // Tells the document that its drawing changed.
  void TreeChanged();

  // Not owned; the document holds the top list and must outlive it.
  TCAD_Document* FDocument;
  TUniversalCADObject* FParentObject;
  // Nodes are held by pointer, so the addresses handed out by Items and the searches survive a
  // growing or reordered vector. They end when the node itself is destroyed.
  std::vector<std::unique_ptr<TUniversalCADObject>> FItems;
};

}  // namespace velta::cad
