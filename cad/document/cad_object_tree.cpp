/*
 * Keeps the drawing's tree of floors, groups and constructions, and the list of chosen entities.
 * Lists and objects alternate: a list owns its objects, and an object may own a child list and an
 * entity list, while plain pointers lead back up to the parent list, the parent object and the
 * document. Change marks travel up these pointers and end in the document's DrawingChanged;
 * searches, picking, limits and drawing travel down, a node before its children. New floors,
 * groups and constructions take their ID from the document and become its current ones, so
 * creating them needs a list with a document.
 */
#include "cad/document/cad_object_tree.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "cad/document/cad_document.h"

namespace velta::cad {

namespace {

// Converts one UTF-16 unit at a time, so the length never changes and a surrogate pair is not
// treated as one character. The result of towupper depends on the C locale in force.
std::u16string Upper(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  return r;
}

}  // namespace

// ---- TCAD_ChooseList ---------------------------------------------------

int32_t TCAD_ChooseList::Add(TCAD_Entity* entity) {
  // Neither null nor an entity already in the list is turned away, so the new entry is always the
  // last one and its index is Count() - 1.
  List.push_back(entity);
  if (entity) entity->SetChoosed(true);
  return Count() - 1;
}

// An index out of range is ignored. The chosen mark is taken off before the entry goes, since the
// list is the only way to the entity here.
void TCAD_ChooseList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  if (TCAD_Entity* e = List[static_cast<size_t>(index)]) e->SetChoosed(false);
  List.erase(List.begin() + index);
}

void TCAD_ChooseList::Clear() {
  // Goes through Delete so that each entity loses its chosen mark; emptying the vector directly
  // would leave the marks set. Running from the end means that no entries have to be shifted.
  for (int32_t i = Count() - 1; i >= 0; --i) Delete(i);
}

int32_t TCAD_ChooseList::IndexOf(const TCAD_Entity* entity) const {
  auto it = std::find(List.begin(), List.end(), entity);
  return it == List.end() ? -1 : static_cast<int32_t>(it - List.begin());
}

void TCAD_ChooseList::NotifyChangeAllEntities() {
  for (TCAD_Entity* e : List)
    if (e) e->NotifyChange(nullptr);
}

void TCAD_ChooseList::Move_AllEntities(const geo::TPoint3D& relativ) {
  for (TCAD_Entity* e : List)
    if (e) e->Move_(relativ);
}

// ---- TUniversalCADObject -----------------------------------------------

TUniversalCADObject::TUniversalCADObject(int32_t id, uint8_t typ_id, int32_t parent_id, const std::u16string& name,
                                         TUniversalCADList* parent_list)
    : FName(name), FID(id), FParentID(parent_id), FTypID(typ_id), FParentList(parent_list) {
  // The parent list is already set by the initialiser list, so the document can be reached here.
  // An object created without a list, or in a list without a document, keeps the defaults of these
  // fields.
  if (TCAD_Document* doc = GetCADDocument()) {
    LastUpdate = doc->LastUpdate;
    UpdateNr = doc->UpdateNr;
    SecurityValue = doc->SecurityValue;
    SortOrder = doc->SortOrder;
  }
}

TUniversalCADObject::~TUniversalCADObject() {
  // Done in the body, while the object that the entity list and the child list point back to is
  // still whole. The object's own entities go before its children.
  if (FEntities) FEntities->Clear();
  FEntities.reset();
  FChildList.reset();
}

void TUniversalCADObject::SetName(const std::u16string& v) {
  FName = v;
  SetStatus_Changed(true);
}
void TUniversalCADObject::SetID(int32_t v) {
  FID = v;
  SetStatus_Changed(true);
}
void TUniversalCADObject::SetParentID(int32_t v) {
  FParentID = v;
  SetStatus_Changed(true);
}
void TUniversalCADObject::SetTypID(uint8_t v) {
  FTypID = v;
  SetStatus_Changed(true);
}
void TUniversalCADObject::SetCustomName(const std::u16string& v) {
  FCustomName = v;
  SetStatus_Changed(true);
}
// Setting the value it already has leaves no change mark, unlike the setters above, which mark the
// object on every call.
void TUniversalCADObject::SetVisible(bool v) {
  if (FVisible == v) return;
  FVisible = v;
  SetStatus_Changed(true);
}

