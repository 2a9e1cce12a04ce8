/*
 * Implements the owning, ordered list that forms one level of an object tree; an object can hold a
 * child list, whose parent object leads back up. Changes of the list keep the position cached in
 * each object equal to its index, which IndexOfObject relies on. The searches share a depth-first
 * walk, and several calculations reuse it with a predicate that refuses each object.
 * InitializeSearchNext stores raw pointers that GetNextObject goes through, so the objects must
 * stay alive during such an iteration. Loading and saving handle the list frame here and leave the
 * object frames to the objects.
 */
#include "objectstore/universal_list.h"

#include <algorithm>

#include "objectstore/shell_sort.h"

namespace velta::store {

// Without a parent object the list is the top of its tree: the climb in TopList ends here and the
// parent ids read 0.
TUniversalList::TUniversalList(TUniversalObject* parent_object) : parent_object_(parent_object) {}

// The status changes before the objects go, so that anything asking the list while they are
// destroyed sees that it is being torn down.
TUniversalList::~TUniversalList() {
  status_ = lsDestroying;
  items_.clear();
}

// NewItem copies these two ids into new objects, so 0 and 0 mark an object of the top list.
int32_t TUniversalList::GetParentID() const { return parent_object_ ? parent_object_->ID() : 0; }
uint8_t TUniversalList::GetParentID2() const { return parent_object_ ? parent_object_->ID2() : 0; }

// The objects handed back are dropped at once and therefore destroyed, at a time when the list is
// already empty and reset.
void TUniversalList::Clear() { ClearListOnly(); }

// Empties the list without destroying the objects: ownership passes to the caller in list order.
// The iteration snapshot has to go as well, since its raw pointers could outlive the objects. The
// frame fields return to their starting values.
std::vector<std::unique_ptr<TUniversalObject>> TUniversalList::ClearListOnly() {
  std::vector<std::unique_ptr<TUniversalObject>> out;
  out.reserve(items_.size());
  for (auto& o : items_) out.push_back(o.Release());
  items_.clear();
  DeInitializeSearchNext();
  search_next_kind_ = 0;
  last_update_ = 36526.0;
  update_nr_ = 0;
  zuordnung_nr_ = 0;
  super_protection_ = false;
  return out;
}

// Exchanges objects and frame fields, while each list keeps its own parent object. The objects
// must be told their new list; their cached positions remain right because the order within each
// group does not change.
void TUniversalList::SwapContent(TUniversalList& other) {
  items_.swap(other.items_);
  std::swap(last_update_, other.last_update_);
  std::swap(update_nr_, other.update_nr_);
  std::swap(zuordnung_nr_, other.zuordnung_nr_);
  std::swap(super_protection_, other.super_protection_);
  for (auto& o : items_) o->SetParentList(this);
  for (auto& o : other.items_) o->SetParentList(&other);
  // Child lists of the moved objects keep their parent objects.
}

// ---- item access --------------------------------------------------------------------------

const TUniversalObject* TUniversalList::GetItem(int32_t index) const {
  // The upper bound is inclusive, hence Count() - 1. Insert passes Count() instead, since a
  // position just past the end is valid there.
  return CheckIndex(index, Count() - 1) ? At(index) : nullptr;
}
TUniversalObject* TUniversalList::GetItem(int32_t index) {
  return CheckIndex(index, Count() - 1) ? At(index) : nullptr;
}

int32_t TUniversalList::IndexOfObject(const TUniversalObject* obj) const {
  if (!obj) return -1;
  const int32_t cached = obj->InternListIndex();
  // The cached number counts only if the slot really holds this object; an object of another list
  // may carry a number that is in range here.
  if (cached >= 0 && cached < Count() && items_[static_cast<size_t>(cached)].get() == obj) return cached;
  // Every change of the list keeps the objects' positions (ReindexFrom), so
  // the search below is only for an object of another list; it changes
  // nothing.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == obj) return static_cast<int32_t>(i);
  }
  return -1;
}

// Looks at this level alone and returns the first hit, so later objects with the same pair of ids
// are not seen.
int32_t TUniversalList::IndexOfID(int32_t id, uint8_t id2) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->ID() == id && items_[i]->ID2() == id2) return static_cast<int32_t>(i);
  }
  return -1;
}

// Both sides go through AsciiUpper, so case is ignored here, while TypIDOfName below compares
// names exactly.
int32_t TUniversalList::IndexOfName(const std::u16string& name) const {
  const std::u16string up = AsciiUpper(name);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (AsciiUpper(items_[i]->Name()) == up) return static_cast<int32_t>(i);
  }
  return -1;
}

std::u16string TUniversalList::NameOfTypID(int32_t typ_id, bool only_one_level) const {
  const TUniversalObject* o = SearchObjectByTypID(typ_id, only_one_level);
  return o ? o->Name() : std::u16string();
}

// A missing name gives -1. FindNextFreeTypID starts its answers at -2, so a type id taken from
// there is not confused with this.
int32_t TUniversalList::TypIDOfName(const std::u16string& name, bool only_one_level) const {
  const TUniversalObject* o = SearchObjectByName(name, only_one_level, false);
  return o ? o->TypID() : -1;
}

namespace {
// The list at the top of the tree and its first object, as const as the list.
template <typename List>
List* TopListOf(List& list) {
  // Climbs from the parent object to the list holding it, until there is no parent object or that
  // object is in no list.
  List* l = &list;
  while (l->ParentObject() && l->ParentObject()->ParentList()) l = l->ParentObject()->ParentList();
  return l;
}
template <typename List>
auto TopItemOf(List& list) -> decltype(list.At(0)) {
  List* t = TopListOf(list);
  // An empty top list has no first object, so the answer is null and At is not called.
  return t->Count() ? t->At(0) : nullptr;
}
}  // namespace