// Bit 8 of StatusDef is the change mark. Clearing it affects this object alone, whereas setting it
// climbs through all parents and tells the document at each step: a change to a construction
// inside a group inside a floor marks three objects and calls DrawingChanged three times.
void TUniversalCADObject::SetStatus_Changed(bool v) {
  if (!v) {
    StatusDef &= static_cast<uint8_t>(~8);
    return;
  }
  StatusDef |= 8;
  if (TCAD_Document* doc = GetCADDocument()) doc->DrawingChanged();
  if (FParentList && FParentList->ParentObject()) FParentList->ParentObject()->SetStatus_Changed(true);
}

void TUniversalCADObject::SetStatus_StandardObject(bool v) {
  // Changes bit 128 only and keeps the others: 8 becomes 136 when set, and 136 becomes 8 again
  // when cleared. Both directions count as a change.
  StatusDef = v ? (StatusDef | 128) : (StatusDef & static_cast<uint8_t>(~128));
  SetStatus_Changed(true);
}

CadTreeNode* TUniversalCADObject::OwnerNode() const { return FParentList ? FParentList->ParentObject() : nullptr; }

TCAD_Document* TUniversalCADObject::GetCADDocument() const {
  return FParentList ? FParentList->CADDocument() : nullptr;
}

// Writes the fields directly, so the copy takes over the source's change mark instead of getting
// one of its own. It also takes over the source's ID and parent ID; the parent list stays that of
// this object. The source must not be this object or lie below it, because the old entities and
// children are cleared before the new ones are read.
void TUniversalCADObject::Assign(const TUniversalCADObject& source, bool assign_entities, bool assign_child_list) {
  FName = source.FName;
  FID = source.FID;
  FParentID = source.FParentID;
  FTypID = source.FTypID;
  CanMove = source.CanMove;
  FVisible = source.FVisible;
  StatusDef = source.StatusDef;
  CustomStatus = source.CustomStatus;
  if (assign_entities) {
    if (FEntities) FEntities->Clear();
    // Asks about this level only, so a true answer also guarantees that source.FEntities is not
    // null.
    if (source.HasObjectEntities(true)) {
      PrepareEntityList();
      FEntities->assign(source.FEntities.get());
    }
  }
  if (assign_child_list) {
    if (FChildList) FChildList->Clear();
    if (source.HasObjectChilds()) {
      PrepareChildList();
      for (int32_t i = 0; i < source.FChildList->Count(); ++i) {
        // The ID, type and name given here are placeholders; the Assign that follows overwrites
        // all three with those of the source's child, and copies its whole subtree.
        TUniversalCADObject* n = FChildList->NewItem(-88, 88, u"Assign_Name");
        n->Assign(*source.FChildList->Items(i), true, true);
      }
    }
  }
}

bool TUniversalCADObject::HasObjectChilds() const { return FChildList && FChildList->Count() > 0; }

// With only_one_level the answer covers the object's own entities; otherwise it is true as soon as
// an object at any depth below has one. Visibility and the deleted status play no part.
bool TUniversalCADObject::HasObjectEntities(bool only_one_level) const {
  if (FEntities && FEntities->Count() > 0) return true;
  if (only_one_level || !FChildList) return false;
  for (int32_t i = 0; i < FChildList->Count(); ++i)
    if (FChildList->Items(i)->HasObjectEntities(false)) return true;
  return false;
}

void TUniversalCADObject::PrepareChildList() {
  // The child list receives the document known at this moment. If the object has no parent list
  // yet, that is null, and NewFloor, NewGroup and NewConstruction on the child list will throw.
  if (!FChildList) FChildList = std::make_unique<TUniversalCADList>(this, GetCADDocument());
}

void TUniversalCADObject::PrepareEntityList() {
  // Keeps an existing list with its entities, which is why Initialize_Standard can be called
  // repeatedly on the same object.
  if (FEntities) return;
  FEntities = std::make_unique<TCAD_EntityList>(GetCADDocument(), TEntityListType::eltStandard);
  FEntities->SetParentObject(this);
}

// Floors and groups get a child list, constructions an entity list. An object of another type gets
// neither, so its lists must be expected to be null.
void TUniversalCADObject::Initialize_Standard() {
  if (FTypID == kTypFloor || FTypID == kTypGroup)
    PrepareChildList();
  else if (FTypID == kTypConstruction)
    PrepareEntityList();
}

// Climbs until it reaches an object whose list has no parent object. For an object at the root, or
// one without a list, that is the object itself.
TUniversalCADObject* TUniversalCADObject::TopObject() {
  TUniversalCADObject* o = this;
  while (o->FParentList && o->FParentList->ParentObject()) o = o->FParentList->ParentObject();
  return o;
}