const TUniversalList* TUniversalList::TopList() const { return TopListOf(*this); }
TUniversalList* TUniversalList::TopList() { return TopListOf(*this); }
const TUniversalObject* TUniversalList::TopItem() const { return TopItemOf(*this); }
TUniversalObject* TUniversalList::TopItem() { return TopItemOf(*this); }

// ---- adding ---------------------------------------------------------------------------------

TUniversalObject* TUniversalList::AppendObject(std::unique_ptr<TUniversalObject> obj) {
  // Count() is read before the object goes in, which makes it the index the object is about to
  // get.
  obj->SetInternListIndex(Count());
  items_.push_back(std::move(obj));
  return items_.back().get();
}

// Takes ownership in either case. With change_parent_list false the object's parent list pointer
// stays as it was, so the caller has to see to it. A null item adds nothing.
TUniversalObject* TUniversalList::Add(std::unique_ptr<TUniversalObject> item, bool change_parent_list) {
  if (!item) return nullptr;
  if (change_parent_list) item->SetParentList(this);
  return AppendObject(std::move(item));
}

// The ids are taken as given, without a test for duplicates; the parent ids come from this list's
// parent object.
TUniversalObject* TUniversalList::NewItem(int32_t id, uint8_t id2, int32_t typ_id, const std::u16string& name) {
  return AppendObject(std::make_unique<TUniversalObject>(id, id2, typ_id, GetParentID(), GetParentID2(), name, this));
}

// The start list only sets where used ids are looked for; the object itself is added to this list.
// Without a start list the whole tree is searched from the top, so the new pair differs from those
// in other branches too.
TUniversalObject* TUniversalList::NewItem(TUniversalList* start_list, int32_t typ_id, const std::u16string& name) {
  int32_t id;
  uint8_t id2;
  (start_list ? start_list : TopList())->FindNextFreeID(id, id2);
  return NewItem(id, id2, typ_id, name);
}

// The empty object is appended first, so it already has its list and position when Assign fills
// it. Its zero ids are mere placeholders until then.
TUniversalObject* TUniversalList::CopyItem(const TUniversalObject* item, bool copy_properties, bool copy_child_lists,
                                           int32_t max_child_level) {
  if (!item) return nullptr;
  TUniversalObject* o = NewItem(0, 0, 0, u"");
  o->Assign(*item, copy_properties, copy_child_lists, max_child_level);
  return o;
}

// An index equal to Count() appends. The parent list pointer is left alone, unlike in Add with its
// flag set. The item is taken by value, so it is destroyed if the index is refused.
bool TUniversalList::Insert(int32_t index, std::unique_ptr<TUniversalObject> item) {
  if (!item || !CheckIndex(index, Count())) return false;
  items_.insert(items_.begin() + index, std::move(item));
  ReindexFrom(index);
  return true;
}

// Copies the chain of ancestors down to the item, without siblings. For C below B below A the path
// is gathered as C, B, A and walked backwards, so that destination holds A, its child list B, and
// that one's C. Destination is cleared even when the answer is false, so it must not be a list
// that the item lives in.
bool TUniversalList::CopyRetureItems(const TUniversalObject* item, bool copy_properties,
                                     TUniversalList& destination) const {
  destination.Clear();
  if (!item || !item->ParentList()) return false;
  std::vector<const TUniversalObject*> path;
  for (const TUniversalObject* o = item; o; o = o->GetParentObject()) path.push_back(o);
  TUniversalList* target = &destination;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    TUniversalObject* c = target->CopyItem(*it, copy_properties, false, 0);
    // The last copy gets no child list, as nothing would be put into it.
    if (std::next(it) != path.rend()) target = c->PrepareChildList();
  }
  return true;
}

// ---- removing and reordering ------------------------------------------------------------------

void TUniversalList::ReindexFrom(int32_t index) {
  // Positions before the index are taken to be right already, so callers pass the lowest position
  // they changed.
  for (int32_t i = std::max(index, 0); i < Count(); ++i) items_[static_cast<size_t>(i)]->SetInternListIndex(i);
}

// Hands ownership to the caller and closes the gap; the objects behind it move down by one and get
// new positions. A bad index gives null.
std::unique_ptr<TUniversalObject> TUniversalList::Extract(int32_t index) {
  if (!CheckIndex(index, Count() - 1)) return nullptr;
  auto o = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  ReindexFrom(index);
  return o;
}

// The extracted object is a temporary and is destroyed at the end of this statement, after the
// list has been put in order.
bool TUniversalList::Delete(int32_t index) { return Extract(index) != nullptr; }

int32_t TUniversalList::DeleteIf(const std::function<bool(int32_t index)>& drop) {
  // Every answer first: a drop that fails leaves the list as it was.
  std::vector<bool> gone(items_.size());
  // The callback is given positions in the unchanged list, so it may look up objects by index
  // while deciding.
  for (size_t i = 0; i < items_.size(); ++i) gone[i] = drop(static_cast<int32_t>(i));
  // Holds the dropped objects until the function returns, so that they are destroyed only when
  // positions and size are right again.
  std::vector<std::unique_ptr<TUniversalObject>> removed;
  size_t kept = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (gone[i]) {
      removed.push_back(std::move(items_[i]));
      continue;
    }
    // Closes the gaps in one pass and keeps the order: with 1 and 3 dropped from five, the objects
    // 0, 2 and 4 land on 0, 1 and 2. Before the first gap both indexes agree and nothing has to
    // move.
    if (kept != i) items_[kept] = std::move(items_[i]);
    items_[kept]->SetInternListIndex(static_cast<int32_t>(kept));
    ++kept;
  }
  items_.resize(kept);
  return static_cast<int32_t>(removed.size());
}

// Searches this list and the levels below it and deletes from the list in which the object is
// found. The index returned belongs to that list, which need not be this one.
int32_t TUniversalList::Remove(int32_t id, uint8_t id2, int32_t typ_id) {
  TUniversalObject* o = SearchObject(id, id2, typ_id, false);
  if (!o || !o->ParentList()) return -1;
  return o->ParentList()->Remove_Objekt(o);
}