// True only if this object and all its parents are visible; the climb ends at the first hidden
// one.
bool TUniversalCADObject::Parentsvisible() const {
  if (!FVisible) return false;
  const TUniversalCADObject* p = FParentList ? FParentList->ParentObject() : nullptr;
  return p == nullptr || p->Parentsvisible();
}

std::u16string TUniversalCADObject::NameWithParent(const std::u16string& delimiter) const {
  const TUniversalCADObject* p = FParentList ? FParentList->ParentObject() : nullptr;
  // The recursion puts the outermost name first: floor "A", group "B" and construction "C" with
  // the delimiter "/" give "A/B/C". An object at the root gives its name without a delimiter.
  return p ? p->NameWithParent(delimiter) + delimiter + FName : FName;
}

// Both corners are passed on by reference, so one pair gathers the extents of the whole subtree. A
// deleted object is left out with its children, even when hidden ones are wanted.
void TUniversalCADObject::UpdateLimits(geo::TPoint3D& emax, geo::TPoint3D& emin, bool only_visible) {
  if (Status_Deleted() || (!FVisible && only_visible)) return;
  if (FEntities) FEntities->max_min_extents(emax, emin);
  if (FChildList) FChildList->UpdateLimits(emax, emin, only_visible);
}

// A hidden object ends the search for its whole subtree. The child list calls this method again on
// each of its objects, so the two classes descend in turn. Hits are added to what the selection
// already holds and are marked as chosen by its Add.
void TUniversalCADObject::FindEntities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                                  geo::ScreenPoint pmax, TCAD_ChooseList& selection) {
  if (!FVisible) return;
  if (FEntities)
    for (int32_t i = 0; i < FEntities->Count(); ++i) {
      TCAD_Entity* e = FEntities->GetEntity(i);
      if (e->IsInsideRect3D(fci, pmin, pmax) && e->IsLayerVisible()) selection.Add(e);
    }
  if (FChildList) FChildList->FindEntities_InsideRect(fci, pmin, pmax, selection);
}

void TUniversalCADObject::FindEntities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                                   geo::ScreenPoint pmax, TCAD_ChooseList& selection) {
  if (!FVisible) return;
  if (FEntities)
    for (int32_t i = 0; i < FEntities->Count(); ++i) {
      TCAD_Entity* e = FEntities->GetEntity(i);
      if (e->IsTouchRect3D(fci, pmin, pmax) && e->IsLayerVisible()) selection.Add(e);
    }
  if (FChildList) FChildList->FindEntities_TouchedRect(fci, pmin, pmax, selection);
}

// Answers the question without a selection: it stops at the first hit and sets no chosen marks.
bool TUniversalCADObject::Entities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                              geo::ScreenPoint pmax) {
  if (!FVisible) return false;
  if (FEntities)
    for (int32_t i = 0; i < FEntities->Count(); ++i) {
      TCAD_Entity* e = FEntities->GetEntity(i);
      if (e->IsInsideRect3D(fci, pmin, pmax) && e->IsLayerVisible()) return true;
    }
  return FChildList && FChildList->Entities_InsideRect(fci, pmin, pmax);
}

bool TUniversalCADObject::Entities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                               geo::ScreenPoint pmax) {
  if (!FVisible) return false;
  if (FEntities)
    for (int32_t i = 0; i < FEntities->Count(); ++i) {
      TCAD_Entity* e = FEntities->GetEntity(i);
      if (e->IsTouchRect3D(fci, pmin, pmax) && e->IsLayerVisible()) return true;
    }
  return FChildList && FChildList->Entities_TouchedRect(fci, pmin, pmax);
}

// Reaches every entity list of the subtree, hidden and deleted objects included; the sender's own
// list is not left out.
void TUniversalCADObject::NotifyEntityLists(TCAD_EntityList& sender) {
  if (FEntities) FEntities->EntitiesChanged(sender);
  if (FChildList) FChildList->NotifyEntityLists(sender);
}

// ---- TUniversalCADList -------------------------------------------------

TUniversalCADList::TUniversalCADList(TUniversalCADObject* parent_object, TCAD_Document* document)
    : FDocument(document), FParentObject(parent_object) {}

TUniversalCADList::~TUniversalCADList() = default;