// Deletes from this level only. The answer is the position the object had, or -1 if it is null or
// in another list.
int32_t TUniversalList::Remove_Objekt(TUniversalObject* item) {
  const int32_t i = IndexOfObject(item);
  if (i < 0) return -1;
  return Delete(i) ? i : -1;
}

bool TUniversalList::Exchange(int32_t a, int32_t b) {
  if (!CheckIndex(a, Count() - 1) || !CheckIndex(b, Count() - 1)) return false;
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  // Only two objects changed places, so the rest needs no new positions. CustomSort swaps through
  // here and so keeps them right as well.
  items_[static_cast<size_t>(a)]->SetInternListIndex(a);
  items_[static_cast<size_t>(b)]->SetInternListIndex(b);
  return true;
}

// Both objects must be in this very list; a null or an object from elsewhere gives false and
// changes nothing.
bool TUniversalList::Exchange(TUniversalObject* a, TUniversalObject* b) {
  const int32_t ia = IndexOfObject(a), ib = IndexOfObject(b);
  if (ia < 0 || ib < 0) return false;
  return Exchange(ia, ib);
}

// The target is the index the object has afterwards: moving 0 to 2 in A B C D first leaves B C D
// and then gives B C A D. No object in front of the smaller index is affected, so renumbering
// starts there.
void TUniversalList::Move(int32_t cur, int32_t to) {
  if (cur == to) return;
  if (!CheckIndex(cur, Count() - 1) || !CheckIndex(to, Count() - 1)) return;
  auto o = std::move(items_[static_cast<size_t>(cur)]);
  items_.erase(items_.begin() + cur);
  items_.insert(items_.begin() + to, std::move(o));
  ReindexFrom(std::min(cur, to));
}

// The object is taken out before it is added, so it has one owner at a time. Both parents' child
// flags are then brought up to date, and the object is marked moved and changed and takes the
// parent ids of its new list. A move within the same list is refused.
bool TUniversalList::MoveObjectIntoOtherChildList(TUniversalObject* obj, TUniversalList* destination) {
  if (!obj || !destination || !obj->ParentList() || obj->ParentList() == destination) return false;
  TUniversalList* from = obj->ParentList();
  auto owned = from->Extract(from->IndexOfObject(obj));
  if (!owned) return false;
  if (from->parent_object_) from->parent_object_->SetChildsExists(from->Count() > 0);
  TUniversalObject* o = destination->Add(std::move(owned), true);
  o->SetStatus_Moved(true);
  o->SetStatus_Changed(true);
  o->SetParentID(destination->GetParentID());
  o->SetParentID2(destination->GetParentID2());
  if (destination->parent_object_) destination->parent_object_->SetChildsExists(true);
  return true;
}

// The number is what will be added, not the total: 10 on a list of 5 reserves room for 15.
bool TUniversalList::ReserveCapacity(int32_t n) {
  if (n <= 0) return false;
  items_.reserve(items_.size() + static_cast<size_t>(n));
  return true;
}

// The child lists are trimmed regardless of the flag; with_props decides about the property lists
// at each level.
void TUniversalList::ResetAllCapacity(bool with_props) {
  items_.shrink_to_fit();
  for (auto& o : items_) {
    if (o->ChildList()) o->ChildList()->ResetAllCapacity(with_props);
    if (with_props) {
      if (o->Props()) o->Props()->ResetCapacity();
      if (o->ShortProps()) o->ShortProps()->ResetCapacity();
      if (o->Refs()) o->Refs()->ResetCapacity();
    }
  }
}

// ---- searches -----------------------------------------------------------------------------------

namespace {
// The first answer of fn (a pointer) over the objects of the list's tree,
// depth-first in list order; fn takes objects as const as the list.
template <typename List, typename Fn>
auto FindInTree(List& list, bool one_level, const Fn& fn) -> decltype(fn(*list.At(0))) {
  // An object is tested before its children, and its children before the next object: A with child
  // A1, then B, is visited as A, A1, B. A function that returns null for each object thus makes a
  // full walk. HasObjectChilds is asked first, as the child list is dereferenced without a test.
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto& o = *list.At(i);
    if (auto found = fn(o)) return found;
    if (!one_level && o.HasObjectChilds(akAll)) {
      if (auto found = FindInTree(*o.ChildList(), false, fn)) return found;
    }
  }
  return nullptr;
}

template <typename List, typename Pred>
auto* ObjectInTree(List& list, bool one_level, const Pred& pred) {
  // Turns a yes-or-no test into the pointer answer FindInTree needs; the generic parameter carries
  // the constness of the list over to the result.
  return FindInTree(list, one_level, [&](auto& o) { return pred(o) ? &o : nullptr; });
}

// A match on the first level by parent and type, below it by parent alone.
template <typename List>
auto ByParent(List& list, int32_t pid, uint8_t pid2, int32_t typ_id, bool one) -> decltype(list.At(0)) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto* o = list.At(i);
    if (o->ParentID() == pid && o->ParentID2() == pid2 && o->TypID() == typ_id) return o;
    if (!one && o->HasObjectChilds(akAll)) {
      // The type is not passed on. Since the walk is depth-first, a child of the first object with
      // the right parent but another type is returned before a full match further along the first
      // level.
      if (auto* f = o->ChildList()->SearchObjectByParentID(pid, pid2, false)) return f;
    }
  }
  return nullptr;
}

bool NameEquals(const std::u16string& a, const std::u16string& b, bool lower) {
  // Folding is applied to both sides, so a caller need not lower the name itself.
  return lower ? LowerText(a) == LowerText(b) : a == b;
}