// Hands the objects to the caller instead of freeing them. Their parent list pointer still names
// this list, so whoever puts them elsewhere has to set it, as AddWithParent does.
std::vector<std::unique_ptr<TUniversalCADObject>> TUniversalCADList::ClearListOnly() {
  std::vector<std::unique_ptr<TUniversalCADObject>> r;
  r.swap(FItems);
  TreeChanged();
  return r;
}

// Takes ownership but leaves the item's parent list and parent ID as they are; AddWithParent sets
// both.
int32_t TUniversalCADList::Add(std::unique_ptr<TUniversalCADObject> item) {
  FItems.push_back(std::move(item));
  TreeChanged();
  return Count() - 1;
}

int32_t TUniversalCADList::AddWithParent(std::unique_ptr<TUniversalCADObject> item) {
  // The list has to be set before the ID, because SetParentID marks the change upwards through the
  // parent list and would otherwise inform the old parents, or none.
  item->SetParentList(this);
  item->SetParentID(GetParentID());
  return Add(std::move(item));
}

TUniversalCADObject* TUniversalCADList::NewItem(int32_t id, uint8_t typ_id, const std::u16string& name) {
  auto o = std::make_unique<TUniversalCADObject>(id, typ_id, GetParentID(), name, this);
  // The pointer is taken before the move leaves o empty. The list owns the object, so the pointer
  // is valid only as long as the object stays in it.
  TUniversalCADObject* p = o.get();
  Add(std::move(o));
  return p;
}

namespace {
TCAD_Document& RequireDoc(TCAD_Document* d) {
  if (d == nullptr) throw std::logic_error("object tree without document");
  return *d;
}
}  // namespace

// A floor never starts empty: NewGroup adds a group, which in turn adds a construction. One call
// therefore uses three IDs and leaves all three new objects current in the document. Each object
// is in its list before the next ID is requested.
TUniversalCADObject* TUniversalCADList::NewFloor(const std::u16string& name) {
  TCAD_Document& doc = RequireDoc(FDocument);
  TUniversalCADObject* f = NewItem(doc.FindNextFreeID(), kTypFloor, name);
  f->Initialize_Standard();
  doc.CurrentFloor = f;
  TUniversalCADObject* g = f->ChildList()->NewGroup(u"Standard");
  g->Initialize_Standard();
  g->SetStatus_StandardObject(true);
  return f;
}

TUniversalCADObject* TUniversalCADList::NewGroup(const std::u16string& name) {
  TCAD_Document& doc = RequireDoc(FDocument);
  TUniversalCADObject* g = NewItem(doc.FindNextFreeID(), kTypGroup, name);
  g->Initialize_Standard();
  // Only the first group of a list is marked as standard. The construction created with a group is
  // marked every time, so a second group is not standard but its construction is.
  if (Count() == 1) g->SetStatus_StandardObject(true);
  TUniversalCADObject* c = g->ChildList()->NewConstruction(u"Standard");
  c->Initialize_Standard();
  c->SetStatus_StandardObject(true);
  doc.CurrentGroup = g;
  return g;
}

// Changes only the current construction; the current group and floor stay, even if this list
// belongs to another group.
TUniversalCADObject* TUniversalCADList::NewConstruction(const std::u16string& name) {
  TCAD_Document& doc = RequireDoc(FDocument);
  TUniversalCADObject* c = NewItem(doc.FindNextFreeID(), kTypConstruction, name);
  c->Initialize_Standard();
  if (Count() == 1) c->SetStatus_StandardObject(true);
  doc.CurrentConstruction = c;
  return c;
}

TUniversalCADObject* TUniversalCADList::CopyItem(const TUniversalCADObject& item, bool copy_entities,
                                                 bool /*copy_blocks*/, bool copy_child_lists) {
  // Placeholders again, replaced by Assign. The copy hangs in this list but has the ID and parent
  // ID of the item, so a caller that needs distinct IDs must assign a new one.
  TUniversalCADObject* n = NewItem(-88, 88, u"");
  n->Assign(item, copy_entities, copy_child_lists);
  return n;
}

// An index equal to Count() appends. The item is taken over in either case: if the index is
// refused, it is freed when the method returns false. Parent list and parent ID are not set here.
bool TUniversalCADList::Insert(int32_t index, std::unique_ptr<TUniversalCADObject> item) {
  if (index < 0 || index > Count()) return false;
  FItems.insert(FItems.begin() + index, std::move(item));
  TreeChanged();
  return true;
}