// A match on the first level by name and parent, below it by name alone.
template <typename List>
auto ByNameAndParent(List& list, const std::u16string& name, int32_t pid, bool one, bool lower)
    -> decltype(list.At(0)) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto* o = list.At(i);
    // Of the two parent ids only ParentID is compared here. The test applies to the first level;
    // children are matched by name.
    if (o->ParentID() == pid && NameEquals(o->Name(), name, lower)) return o;
    if (!one && o->HasObjectChilds(akAll)) {
      if (auto* f = o->ChildList()->SearchObjectByName(name, false, lower)) return f;
    }
  }
  return nullptr;
}

auto WithIdentity(int32_t id, uint8_t id2, int32_t typ_id) {
  return [=](const TUniversalObject& o) { return o.ID() == id && o.ID2() == id2 && o.TypID() == typ_id; };
}
auto WithID(int32_t id, uint8_t id2) {
  return [=](const TUniversalObject& o) { return o.ID() == id && o.ID2() == id2; };
}
auto WithParentID(int32_t pid, uint8_t pid2) {
  return [=](const TUniversalObject& o) { return o.ParentID() == pid && o.ParentID2() == pid2; };
}
// An object whose field (read by get) equals v.
template <typename Get, typename V>
auto With(Get get, V v) {
  // The getter and the value are copied into the closure, so the test does not depend on the
  // caller's variables.
  return [=](const TUniversalObject& o) { return get(o) == v; };
}
auto TypIdOf = [](const TUniversalObject& o) { return o.TypID(); };
auto SecurityValueOf = [](const TUniversalObject& o) { return o.SecurityValue(); };
auto SortOrderOf = [](const TUniversalObject& o) { return o.SortOrder(); };
auto ZuordnungNrOf = [](const TUniversalObject& o) { return o.ZuordnungNr(); };
auto ImageIndexOf = [](const TUniversalObject& o) { return o.ImageIndex(); };
auto SelectedIndexOf = [](const TUniversalObject& o) { return o.SelectedIndex(); };
// The pointer itself is compared, not what it points to.
auto DataOf = [](const TUniversalObject& o) -> const void* { return o.Data(); };
auto Named(const std::u16string& name, bool lower) {
  // Keeps a reference to the name, not a copy, so the closure may only be used while the caller's
  // string lives. The searches below use it up within the call.
  return [&name, lower](const TUniversalObject& o) { return NameEquals(o.Name(), name, lower); };
}
auto NamedWithSelectedIndex(const std::u16string& name, uint16_t si, bool lower) {
  return [&name, si, lower](const TUniversalObject& o) {
    return o.SelectedIndex() == si && NameEquals(o.Name(), name, lower);
  };
}
}  // namespace

// Also serves as a plain walk: FindNextFreeID, MaxItemDate and others pass a predicate that
// collects something and answers false, which keeps the search from stopping early.
const TUniversalObject* TUniversalList::SearchObjectIf(const std::function<bool(const TUniversalObject&)>& pred,
                                                       bool one) const {
  return ObjectInTree(*this, one, pred);
}
TUniversalObject* TUniversalList::SearchObjectIf(const std::function<bool(const TUniversalObject&)>& pred, bool one) {
  return ObjectInTree(*this, one, pred);
}

// The const and the plain overload run the same template, so they cannot differ in order or match;
// the constness of the list decides that of the result. Id, ID2 and type must agree, and the first
// hit in depth-first order wins.
const TUniversalObject* TUniversalList::SearchObject(int32_t id, uint8_t id2, int32_t typ_id, bool one) const {
  return ObjectInTree(*this, one, WithIdentity(id, id2, typ_id));
}
TUniversalObject* TUniversalList::SearchObject(int32_t id, uint8_t id2, int32_t typ_id, bool one) {
  return ObjectInTree(*this, one, WithIdentity(id, id2, typ_id));
}
const TUniversalObject* TUniversalList::SearchObjectByID(int32_t id, uint8_t id2, bool one) const {
  return ObjectInTree(*this, one, WithID(id, id2));
}
TUniversalObject* TUniversalList::SearchObjectByID(int32_t id, uint8_t id2, bool one) {
  return ObjectInTree(*this, one, WithID(id, id2));
}
// Finds the first object that names this parent, wherever it stands in the tree; the parent itself
// need not exist.
const TUniversalObject* TUniversalList::SearchObjectByParentID(int32_t pid, uint8_t pid2, bool one) const {
  return ObjectInTree(*this, one, WithParentID(pid, pid2));
}
TUniversalObject* TUniversalList::SearchObjectByParentID(int32_t pid, uint8_t pid2, bool one) {
  return ObjectInTree(*this, one, WithParentID(pid, pid2));
}
const TUniversalObject* TUniversalList::SearchObjectByParent(int32_t pid, uint8_t pid2, int32_t typ_id,
                                                             bool one) const {
  return ByParent(*this, pid, pid2, typ_id, one);
}
TUniversalObject* TUniversalList::SearchObjectByParent(int32_t pid, uint8_t pid2, int32_t typ_id, bool one) {
  return ByParent(*this, pid, pid2, typ_id, one);
}
// Several objects can share a type, so this gives the first one in tree order.
const TUniversalObject* TUniversalList::SearchObjectByTypID(int32_t typ_id, bool one) const {
  return ObjectInTree(*this, one, With(TypIdOf, typ_id));
}
TUniversalObject* TUniversalList::SearchObjectByTypID(int32_t typ_id, bool one) {
  return ObjectInTree(*this, one, With(TypIdOf, typ_id));
}
const TUniversalObject* TUniversalList::SearchObjectBySecurityValue(int32_t v, bool one) const {
  return ObjectInTree(*this, one, With(SecurityValueOf, v));
}
TUniversalObject* TUniversalList::SearchObjectBySecurityValue(int32_t v, bool one) {
  return ObjectInTree(*this, one, With(SecurityValueOf, v));
}
const TUniversalObject* TUniversalList::SearchObjectBySortOrder(int32_t v, bool one) const {
  return ObjectInTree(*this, one, With(SortOrderOf, v));
}
TUniversalObject* TUniversalList::SearchObjectBySortOrder(int32_t v, bool one) {
  return ObjectInTree(*this, one, With(SortOrderOf, v));
}
const TUniversalObject* TUniversalList::SearchObjectByZuordnungNr(int32_t v, bool one) const {
  return ObjectInTree(*this, one, With(ZuordnungNrOf, v));
}
TUniversalObject* TUniversalList::SearchObjectByZuordnungNr(int32_t v, bool one) {
  return ObjectInTree(*this, one, With(ZuordnungNrOf, v));
}
const TUniversalObject* TUniversalList::SearchObjectByImageIndex(uint16_t v, bool one) const {
  return ObjectInTree(*this, one, With(ImageIndexOf, v));
}
TUniversalObject* TUniversalList::SearchObjectByImageIndex(uint16_t v, bool one) {
  return ObjectInTree(*this, one, With(ImageIndexOf, v));
}
const TUniversalObject* TUniversalList::SearchObjectBySelectedIndex(uint16_t v, bool one) const {
  return ObjectInTree(*this, one, With(SelectedIndexOf, v));
}
TUniversalObject* TUniversalList::SearchObjectBySelectedIndex(uint16_t v, bool one) {
  return ObjectInTree(*this, one, With(SelectedIndexOf, v));
}
const TUniversalObject* TUniversalList::SearchObjectByData(const void* data, bool one) const {
  return ObjectInTree(*this, one, With(DataOf, data));
}
TUniversalObject* TUniversalList::SearchObjectByData(const void* data, bool one) {
  return ObjectInTree(*this, one, With(DataOf, data));
}

// Without lower the names must agree exactly, including case.
const TUniversalObject* TUniversalList::SearchObjectByName(const std::u16string& name, bool one, bool lower) const {
  return ObjectInTree(*this, one, Named(name, lower));
}
TUniversalObject* TUniversalList::SearchObjectByName(const std::u16string& name, bool one, bool lower) {
  return ObjectInTree(*this, one, Named(name, lower));
}

const TUniversalObject* TUniversalList::SearchObjectByNameAndParentID(const std::u16string& name, int32_t pid, bool one,
                                                                      bool lower) const {
  return ByNameAndParent(*this, name, pid, one, lower);
}
TUniversalObject* TUniversalList::SearchObjectByNameAndParentID(const std::u16string& name, int32_t pid, bool one,
                                                                bool lower) {
  return ByNameAndParent(*this, name, pid, one, lower);
}

const TUniversalObject* TUniversalList::SearchObjectByNameAndSelectedIndex(const std::u16string& name, uint16_t si,
                                                                           bool one, bool lower) const {
  return ObjectInTree(*this, one, NamedWithSelectedIndex(name, si, lower));
}
TUniversalObject* TUniversalList::SearchObjectByNameAndSelectedIndex(const std::u16string& name, uint16_t si, bool one,
                                                                     bool lower) {
  return ObjectInTree(*this, one, NamedWithSelectedIndex(name, si, lower));
}

// ---- identifiers ------------------------------------------------------------------------------------

void TUniversalList::FindNextFreeID(int32_t& id, uint8_t& id2) const {
  // The start values are also the floor for positive ids: objects with -1, -4 and 7 under ID2 0
  // give -4 as the minimum and thus the new id -5. A higher ID2 starts the minimum afresh at that
  // object's id, so (-4, 0) and (12, 1) lead to (11, 1).
  id = -1;
  id2 = 0;
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        if (o.ID2() == id2)
          id = std::min(id, o.ID());
        else if (o.ID2() > id2)
          id = o.ID(), id2 = o.ID2();
        return false;
      },
      false);
  // Within the highest ID2 the ids run downwards; at the bottom the byte-wide
  // ID2 moves on (and wraps after 255, as stored files expect).
  if (id <= -2147483647 + 1) {
    // The lowest id given out is -2147483646. When that one is in use under ID2 0, the next pair
    // is -1 with ID2 1.
    id2 = static_cast<uint8_t>(id2 + 1);
    id = -1;
  } else {
    --id;
  }
}

// Goes one below the lowest type id found here or in deeper levels. As the minimum starts at -1,
// an empty list answers -2, and positive type ids have no influence.
int32_t TUniversalList::FindNextFreeTypID() const {
  int32_t t = -1;
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        t = std::min(t, o.TypID());
        return false;
      },
      false);
  return t - 1;
}

std::u16string TUniversalList::FindName_AlsEindeutig(const std::u16string& name, bool one, bool lower,
                                                     bool must_number) const {
  if (name.empty()) return {};
  // The number is appended to the original name, not to the last candidate. If Wand is taken,
  // Wand1 and then Wand2 are tried; with must_number the plain name is left out and the search
  // starts at Wand1. An empty name stays empty.
  int64_t n = must_number ? 1 : 0;
  std::u16string candidate = must_number ? name + u"1" : name;
  while (SearchObjectByName(candidate, one, lower)) {
    ++n;
    candidate = name + U16Int(n);
  }
  return candidate;
}

// Counted from the top, which is level 1; each parent object that sits in a list adds one.
int32_t TUniversalList::Level() const {
  int32_t level = 1;
  for (const TUniversalList* l = this; l->parent_object_ && l->parent_object_->ParentList();
       l = l->parent_object_->ParentList())
    ++level;
  return level;
}

// The result is a level of the whole tree and not a depth below this list, because each list
// starts from its own Level(). Empty child lists do not count: a list on level 2 without
// grandchildren answers 2.
int32_t TUniversalList::MaxLevel() const {
  int32_t m = Level();
  for (const auto& o : items_) {
    if (o->ChildList() && o->ChildList()->Count() > 0) m = std::max(m, o->ChildList()->MaxLevel());
  }
  return m;
}