// Throws on a bad index, unlike Insert, which returns false. The removed object is returned to the
// caller, or null if do_free is set.
std::unique_ptr<TUniversalCADObject> TUniversalCADList::Delete(int32_t index, bool do_free, bool only_one_level) {
  if (index < 0 || index >= Count()) throw std::out_of_range("list index out of bounds");
  std::unique_ptr<TUniversalCADObject> o = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  TreeChanged();
  if (!only_one_level)
    for (auto& it : FItems)
      if (it->HasObjectChilds()) it->ChildList()->Delete(index, do_free, false);
  if (do_free) o.reset();
  return o;
}

std::unique_ptr<TUniversalCADObject> TUniversalCADList::Remove(const TUniversalCADObject& item, bool do_free,
                                                               bool only_one_level) {
  // The id is taken before anything is freed: item may be one of the removed.
  return RemoveByID(item.ID(), do_free, only_one_level);
}

// Removes the first object with the ID on this level. The return value covers this level only: it
// is null when nothing matched here, and also when do_free is set.
std::unique_ptr<TUniversalCADObject> TUniversalCADList::RemoveByID(int32_t id, bool do_free, bool only_one_level) {
  std::unique_ptr<TUniversalCADObject> removed;
  const int32_t i = IndexOfID(id);
  if (i >= 0) {
    removed = std::move(FItems[static_cast<size_t>(i)]);
    FItems.erase(FItems.begin() + i);
    TreeChanged();
  }
  if (!only_one_level)
    for (auto& it : FItems)
      if (it->HasObjectChilds()) it->ChildList()->RemoveByID(id, do_free, false);
  if (do_free) removed.reset();
  return removed;
}

void TUniversalCADList::Exchange(int32_t i1, int32_t i2) {
  // Bounds are checked by at(), which throws before anything is swapped.
  std::swap(FItems.at(static_cast<size_t>(i1)), FItems.at(static_cast<size_t>(i2)));
  TreeChanged();
}

void TUniversalCADList::Move(int32_t cur, int32_t to) {
  if (cur < 0 || cur >= Count() || to < 0 || to >= Count()) throw std::out_of_range("list index out of bounds");
  auto o = std::move(FItems[static_cast<size_t>(cur)]);
  FItems.erase(FItems.begin() + cur);
  // The target index counts after the removal, so the object ends up exactly at it: moving 0 to 2
  // in A B C D first leaves B C D and then gives B C A D.
  FItems.insert(FItems.begin() + to, std::move(o));
  TreeChanged();
}

void TUniversalCADList::Clear() {
  FItems.clear();
  TreeChanged();
}

// Reports a change of structure to the document without setting change marks on objects. A list
// without a document does nothing.
void TUniversalCADList::TreeChanged() {
  if (FDocument) FDocument->DrawingChanged();
}

int32_t TUniversalCADList::IndexOfName(const std::u16string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->Name() == name) return i;
  return -1;
}

int32_t TUniversalCADList::IndexOfID(int32_t id) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->ID() == id) return i;
  return -1;
}

// Tests an object before its children, and these before the next sibling. If several objects
// match, the first in that order wins, which holds for all the searches below.
template <typename Pred>
TUniversalCADObject* TUniversalCADList::SearchDepthFirst(const Pred& pred, bool only_one_level) const {
  for (auto& it : FItems) {
    if (pred(*it)) return it.get();
    if (!only_one_level && it->ChildList())
      if (TUniversalCADObject* r = it->ChildList()->SearchDepthFirst(pred, false)) return r;
  }
  return nullptr;
}

TUniversalCADObject* TUniversalCADList::SearchObjectByID(int32_t id, bool only_one_level) const {
  return SearchDepthFirst([id](const TUniversalCADObject& o) { return o.ID() == id; }, only_one_level);
}
TUniversalCADObject* TUniversalCADList::SearchObjectBySortOrder(int32_t so, bool only_one_level) const {
  return SearchDepthFirst([so](const TUniversalCADObject& o) { return o.SortOrder == so; }, only_one_level);
}
// The comparison is by address. Null is not a useful argument, as it matches the first object that
// has no entity list.
TUniversalCADObject* TUniversalCADList::SearchObjectByEntityList(const TCAD_EntityList* list,
                                                                 bool only_one_level) const {
  return SearchDepthFirst([list](const TUniversalCADObject& o) { return o.Entities() == list; }, only_one_level);
}
TUniversalCADObject* TUniversalCADList::SearchObjectByName(const std::u16string& name, bool only_one_level,
                                                           bool check_uppercase) const {
  if (!check_uppercase)
    return SearchDepthFirst([&](const TUniversalCADObject& o) { return o.Name() == name; }, only_one_level);
  // check_uppercase makes the search ignore case. The wanted name is converted once, the names of
  // the objects at each comparison.
  const std::u16string u = Upper(name);
  return SearchDepthFirst([&](const TUniversalCADObject& o) { return Upper(o.Name()) == u; }, only_one_level);
}