// Answers 0.0 for an empty list. Unless only objects are tested, the full and the short properties
// are included; the reference lists are not.
double TUniversalList::MaxItemDate(bool test_only_objects, bool one) const {
  double m = 0.0;
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        m = std::max(m, o.LastUpdate());
        if (!test_only_objects) {
          if (o.Props()) m = std::max(m, o.Props()->MaxItemDate());
          if (o.ShortProps()) m = std::max(m, o.ShortProps()->MaxItemDate());
        }
        return false;
      },
      one);
  return m;
}

// Counts each object of this list and, through the child lists, those on the levels below.
int32_t TUniversalList::CountOfAllObjects() const {
  int32_t n = 0;
  for (const auto& o : items_) {
    ++n;
    if (o->ChildList()) n += o->ChildList()->CountOfAllObjects();
  }
  return n;
}

// ---- sorts ---------------------------------------------------------------------------------------------

void TUniversalList::CustomSort(const TUOCustomSortProc& must_follow, bool only_one_level, int32_t param) {
  // Child lists are sorted first, each on its own; objects do not change their list.
  if (!only_one_level) {
    for (auto& o : items_) {
      if (o->HasObjectChilds(akAll)) o->ChildList()->CustomSort(must_follow, false, param);
    }
  }
  ShellSort(
      Count(),
      [&](int64_t a, int64_t b) {
        // A true answer means that the first object belongs behind the second. The sort works on
        // positions and swaps through Exchange, so the cached indexes stay valid at each step.
        return must_follow(items_[static_cast<size_t>(a)].get(), items_[static_cast<size_t>(b)].get(), param);
      },
      [&](int64_t a, int64_t b) { Exchange(static_cast<int32_t>(a), static_cast<int32_t>(b)); });
}

void TUniversalList::SortOrderSort(bool only_one_level, bool ascending) {
  if (ascending) {
    CustomSort([](TUniversalObject* a, TUniversalObject* b, int32_t) { return a->SortOrder() > b->SortOrder(); },
               only_one_level, 0);
  } else {
    // This is the exact opposite of the ascending test, so two objects with equal order answer
    // true both ways round. That is no strict ordering, and std::sort could not be used with it.
    CustomSort([](TUniversalObject* a, TUniversalObject* b, int32_t) { return a->SortOrder() <= b->SortOrder(); },
               only_one_level, 0);
  }
}

void TUniversalList::AlphaSort(bool a_to_z, bool only_one_level) {
  if (a_to_z) {
    CustomSort(
        [](TUniversalObject* a, TUniversalObject* b, int32_t) { return CompareTextCase(a->Name(), b->Name()) > 0; },
        only_one_level, 0);
  } else {
    // As with the descending sort order, equal names answer true in both directions here.
    CustomSort(
        [](TUniversalObject* a, TUniversalObject* b, int32_t) { return !(CompareTextCase(a->Name(), b->Name()) > 0); },
        only_one_level, 0);
  }
}

namespace {
// Reference comparison of two objects' reference lists; entries are compared
// only at positions both lists have.
int RefCompare(const TUniversalObject* x, const TUniversalObject* y) {
  // The answer is 1 if x belongs behind y, -1 for the reverse and 0 for a tie. An object without a
  // reference list comes before one that has it. Lists that agree in their common positions tie
  // even if one is longer.
  const TPropertyList_Short* a = x->Refs();
  const TPropertyList_Short* b = y->Refs();
  if (!a && !b) return 0;
  if (a && !b) return 1;
  if (!a) return -1;
  const int32_t n = std::min(a->Count(), b->Count());
  for (int32_t k = 0; k < n; ++k) {
    const ScalarView va = ViewOf(a->At(k));
    const ScalarView vb = ViewOf(b->At(k));
    int c = 0;
    switch (va.family) {
      // A text against a value of another family counts as equal, and the next position decides.
      case ValueFamily::Text: c = vb.family == ValueFamily::Text ? CompareTextCase(va.text, vb.text) : 0; break;
      case ValueFamily::Boolean: c = va.boolean == vb.boolean ? 0 : (va.boolean ? 1 : -1); break;
      case ValueFamily::Integer:
      case ValueFamily::Real:
      case ValueFamily::Date:
      case ValueFamily::Time:
      case ValueFamily::DateTime:
      // Numbers, dates and times are compared through the one real value of the view.
      case ValueFamily::Cardinal: c = va.real == vb.real ? 0 : (va.real > vb.real ? 1 : -1); break;
      default:
        // A choice entry is passed over and the comparison goes on behind it; another kind without
        // a comparable value ends it as a tie.
        if (a->At(k)->PropertyKind() == pkChoose)
          c = 0;
        else
          return 0;
    }
    if (c != 0) return c;
  }
  return 0;
}
}  // namespace

void TUniversalList::RefSort(bool only_one_level) {
  // Only a clear 1 moves an object back; ties and the reverse order both answer false.
  CustomSort([](TUniversalObject* a, TUniversalObject* b, int32_t) { return RefCompare(a, b) == 1; }, only_one_level,
             0);
}

// ---- copying and merging ---------------------------------------------------------------------------------

void TUniversalList::Assign(const TUniversalList* source, bool only_one_level, bool copy_properties,
                            int32_t max_child_level, bool only_append_new_items) {
  if (!only_append_new_items) Clear();
  // A null or empty source therefore leaves an empty list, or in append mode an unchanged one.
  if (!source || source->Count() == 0 || source == this) return;
  ReserveCapacity(source->Count());
  // The maximum counts this level too: 1 copies no child lists, 3 hands 2 down to the objects, and
  // 0 is handed on as 0 and so means no limit.
  const bool childs = !only_one_level && max_child_level != 1;
  const int32_t next_level = max_child_level > 1 ? max_child_level - 1 : 0;
  // No ids are compared, so in append mode an object whose id is already present is added next to
  // it.
  for (const auto& o : source->items_) CopyItem(o.get(), copy_properties, childs, next_level);
}