// Rewrites parent IDs only and moves no object to another list. With stop_after_first the search
// ends at the first object changed, at whatever depth; the result tells whether there was one.
bool TUniversalCADList::FindAndReplace_ParentID(int32_t old_id, int32_t new_id, bool set_changed,
                                                bool stop_after_first) {
  bool found = false;
  for (auto& it : FItems) {
    if (it->ParentID() == old_id) {
      // Written without the setter's change mark.
      const uint8_t keep = it->StatusDef;
      it->SetParentID(new_id);
      // Puts back this object's own bits only; the mark that SetParentID has passed up to the
      // parents and the document remains.
      it->StatusDef = keep;
      if (set_changed) it->SetStatus_Changed(true);
      found = true;
      if (stop_after_first) return true;
    }
    if (it->ChildList() && it->ChildList()->FindAndReplace_ParentID(old_id, new_id, set_changed, stop_after_first)) {
      found = true;
      if (stop_after_first) return true;
    }
  }
  return found;
}

// Appends the lowest free number, counting from 1: with "Wall" and "Wall1" taken, "Wall" becomes
// "Wall2". Names are compared with case, in this list and below it, not above. An empty name stays
// empty.
std::u16string TUniversalCADList::FindName_AlsEindeutig(const std::u16string& cur_name) const {
  if (cur_name.empty()) return u"";
  if (!SearchObjectByName(cur_name, false, false)) return cur_name;
  for (int n = 1;; ++n) {
    std::string num = std::to_string(n);
    std::u16string cand = cur_name + std::u16string(num.begin(), num.end());
    if (!SearchObjectByName(cand, false, false)) return cand;
  }
}

// 0 stands for the root, where no object owns the list.
int32_t TUniversalCADList::GetParentID() const { return FParentObject ? FParentObject->ID() : 0; }

int32_t TUniversalCADList::CountOfAllObjects() const {
  int32_t n = Count();
  for (auto& it : FItems)
    if (it->ChildList()) n += it->ChildList()->CountOfAllObjects();
  return n;
}

// Climbs through the parent objects to the root list, and stops early at an object that is not in
// a list.
TUniversalCADList* TUniversalCADList::TopList() {
  TUniversalCADList* l = this;
  while (l->FParentObject && l->FParentObject->ParentList()) l = l->FParentObject->ParentList();
  return l;
}

// Derived from the type number of the owning object, not by counting parents, so changing the type
// numbers would shift the levels.
int32_t TUniversalCADList::Level() const { return FParentObject ? FParentObject->TypID() - 98 : 1; }

TUniversalCADObject* TUniversalCADList::Initialize_Standard(uint8_t typ_id) {
  TUniversalCADObject* o = nullptr;
  if (typ_id == kTypFloor)
    o = NewFloor(u"Standard");
  else if (typ_id == kTypGroup)
    o = NewGroup(u"Standard");
  else if (typ_id == kTypConstruction)
    o = NewConstruction(u"Standard");
  // Set here because NewFloor does not mark the floor and NewGroup and NewConstruction mark only
  // the first in a list. An unknown type creates nothing and returns null.
  if (o) o->StatusDef |= 128;
  return o;
}

void TUniversalCADList::UpdateLimits(geo::TPoint3D& emax, geo::TPoint3D& emin, bool only_visible) {
  for (auto& it : FItems) {
    if (!it->Visible() && only_visible) continue;
    if (it->Entities()) it->Entities()->max_min_extents(emax, emin);
    if (it->ChildList()) it->ChildList()->UpdateLimits(emax, emin, only_visible);
  }
}

void TUniversalCADList::NotifyEntityLists(TCAD_EntityList& sender) {
  for (auto& it : FItems) it->NotifyEntityLists(sender);
}