// Looks for the target on this level only and takes the first match, by type id for type objects
// and by ID and ID2 otherwise. Found or newly made, the target gets no child lists from the item.
TUniversalObject* TUniversalList::AddOrUpdate(const TUniversalObject* item, bool with_properties, bool is_typ_object,
                                              bool do_reset_status) {
  if (!item) return nullptr;
  TUniversalObject* target = nullptr;
  for (auto& o : items_) {
    if (is_typ_object ? o->TypID() == item->TypID() : (o->ID() == item->ID() && o->ID2() == item->ID2())) {
      target = o.get();
      break;
    }
  }
  if (target)
    target->Assign(*item, with_properties, false, 0);
  else
    target = CopyItem(item, with_properties, false, 0);
  // The property lists are reset only if their content was just copied; otherwise their pending
  // changes stay marked. The object's own status is reset separately below.
  if (with_properties && do_reset_status) {
    if (target->Props()) target->Props()->ResetStatus();
    if (target->ShortProps()) target->ShortProps()->ResetStatus();
    if (target->Refs()) target->Refs()->ResetStatus();
  }
  if (do_reset_status) target->ResetStatus(false);
  return target;
}

void TUniversalList::Update_WithOtherList(const TUniversalList* other, bool is_typ_list, bool accept_id_0,
                                          bool accept_typ_id_0, bool search_parent_object) {
  if (!other || other->Count() == 0) return;
  status_ = lsUpdating;
  std::vector<const TUniversalObject*> all;
  // The source tree is flattened before the first change, parents ahead of their children. A
  // parent added in an earlier round can therefore be found when its children come up.
  other->SearchObjectIf(
      [&](const TUniversalObject& o) {
        all.push_back(&o);
        return false;
      },
      false);
  TUniversalList* top = TopList();
  for (const TUniversalObject* o : all) {
    if (is_typ_list) {
      // Type objects go to the top list whatever list this was called on. Type id 0 is refused by
      // default, since such objects would match each other in AddOrUpdate.
      if (o->TypID() != 0 || accept_typ_id_0) {
        top->AddOrUpdate(o, true, true, true);
      } else if (UniSettings().UniValueMessages) {
        ShowUniMessage(U16Format(U16("Typ >%S< wird nicht übernommen, da TypID=0! (Keine eindeutige Zuordnung "
                                     "möglich)"),
                                 {o->Name()}),
                       kDlgWarning, kBtnOk);
      }
      continue;
    }
    // Objects are matched by id, so several with id 0 could overwrite one another; they are passed
    // over unless the caller accepts them. The message depends on a setting, the skipping does
    // not.
    if (o->ID() == 0 && !accept_id_0) {
      if (UniSettings().UniValueMessages)
        ShowUniMessage(U16Format(U16("Objekt >%S< wird nicht übernommen, da ID=0! (Keine eindeutige Zuordnung "
                                     "möglich)"),
                                 {o->Name()}),
                       kDlgWarning, kBtnOk);
      continue;
    }
    // The type is no part of the match for ordinary objects, but type 0 is still left out unless
    // allowed.
    if (o->TypID() == 0 && !accept_typ_id_0) {
      if (UniSettings().UniValueMessages)
        ShowUniMessage(U16Format(U16("Objekt >%S< wird nicht übernommen, da TypID=0! (Keine eindeutige "
                                     "Zuordnung möglich)"),
                                 {o->Name()}),
                       kDlgWarning, kBtnOk);
      continue;
    }
    // Without the parent search the objects land flat in this list. With it the top list is the
    // fallback, used for a parent id of 0 and for a parent that is not found.
    TUniversalList* into = this;
    if (search_parent_object) {
      into = top;
      if (o->ParentID() != 0) {
        if (TUniversalObject* p = top->SearchObjectByID(o->ParentID(), o->ParentID2(), false))
          into = p->PrepareChildList();
      }
    }
    into->AddOrUpdate(o, true, false, true);
  }
  status_ = lsReady;
}

// ---- change tests and iteration -----------------------------------------------------------------------------

bool TUniversalList::HasListChanges(TSearchTyp st, bool all) const {
  for (const auto& o : items_) {
    // The object's own answer comes before its child list, and the first change found ends the
    // search.
    if (o->HasObjectChanges(st, false, false)) return true;
    if (all && o->ChildList() && o->ChildList()->HasListChanges(st, true)) return true;
  }
  return false;
}

bool TUniversalList::HasListServerInfo(TServerInfos infos, bool all) const {
  for (const auto& o : items_) {
    if (o->HasObjectServerInfo(infos, false, false)) return true;
    // Descends only if the caller asked for the lower levels, passing the same filter on.
    if (all && o->ChildList() && o->ChildList()->HasListServerInfo(infos, true)) return true;
  }
  return false;
}

// The two flags are independent: the children can be reset without touching properties, and the
// other way round.
void TUniversalList::ResetStatus(bool with_props, bool with_childs) {
  for (auto& o : items_) {
    o->ResetStatus(with_props);
    if (with_childs && o->ChildList()) o->ChildList()->ResetStatus(with_props, true);
  }
}

void TUniversalList::InitializeSearchNext(TSearchTyp st, TOrderKind order) {
  search_typ_ = st;
  search_array_.clear();
  // Collects the tree in depth-first order without filtering. The filter is applied in
  // GetNextObject, so a status changed during the iteration still has an effect, whereas objects
  // added later do not appear.
  FindInTree(*this, false, [&](TUniversalObject& o) -> TUniversalObject* {
    search_array_.push_back(&o);
    return nullptr;
  });
  search_last_index_ = -1;
  // Kind 1 starts the first of two passes over the snapshot, 0 stands for a single pass.
  search_next_kind_ = order == orDeletedLast ? 1 : 0;
}