// All entity lists work on the same result, so each can build on what earlier ones found. With
// stop_after_first the result must arrive without an entity, or the walk ends after the first
// visible object.
void TUniversalCADList::PunktFang(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result,
                                  bool stop_after_first) {
  for (auto& it : FItems) {
    if (!it->Visible() || it->Status_Deleted()) continue;
    if (it->Entities()) it->Entities()->ClosestVertex(p, fci, result);
    if (stop_after_first && result.Entity) return;
    if (it->ChildList()) {
      it->ChildList()->PunktFang(p, fci, result, stop_after_first);
      if (stop_after_first && result.Entity) return;
    }
  }
}

void TUniversalCADList::SearchConstruction_FromCAD3D(geo::ScreenPoint p, const TFangContextInfo& fci,
                                                     geo::ScreenPoint pmin, geo::ScreenPoint pmax,
                                                     store::TIntegerList& selection) {
  for (auto& it : FItems) {
    // ShellFang switched off excludes the object together with everything below it, just as being
    // hidden or deleted does.
    if (!it->Visible() || !it->ShellFang || it->Status_Deleted()) continue;
    if (TCAD_EntityList* el = it->Entities()) {
      for (int32_t i = 0; i < el->Count(); ++i) {
        TCAD_Entity* e = el->GetEntity(i);
        if (!e->IsLayerVisible()) continue;
        // The point test also catches an entity that encloses the point while its outline lies
        // outside the pick rectangle.
        if (e->IsTouchRect3D(fci, pmin, pmax) || e->Is_Point_Inside_Object3D(p, fci)) {
          if (it->TypID() == kTypConstruction || it->TypID() == 3) {
            selection.NewItem(it->ID());
            // One hit is enough; going on would enter the same ID once for each further entity
            // hit.
            break;
          }
        }
      }
    }
    if (it->ChildList()) it->ChildList()->SearchConstruction_FromCAD3D(p, fci, pmin, pmax, selection);
  }
}

void TUniversalCADList::FindEntities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                                geo::ScreenPoint pmax, TCAD_ChooseList& selection) {
  for (auto& it : FItems) it->FindEntities_InsideRect(fci, pmin, pmax, selection);
}
void TUniversalCADList::FindEntities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                                 geo::ScreenPoint pmax, TCAD_ChooseList& selection) {
  for (auto& it : FItems) it->FindEntities_TouchedRect(fci, pmin, pmax, selection);
}

// Handles the entities itself instead of calling the object's method of the same name, and passes
// over those with flag 0x40. Flag and layer are checked before the rectangle.
bool TUniversalCADList::Entities_InsideRect(const TFangContextInfo& fci, geo::ScreenPoint pmin, geo::ScreenPoint pmax) {
  for (auto& it : FItems) {
    if (!it->Visible()) continue;
    if (TCAD_EntityList* el = it->Entities())
      for (int32_t i = 0; i < el->Count(); ++i) {
        TCAD_Entity* e = el->GetEntity(i);
        if ((e->ZQFlag() & 0x40) == 0 && e->IsLayerVisible() && e->IsInsideRect3D(fci, pmin, pmax)) return true;
      }
    if (it->ChildList() && it->ChildList()->Entities_InsideRect(fci, pmin, pmax)) return true;
  }
  return false;
}

bool TUniversalCADList::Entities_TouchedRect(const TFangContextInfo& fci, geo::ScreenPoint pmin,
                                             geo::ScreenPoint pmax) {
  for (auto& it : FItems) {
    if (!it->Visible()) continue;
    if (TCAD_EntityList* el = it->Entities())
      for (int32_t i = 0; i < el->Count(); ++i) {
        TCAD_Entity* e = el->GetEntity(i);
        if ((e->ZQFlag() & 0x40) == 0 && e->IsLayerVisible() && e->IsTouchRect3D(fci, pmin, pmax)) return true;
      }
    if (it->ChildList() && it->ChildList()->Entities_TouchedRect(fci, pmin, pmax)) return true;
  }
  return false;
}

// Looks at hidden and deleted objects too, so a layer, line type or style counts as used even if
// only an invisible entity refers to it.
template <typename Pred>
bool TUniversalCADList::AnyEntity(const Pred& pred) const {
  for (auto& it : FItems) {
    if (TCAD_EntityList* el = it->Entities())
      for (int32_t i = 0; i < el->Count(); ++i)
        if (pred(*el->GetEntity(i))) return true;
    if (it->ChildList() && it->ChildList()->AnyEntity(pred)) return true;
  }
  return false;
}