// In two-pass mode the first pass leaves out deleted objects and the second, kind 2, returns only
// those: A, B deleted, C comes out as A, C, B. At the end the snapshot is released, so further
// calls keep answering null until a new initialization.
TUniversalObject* TUniversalList::GetNextObject() {
  for (;;) {
    ++search_last_index_;
    if (search_last_index_ >= static_cast<int32_t>(search_array_.size())) {
      if (search_next_kind_ == 1) {
        search_next_kind_ = 2;
        search_last_index_ = -1;
        continue;
      }
      DeInitializeSearchNext();
      return nullptr;
    }
    TUniversalObject* o = search_array_[static_cast<size_t>(search_last_index_)];
    // With stAll this test is bypassed, so unchanged objects are returned too.
    if (search_typ_ != stAll && !o->HasObjectChanges(search_typ_, false, false)) continue;
    if (search_next_kind_ == 1 && o->Status_Deleted()) continue;
    if (search_next_kind_ == 2 && !o->Status_Deleted()) continue;
    return o;
  }
}

// Relies on the depth-first order of the snapshot, where descendants follow their ancestor
// directly. Each object recognized as a descendant adds its own id, so the next level is caught as
// well: after 1 come 2 with parent 1 and 3 with parent 2, and an object with parent 0 ends the
// run.
void TUniversalList::SkipChildObjects() {
  if (search_last_index_ < 0 || search_last_index_ >= static_cast<int32_t>(search_array_.size())) return;
  std::vector<std::pair<int32_t, uint8_t>> ids{{search_array_[static_cast<size_t>(search_last_index_)]->ID(),
                                                search_array_[static_cast<size_t>(search_last_index_)]->ID2()}};
  int32_t pos = search_last_index_ + 1;
  while (pos < static_cast<int32_t>(search_array_.size())) {
    TUniversalObject* o = search_array_[static_cast<size_t>(pos)];
    bool child = false;
    for (const auto& p : ids) {
      if (o->ParentID() == p.first) child = true;
    }
    if (!child) break;
    ids.emplace_back(o->ID(), o->ID2());
    ++pos;
  }
  // The index is set to the last object of the run, because GetNextObject advances before it
  // reads.
  if (pos < static_cast<int32_t>(search_array_.size())) search_last_index_ = pos - 1;
}

// Drops the raw pointers. ClearListOnly calls this too, since the objects leave the list there.
void TUniversalList::DeInitializeSearchNext() {
  search_array_.clear();
  search_last_index_ = -1;
}

void TUniversalList::EnumItems(const TUniEnumProc& proc, bool with_childs, bool with_props, std::u16string* txt) {
  // The start and end calls enclose the objects, so a callback can open and close a section for
  // each list. Only the list is passed, as no object is concerned yet; txt is handed through
  // unchanged.
  proc(udd_UniList_Start, this, nullptr, nullptr, nullptr, nullptr, txt);
  for (auto& o : items_) o->EnumItems(with_childs, with_props, txt, proc);
  proc(udd_UniList_End, this, nullptr, nullptr, nullptr, nullptr, txt);
}

// ---- list frame -------------------------------------------------------------------------------------------

int32_t TUniversalList::GetSaveSize() const {
  // The fixed part of the frame: two tags, 8 bytes for the date, 2 for the update number, 1 for
  // the flag and 4 each for zuordnung number and count, 21 together.
  int64_t n = 21;
  for (const auto& o : items_) n += o->GetSaveSize();
  // The sum is kept in 64 bits and capped, so a huge list gives the largest int32_t and no
  // negative size.
  return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

// The order of the fields must match ReadFromStream. The frame itself is the same for each
// version; the number is only passed on to the objects.
void TUniversalList::WriteToStream(platform::ByteWriter& w, int version) const {
  w.U8(kTagListStart);
  w.F64(last_update_);
  w.I16(update_nr_);
  w.Bool(super_protection_);
  w.I32(zuordnung_nr_);
  w.I32(Count());
  for (const auto& o : items_) o->WriteToStream(w, version);
  w.U8(kTagListEnd);
}

// Begins behind the start tag, which the caller must already have read. The objects are appended
// to what the list holds.
void TUniversalList::ReadFromStream(platform::ByteReader& r, int version) {
  try {
    // Object frames can contain child lists, so reading nests as deeply as the image does. The
    // guard stays in place for the whole read of this list.
    platform::ReadDepthGuard depth(r);
    last_update_ = r.F64();
    update_nr_ = r.I16();
    super_protection_ = r.Bool();
    zuordnung_nr_ = r.I32();
    const int32_t count = r.I32();
    // An object frame takes at least 44 bytes: reserve no more than can follow.
    if (count > 0) items_.reserve(items_.size() + std::min<size_t>(static_cast<size_t>(count), r.Remaining() / 44));
    // The end tag decides when the list is complete, and the count serves only for reserving: an
    // image that says 5 but closes after two objects yields two. Bytes that are neither tag are
    // passed over.
    for (;;) {
      const uint8_t tag = r.U8();
      if (tag == kTagListEnd) break;
      if (tag != kTagObjectStart) continue;
      // The object is in the list before it is read, so after an error Clear removes the half-read
      // one together with the others.
      TUniversalObject* o = NewItem(0, 0, 0, u"");
      o->ReadFromStream(r, version);
    }
  } catch (const EUniListError&) {
    // The store's own errors travel on unchanged with their text; other standard exceptions, such
    // as those of a failed read, are replaced by the message for the list section. Either way the
    // list is left empty.
    Clear();
    throw;
  } catch (const std::exception&) {
    Clear();
    throw EUniListReadError(U16("Beim Laden des Memory-Streams ist im Unilistenabschnitt ein Fehler aufgetreten."));
  }
}

}  // namespace velta::store