bool TUniversalCADList::IsLayerUsed(int32_t id) const {
  return AnyEntity([id](const TCAD_Entity& e) { return e.LayerID() == id; });
}
bool TUniversalCADList::IsLTypeUsed(int32_t id) const {
  return AnyEntity([id](const TCAD_Entity& e) { return e.LinetypeID() == id; });
}
bool TUniversalCADList::IsStyleUsed(const std::u16string& name) const {
  return AnyEntity([&](const TCAD_Entity& e) { return e.UsesTextStyle(name); });
}
bool TUniversalCADList::IsDimStyleUsed(const std::u16string& handle) const {
  return AnyEntity([&](const TCAD_Entity& e) { return e.UsesDimStyle(handle); });
}

void TUniversalCADList::ClearAllLtypeELists() {
  for (auto& it : FItems) {
    if (it->Entities()) it->Entities()->ClearAllLtypeELists();
    if (it->ChildList()) it->ChildList()->ClearAllLtypeELists();
  }
}

// The handles name the entities to keep. An empty vector therefore removes every entity of the
// subtree, while the objects themselves stay.
void TUniversalCADList::DeleteNotUsedEntities(const std::vector<std::u16string>& handles) {
  for (auto& it : FItems) {
    if (TCAD_EntityList* el = it->Entities())
      for (int32_t i = el->Count() - 1; i >= 0; --i) {
        TCAD_Entity* e = el->GetEntity(i);
        if (std::find(handles.begin(), handles.end(), e->Entityhandle()) == handles.end()) {
          el->RemoveEntity(e, true);
          it->SetStatus_Changed(true);
        }
      }
    if (it->ChildList()) it->ChildList()->DeleteNotUsedEntities(handles);
  }
}

// Works from the bottom up and backwards, so erasing does not disturb the indexes still to come.
// Only constructions without entities at any depth are affected, and never one named exactly
// "Standard"; emptied groups and floors stay. With a negative ID the object is erased, otherwise
// it is only marked as deleted and remains in the list, where Render and picking pass over it.
void TUniversalCADList::DeleteEmptyObjects() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TUniversalCADObject* o = Items(i);
    if (o->ChildList()) o->ChildList()->DeleteEmptyObjects();
    if (o->TypID() == kTypConstruction && !o->HasObjectEntities(false) && o->Name() != u"Standard") {
      if (o->ID() < 0)
        FItems.erase(FItems.begin() + i);
      else
        o->SetStatus_Deleted(true);
    }
  }
}

// An object's own entities are searched before those of its children, and the first match is
// returned.
TCAD_Entity* TUniversalCADList::GetEntityByHandle(const std::u16string& handle, bool only_one_level) const {
  for (auto& it : FItems) {
    if (it->Entities())
      if (TCAD_Entity* e = it->Entities()->GetEntityByHandle(handle)) return e;
    if (!only_one_level && it->ChildList())
      if (TCAD_Entity* e = it->ChildList()->GetEntityByHandle(handle, false)) return e;
  }
  return nullptr;
}

void TUniversalCADList::Render(TRenderContextInfo& rci, const TDrawOptions& options, const TParentDrawStates& pds,
                               TRenderMode mode) {
  // With either of these draw items set, the test against the selection below is not applied, so
  // selected objects are drawn as well.
  const bool linked =
      (options.DrawItems & (DrawItemBit(TDrawItem::diShellFang) | DrawItemBit(TDrawItem::diLinked))) != 0;
  for (auto& it : FItems) {
    bool drawn = it->Visible() && !it->Status_Deleted();
    if (linked) {
      if ((options.DrawItems & DrawItemBit(TDrawItem::diShellFang)) != 0) drawn = drawn && it->ShellFang;
    } else if (drawn && options.SelectDrawStyle == TSelectDrawStyle::sdNotSelected && FDocument != nullptr) {
      // In the pass for unselected objects, one whose ID is in the pick tool's selection is left
      // out together with its children, so that it is not drawn in the plain style too.
      drawn = FDocument->Fang().SelectedConstr.IndexOf(it->ID()) < 0;
    }
    if (!drawn) continue;
    if (it->HasObjectEntities(true)) it->Entities()->Render_Primitives(rci, options.SelectDrawStyle, pds, mode);
    // The children get the same options, parent states and mode, so one call draws the whole
    // subtree for a single render mode.
    if (it->HasObjectChilds()) it->ChildList()->Render(rci, options, pds, mode);
  }
}

}  // namespace velta::cad
