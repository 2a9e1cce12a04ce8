/*
 * Implements a tree node of an object store: header fields plus four optional containers for
 * children, full properties, short properties and refs. The containers are owned and mostly
 * created on first use, so a null container means nothing was stored there. The node also holds a
 * plain pointer to the list it sits in, and sibling and parent navigation goes through that
 * pointer. Copying, merging, enumeration and stream code walk the same four containers, while the
 * stream reader and writer share one fixed field order. The free functions at the end read and
 * write single short properties by id, and demand a matching kind.
 */
#include "objectstore/universal_object.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace velta::store {

// Stores the list pointer only; the new object is not inserted into that list here.
TUniversalObject::TUniversalObject(int32_t id, uint8_t id2, int32_t typ_id, int32_t parent_id, uint8_t parent_id2,
                                   const std::u16string& name, TUniversalList* parent_list)
    : name_(name),
      id_(id),
      id2_(id2),
      parent_id_(parent_id),
      parent_id2_(parent_id2),
      typ_id_(typ_id),
      parent_list_(parent_list) {}

// The containers were built with a pointer to this object, so they are released in the body, while
// the other members still exist, and in a fixed order instead of the reverse order of declaration.
TUniversalObject::~TUniversalObject() {
  props_.reset();
  refs_.reset();
  child_list_.reset();
  short_props_.reset();
}

// Takes ownership and destroys the previous refs; null simply removes them. The list keeps the
// owner it was built with, whereas SetChildList points its list at this object.
void TUniversalObject::SetRefs(std::unique_ptr<TPropertyList_Short> refs) { refs_ = std::move(refs); }

// ---- containers ------------------------------------------------------------------------

TUniversalList* TUniversalObject::PrepareChildList() {
  // Once created, the same list is returned on later calls, until FreeAndNilChildList or
  // SetChildList destroys it and leaves earlier pointers dangling.
  if (!child_list_) child_list_ = std::make_unique<TUniversalList>(this);
  return child_list_.get();
}
TUniversalList* TUniversalObject::SetChildList(std::unique_ptr<TUniversalList> list) {
  // The old list is destroyed first. The new one must then be told its parent object, because
  // children find their parent through their list and would otherwise climb to the wrong object or
  // to none. Null is accepted and leaves the object without a child list.
  child_list_ = std::move(list);
  if (child_list_) child_list_->SetParentObject(this);
  return child_list_.get();
}

TPropertyList* TUniversalObject::PreparePropertyList() {
  if (!props_) props_ = std::make_unique<TPropertyList>(this);
  return props_.get();
}
TPropertyList_Short* TUniversalObject::PreparePropertyListShort() {
  if (!short_props_) short_props_ = std::make_unique<TPropertyList_Short>(this);
  return short_props_.get();
}
// Existing refs win: the template is copied only when there are none yet. With no refs and a null
// or empty template nothing is created, so this method, in contrast to the other Prepare methods,
// can return null.
TPropertyList_Short* TUniversalObject::PrepareRefList(const TPropertyList_Short* vorlage) {
  if (!refs_ && vorlage && vorlage->Count() > 0) {
    refs_ = std::make_unique<TPropertyList_Short>(this);
    for (int32_t i = 0; i < vorlage->Count(); ++i) refs_->CopyItem(vorlage->At(i));
  }
  return refs_.get();
}
// Each of these four destroys a list with its contents, which ends the validity of pointers
// obtained from the matching Prepare method. Calling one on an absent list does nothing.
void TUniversalObject::FreeAndNilChildList() { child_list_.reset(); }
void TUniversalObject::FreeAndNilRefList() { refs_.reset(); }
void TUniversalObject::FreeAndNilPropertyList() { props_.reset(); }
void TUniversalObject::FreeAndNilShortPropertyList() { short_props_.reset(); }
// A list may exist and still be empty, for example right after a Prepare call, so these checks
// look at the count and not just at the pointer.
bool TUniversalObject::HasObjectProps() const { return props_ && props_->Count() > 0; }
bool TUniversalObject::HasObjectShortProps() const { return short_props_ && short_props_->Count() > 0; }
bool TUniversalObject::HasObjectRefs() const { return refs_ && refs_->Count() > 0; }

bool TUniversalObject::HasObjectChilds(TAccessKind min_access) const {
  // Looks at direct children only. With akAll a single child is enough and no access test runs;
  // otherwise one child whose security value passes CheckAccess makes the result true.
  if (!child_list_ || child_list_->Count() == 0) return false;
  if (min_access == akAll) return true;
  for (int32_t i = 0; i < child_list_->Count(); ++i) {
    if (CheckAccess(min_access, child_list_->At(i)->SecurityValue())) return true;
  }
  return false;
}

// ---- property access ---------------------------------------------------------------------

const TPropertyObject* TUniversalObject::SearchPropertyByName(const std::u16string& name) const {
  // The lookups by name and id share one rule: an object without the list gives null, just like an
  // id or name that is not found, and no list is created by searching.
  return Props() ? Props()->SearchPropertyByName(name) : nullptr;
}
TPropertyObject* TUniversalObject::SearchPropertyByName(const std::u16string& name) {
  return Props() ? Props()->SearchPropertyByName(name) : nullptr;
}
const TPropertyObject* TUniversalObject::SearchPropertyByID(int32_t id) const {
  return Props() ? Props()->SearchProperty(id) : nullptr;
}
TPropertyObject* TUniversalObject::SearchPropertyByID(int32_t id) {
  return Props() ? Props()->SearchProperty(id) : nullptr;
}
const TPropertyObject_Short* TUniversalObject::SearchShortPropertyByID(int32_t id) const {
  return ShortProps() ? ShortProps()->SearchProperty(id) : nullptr;
}
TPropertyObject_Short* TUniversalObject::SearchShortPropertyByID(int32_t id) {
  return ShortProps() ? ShortProps()->SearchProperty(id) : nullptr;
}
// An object without full properties yields an empty string, so the caller cannot tell from the
// result that the list was absent.
std::u16string TUniversalObject::GetStringValueByPropertyName(const std::u16string& name) const {
  return props_ ? props_->GetStringValueByPropertyName(name) : std::u16string();
}

// ---- status ------------------------------------------------------------------------------

void TUniversalObject::ResetStatus(bool with_props) {
  // Clears these five bits and leaves the others. The refs count as properties here: they are
  // reset only with with_props, which is why Assign_OnlyNewerData resets them separately. Child
  // objects are not visited.
  for (int b : {3, 4, 5, 9, 8}) SetBit(b, false);
  if (!with_props) return;
  if (props_) props_->ResetStatus();
  if (short_props_) short_props_->ResetStatus();
  if (refs_) refs_->ResetStatus();
}

// Tests whether the object has a change of the kind st. stObjectAllChanging covers the header
// tests alone, stAllChanging covers the header and all lists, and a narrower value reaches only
// its own test. For example stPropertyNew skips the header and asks props_, then the children if
// own is set. The flag all is merely handed on to the child list.
bool TUniversalObject::HasObjectChanges(TSearchTyp st, bool own, bool all) const {
  if (st == stAll) return true;
  const bool obj_any = st == stAllChanging || st == stObjectAllChanging;
  // A negative id marks an object as new, and a negative type id marks its type as new.
  if ((obj_any || st == stObjectNew) && id_ < 0) return true;
  if ((obj_any || st == stObjectTypNew) && typ_id_ < 0) return true;
  if ((obj_any || st == stObjectChanged) && Status_Changed()) return true;
  if ((obj_any || st == stObjectToDelete) && Status_Deleted()) return true;
  // The range tests rely on the order of the enumerators: a value inserted between stPropertyNew
  // and stPropertyAllChanging is routed to props_. The same holds for the short property and ref
  // ranges below.
  if ((st == stAllChanging || (st >= stPropertyNew && st <= stPropertyAllChanging)) && props_ &&
      props_->HasListChanges(st))
    return true;
  if ((st == stAllChanging || (st >= stProperty_ShortNew && st <= stProperty_ShortAllChanging)) && short_props_ &&
      short_props_->HasListChanges(st))
    return true;
  if ((st == stAllChanging || (st >= stRefNew && st <= stRefAllChanging)) && refs_ && refs_->HasListChanges(st))
    return true;
  if (own && child_list_) return child_list_->HasListChanges(st, all);
  return false;
}

// infos is a bit set, and ServerInfoBit turns the single state of this object into its bit. The
// first match ends the search; children are asked last, and only with own.
bool TUniversalObject::HasObjectServerInfo(TServerInfos infos, bool own, bool all) const {
  if (infos & ServerInfoBit(server_info_)) return true;
  if (props_ && props_->HasListServerInfo(infos)) return true;
  if (short_props_ && short_props_->HasListServerInfo(infos)) return true;
  if (refs_ && refs_->HasListServerInfo(infos)) return true;
  if (own && child_list_) return child_list_->HasListServerInfo(infos, all);
  return false;
}

bool TUniversalObject::IsObjectOneChild(const TUniversalObject* tree_start) const {
  // The climb starts at the object itself, so an object counts as lying inside its own tree. A
  // null tree_start gives false, since the loop ends before null is compared.
  for (const TUniversalObject* o = this; o; o = o->GetParentObject()) {
    if (o == tree_start) return true;
  }
  return false;
}

// ---- copying -----------------------------------------------------------------------------

void TUniversalObject::Assign(const TUniversalObject& s, bool assign_props, bool assign_child_list,
                              int32_t max_child_level) {
  // Without this guard a self-assignment would clear the very lists it is about to copy from.
  // parent_list_ is left alone throughout, so the target stays where it is in its own tree.
  if (&s == this) return;
  name_ = s.name_;
  id_ = s.id_;
  id2_ = s.id2_;
  parent_id_ = s.parent_id_;
  parent_id2_ = s.parent_id2_;
  typ_id_ = s.typ_id_;
  zuordnung_nr_ = s.zuordnung_nr_;
  security_value_ = s.security_value_;
  last_update_ = s.last_update_;
  update_nr_ = s.update_nr_;
  // Only the pointer is copied; afterwards both objects refer to the same data.
  data_ = s.data_;
  status_ = s.status_;
  server_info_ = s.server_info_;
  sort_order_ = s.sort_order_;
  object_status_ = s.object_status_;
  selected_index_ = s.selected_index_;
  image_index_ = s.image_index_;
  if (assign_props) {
    // The target lists are emptied even when the source has none, so the result mirrors the
    // source. Without assign_props both property lists of the target stay untouched.
    if (props_) props_->Clear();
    if (s.props_ && s.props_->Count() > 0) PreparePropertyList()->Assign(*s.props_);
    if (short_props_) short_props_->Clear();
    if (s.short_props_ && s.short_props_->Count() > 0) PreparePropertyListShort()->Assign(*s.short_props_, false);
  }
  // Refs are replaced in every case, whatever the flags say. The list is rebuilt, not cleared, so
  // pointers to the old refs list become invalid.
  refs_.reset();
  if (s.refs_ && s.refs_->Count() > 0) {
    refs_ = std::make_unique<TPropertyList_Short>(this);
    refs_->Assign(*s.refs_, false);
  }
  if (assign_child_list) {
    // Existing children are dropped before the copy. assign_props applies to the copied children
    // as well.
    if (child_list_) child_list_->Clear();
    if (s.child_list_ && s.child_list_->Count() > 0) {
      PrepareChildList()->Assign(s.child_list_.get(), false, assign_props, max_child_level, false);
    }
  }
}

bool TUniversalObject::IsNewerObject(const TUniversalObject& s) const {
  // Answers whether s is newer than this object, not the other way round. A higher update number
  // in s decides at once, and equal numbers mean not newer even if the times differ. When s has
  // the lower number its time decides: own 7 against 3 with a later last_update_ in s gives true.
  if (update_nr_ < s.update_nr_) return true;
  if (update_nr_ == s.update_nr_) return false;
  return last_update_ < s.last_update_;
}

void TUniversalObject::Assign_OnlyNewerData(const TUniversalObject* source, bool assign_props, bool use_time_props,
                                            bool /*use_time_tables*/, bool reset_status, bool assign_data,
                                            bool assign_image_index, bool& changed, bool test_only_last_update,
                                            bool& only_security) {
  // Works in two stages: first the header is replaced if the source is newer, then properties may
  // be merged one by one with their own update data. Both output flags are cleared up front, so a
  // null source reports no change.
  changed = false;
  only_security = false;
  if (!source) return;
  // With test_only_last_update the update numbers are ignored and only the times are compared.
  const bool newer = test_only_last_update ? last_update_ < source->last_update_ : IsNewerObject(*source);
  // An object marked siOverWriteNewerVersion keeps its header even against a newer source. The
  // security branch below does not step in for it either, as that branch requires a source that is
  // not newer.
  if (newer && server_info_ != siOverWriteNewerVersion) {
    changed = true;
    // Assign overwrites these fields, so they are saved first and put back when the caller wants
    // to keep them.
    void* old_data = data_;
    const uint16_t old_image = image_index_, old_selected = selected_index_;
    // Property lists are replaced as a whole only when use_time_props is off; otherwise the own
    // lists survive this call. Children are not copied.
    Assign(*source, !use_time_props, false, 0);
    if (!assign_data) data_ = old_data;
    if (!assign_image_index) {
      image_index_ = old_image;
      selected_index_ = old_selected;
    }
    if (reset_status) {
      // The status bits came over from the source and are cleared. The refs need their own reset
      // because Assign has replaced them, while the property lists are reset only if they were
      // replaced too; otherwise they still carry their own status.
      ResetStatus(false);
      if (refs_) refs_->ResetStatus();
      if (!use_time_props) {
        if (props_) props_->ResetStatus();
        if (short_props_) short_props_->ResetStatus();
      }
    }
  } else if (!newer && source->update_nr_ == update_nr_ && source->security_value_ != security_value_) {
    // With equal update numbers the rest of the header is taken as current, so a differing
    // security value is adopted alone and reported through only_security.
    security_value_ = source->security_value_;
    changed = true;
    only_security = true;
  }
  // The merge does not depend on the header result, so single properties can be updated although
  // the object itself was not newer.
  if (!(use_time_props && assign_props)) return;
  // Property-by-property merge: full properties first, then short properties.
  if (source->props_) {
    for (int32_t i = 0; i < source->props_->Count(); ++i) {
      const TPropertyObject* sp = source->props_->At(i);
      // Source properties in error state are never taken over, neither as new items nor as
      // updates.
      if (sp->PropServerInfo() == siError) continue;
      TPropertyObject* own = props_ ? props_->SearchProperty(sp->ID()) : nullptr;
      // A property with the same id but another kind is not a valid target for Assign, so the
      // source item goes through CopyItem instead.
      if (own && own->PropertyKind() != sp->PropertyKind()) own = nullptr;
      if (!own) {
        TPropertyObject* c = PreparePropertyList()->CopyItem(sp);
        if (c && reset_status) c->ResetStatus(false, false);
        changed = true;
        continue;
      }
      // An own property with this mark is kept, whatever the source holds.
      if (own->PropServerInfo() == siOverWriteNewerVersion) continue;
      // Both conditions must hold: a different update number and a later time. A later time with
      // the same number leaves the own value in place, which is stricter than the rule for short
      // properties below.
      if (own->UpdateNr() != sp->UpdateNr() && sp->LastUpdate() > own->LastUpdate() &&
          sp->PropServerInfo() != siOverWriteNewerVersion) {
        own->Assign(*sp);
        if (reset_status) own->ResetStatus(false, false);
        changed = true;
      }
    }
  }
  if (source->short_props_) {
    for (int32_t i = 0; i < source->short_props_->Count(); ++i) {
      const TPropertyObject_Short* sp = source->short_props_->At(i);
      if (sp->PropServerInfo() == siError) continue;
      TPropertyObject_Short* own = short_props_ ? short_props_->SearchProperty(sp->ID()) : nullptr;
      if (own && own->PropertyKind() != sp->PropertyKind()) own = nullptr;
      if (!own) {
        TPropertyObject_Short* c = PreparePropertyListShort()->CopyItem(sp);
        if (c && reset_status) c->ResetStatus(false, false);
        changed = true;
        continue;
      }
      if (own->PropServerInfo() == siOverWriteNewerVersion || sp->PropServerInfo() == siOverWriteNewerVersion) continue;
      // Times are in days, so 5.0 / 86400.0 is five seconds. A source with a different number only
      // has to be later; with the same number it must be more than five seconds later. For equal
      // numbers, 3 seconds later is ignored and 8 seconds later is taken.
      bool take = (own->UpdateNr() != sp->UpdateNr() && sp->LastUpdate() > own->LastUpdate()) ||
                  own->LastUpdate() < sp->LastUpdate() - 5.0 / 86400.0;
      // Tables get one more chance: number and time agree, but the own table has status bit 9 set
      // and the source does not. The source is then taken although it is not later.
      if (!take && own->PropertyKind() == pkTable && own->GetPropStatusBit(9) && !sp->GetPropStatusBit(9) &&
          own->UpdateNr() == sp->UpdateNr() && CompareFloat(own->LastUpdate(), sp->LastUpdate()) == 0)
        take = true;
      if (take) {
        own->Assign(*sp);
        if (reset_status) own->ResetStatus(false, false);
        changed = true;
      }
    }
  }
}

std::unique_ptr<TUniversalObject> TUniversalObject::DuplicateObject(bool set_parent_list, bool with_props,
                                                                    bool with_child_lists) {
  // as_const selects the const overload, which does the copying.
  auto copy = std::as_const(*this).DuplicateObject(with_props, with_child_lists);
  // Only the pointer is shared. The copy can find its parent object this way, but it has not been
  // inserted into the list.
  if (set_parent_list) copy->parent_list_ = parent_list_;
  return copy;
}

std::unique_ptr<TUniversalObject> TUniversalObject::DuplicateObject(bool with_props, bool with_child_lists) const {
  // The copy carries the same ids and status as the original, and the refs come along even when
  // both flags are false, since Assign copies them in every case.
  auto copy = std::make_unique<TUniversalObject>();
  copy->Assign(*this, with_props, with_child_lists, 0);
  return copy;
}

bool TUniversalObject::Delete() {
  // The list performs the removal, so an object without a list, or one its list does not find,
  // returns false and nothing changes.
  TUniversalList* list = parent_list_;
  if (!list) return false;
  const int32_t i = list->IndexOfObject(this);
  if (i < 0) return false;
  return list->Delete(i);
}

// ---- navigation --------------------------------------------------------------------------

// Each step takes an object, const or not, to objects as const as it is.
namespace {
template <typename Obj>
Obj* FirstChildOf(Obj& o) {
  auto* l = o.ChildList();
  return l && l->Count() ? l->At(0) : nullptr;
}
template <typename Obj>
Obj* LastChildOf(Obj& o) {
  auto* l = o.ChildList();
  return l ? l->LastItem() : nullptr;
}
// The index is looked up in the list on every call, not stored. A missing list gives -1, and that
// test must come first, as ParentList() is dereferenced right after it. At index 2 of 3 objects, 2
// + 1 >= 3 and the result is null.
template <typename Obj>
Obj* NextSiblingOf(Obj& o) {
  const int32_t i = o.GetListIndex();
  if (i < 0 || i + 1 >= o.ParentList()->Count()) return nullptr;
  return o.ParentList()->At(i + 1);
}
// Covers two cases at once: -1 for an object not in a list and 0 for the first one.
template <typename Obj>
Obj* PrevSiblingOf(Obj& o) {
  const int32_t i = o.GetListIndex();
  if (i <= 0) return nullptr;
  return o.ParentList()->At(i - 1);
}
// For the first object in a list this returns the object itself, not null.
template <typename Obj>
Obj* FirstSiblingOf(Obj& o) {
  auto* l = o.ParentList();
  return l && l->Count() ? l->At(0) : nullptr;
}
template <typename Obj>
Obj* LastSiblingOf(Obj& o) {
  auto* l = o.ParentList();
  return l ? l->LastItem() : nullptr;
}
// A list without a parent object ends the climb, which makes its objects the top level.
template <typename Obj>
Obj* ParentObjectOf(Obj& o) {
  auto* l = o.ParentList();
  return l ? l->ParentObject() : nullptr;
}
// Tries the object itself first, then each ancestor in turn, and returns the first next sibling
// found. Null means that nothing follows on any level.
template <typename Obj>
Obj* NextSiblingExOf(Obj& o) {
  for (Obj* p = &o; p; p = p->GetParentObject()) {
    if (Obj* n = p->GetNextSibling()) return n;
  }
  return nullptr;
}
// Walks parents before their children. If A has the children B and C, and B has the child D, the
// order is A, B, D, C. The walk does not stop at the end of the start object's subtree: it goes on
// to later siblings of the object and of its ancestors, so a caller that wants one subtree must
// check for that, for instance with IsObjectOneChild.
template <typename Obj>
Obj* NextOf(Obj& o) {
  if (Obj* c = o.GetFirstChild()) return c;
  return o.GetNextSiblingEx();
}
// The exact reverse of NextOf: the last and deepest descendant of the previous sibling, or the
// parent if there is no such sibling. In A, B, D, C from above, C steps back to B and down to D,
// and D, having no previous sibling, steps to B.
template <typename Obj>
Obj* PrevOf(Obj& o) {
  Obj* p = o.GetPrevSibling();
  if (!p) return o.GetParentObject();
  while (Obj* last = p->GetLastChild()) p = last;
  return p;
}
// The first object after start, step by step, that test accepts.
template <typename Obj, typename Step, typename Test>
Obj* Walk(Obj& start, Step step, Test test) {
  // The start object itself is never tested, so a caller can pass the last hit to continue a
  // search. The step returning null ends the walk without a result.
  for (Obj* o = step(start); o; o = step(*o)) {
    if (test(*o)) return o;
  }
  return nullptr;
}
// GetNext and its relatives are overloaded, so their names cannot be passed as a step directly.
// The generic lambdas pick the overload without arguments and keep the constness of the object.
auto Next = [](auto& o) { return o.GetNext(); };
auto Prev = [](auto& o) { return o.GetPrev(); };
auto NextSibling = [](auto& o) { return o.GetNextSibling(); };
auto PrevSibling = [](auto& o) { return o.GetPrevSibling(); };
// own is false, so each object is judged without its children; Next and Prev visit those by
// themselves.
auto ChangedAs(TSearchTyp st) {
  return [st](const TUniversalObject& o) { return o.HasObjectChanges(st, false, false); };
}
// proc is captured by reference and must outlive the returned test. That holds for use within a
// single Walk call; the lambda must not be stored.
auto Matching(const TUOCompareProc& proc, const TUniversalObject* value) {
  return [&proc, value](const TUniversalObject& o) { return proc(&o, value); };
}
}  // namespace

// Each const and non-const pair shares one template, and the constness of *this decides what comes
// back.
const TUniversalObject* TUniversalObject::GetFirstChild() const { return FirstChildOf(*this); }
TUniversalObject* TUniversalObject::GetFirstChild() { return FirstChildOf(*this); }
const TUniversalObject* TUniversalObject::GetLastChild() const { return LastChildOf(*this); }
TUniversalObject* TUniversalObject::GetLastChild() { return LastChildOf(*this); }
const TUniversalObject* TUniversalObject::GetNextSibling() const { return NextSiblingOf(*this); }
TUniversalObject* TUniversalObject::GetNextSibling() { return NextSiblingOf(*this); }
const TUniversalObject* TUniversalObject::GetPrevSibling() const { return PrevSiblingOf(*this); }
TUniversalObject* TUniversalObject::GetPrevSibling() { return PrevSiblingOf(*this); }
const TUniversalObject* TUniversalObject::GetFirstSibling() const { return FirstSiblingOf(*this); }
TUniversalObject* TUniversalObject::GetFirstSibling() { return FirstSiblingOf(*this); }
const TUniversalObject* TUniversalObject::GetLastSibling() const { return LastSiblingOf(*this); }
TUniversalObject* TUniversalObject::GetLastSibling() { return LastSiblingOf(*this); }
const TUniversalObject* TUniversalObject::GetParentObject() const { return ParentObjectOf(*this); }
TUniversalObject* TUniversalObject::GetParentObject() { return ParentObjectOf(*this); }
const TUniversalObject* TUniversalObject::GetNextSiblingEx() const { return NextSiblingExOf(*this); }
TUniversalObject* TUniversalObject::GetNextSiblingEx() { return NextSiblingExOf(*this); }
const TUniversalObject* TUniversalObject::GetNext() const { return NextOf(*this); }
TUniversalObject* TUniversalObject::GetNext() { return NextOf(*this); }
const TUniversalObject* TUniversalObject::GetPrev() const { return PrevOf(*this); }
TUniversalObject* TUniversalObject::GetPrev() { return PrevOf(*this); }

// With stAll every object matches, so the result equals that of GetNext() without arguments. The
// sibling variants below stay within one list.
const TUniversalObject* TUniversalObject::GetNext(TSearchTyp st) const { return Walk(*this, Next, ChangedAs(st)); }
TUniversalObject* TUniversalObject::GetNext(TSearchTyp st) { return Walk(*this, Next, ChangedAs(st)); }
const TUniversalObject* TUniversalObject::GetPrev(TSearchTyp st) const { return Walk(*this, Prev, ChangedAs(st)); }
TUniversalObject* TUniversalObject::GetPrev(TSearchTyp st) { return Walk(*this, Prev, ChangedAs(st)); }
const TUniversalObject* TUniversalObject::GetNextSibling(TSearchTyp st) const {
  return Walk(*this, NextSibling, ChangedAs(st));
}
TUniversalObject* TUniversalObject::GetNextSibling(TSearchTyp st) { return Walk(*this, NextSibling, ChangedAs(st)); }
const TUniversalObject* TUniversalObject::GetPrevSibling(TSearchTyp st) const {
  return Walk(*this, PrevSibling, ChangedAs(st));
}
TUniversalObject* TUniversalObject::GetPrevSibling(TSearchTyp st) { return Walk(*this, PrevSibling, ChangedAs(st)); }
// The comparison gets the visited object first and value second; value is passed on unchanged,
// null included.
const TUniversalObject* TUniversalObject::GetNext(const TUOCompareProc& proc, const TUniversalObject* value) const {
  return Walk(*this, Next, Matching(proc, value));
}
TUniversalObject* TUniversalObject::GetNext(const TUOCompareProc& proc, const TUniversalObject* value) {
  return Walk(*this, Next, Matching(proc, value));
}
const TUniversalObject* TUniversalObject::GetPrev(const TUOCompareProc& proc, const TUniversalObject* value) const {
  return Walk(*this, Prev, Matching(proc, value));
}
TUniversalObject* TUniversalObject::GetPrev(const TUOCompareProc& proc, const TUniversalObject* value) {
  return Walk(*this, Prev, Matching(proc, value));
}

int32_t TUniversalObject::GetListIndex() const { return parent_list_ ? parent_list_->IndexOfObject(this) : -1; }

// ---- search objects ----------------------------------------------------------------------

bool TUniversalObject::MatchesSearchName(std::u16string_view text, std::u16string_view mask) const {
  // The object status takes part in the match along with the text and the mask.
  return MatchesSearchMask(object_status_, text, mask);
}

bool TUniversalObject::RefsMatchSearch(const TPropertyList_Short* list, bool all_different) const {
  // The boolean properties act as a selector by position: property i tells whether ref i is
  // compared. Differing counts or a missing list mean no match.
  if (!refs_ || !list || refs_->Count() != list->Count() || !props_) return false;
  for (int32_t i = 0; i < refs_->Count(); ++i) {
    if (i >= props_->Count()) break;
    auto* flag = dynamic_cast<const TPr_Boolean*>(props_->At(i));
    // Positions with a false flag or a property that is not boolean are skipped, as are refs
    // beyond the last property. If nothing is selected, the result is true.
    if (!flag || !flag->Value_Boolean()) continue;
    const int c = refs_->At(i)->CompareValue(list->At(i));
    // Normally each selected pair must be equal; with all_different each must differ. Refs 5, 7
    // against 5, 9 match if only the first flag is set. With both flags set they fail either way:
    // 7 and 9 differ, and under all_different the two 5s are equal.
    if (all_different ? c == 0 : c != 0) return false;
  }
  return true;
}

void TUniversalObject::MarkParentObject() {
  // Marks the direct parent only, not the ancestors above it; a top-level object has nothing to
  // mark.
  if (TUniversalObject* p = GetParentObject()) p->SetObjectStatusBit(8, true);
}

// ---- walk and persistence -----------------------------------------------------------------

namespace {
// Serves both refs and short properties, so l must not be null. Every start event is paired with
// an end event carrying the same arguments, and txt is handed through untouched for the callback
// to use.
void EnumShortList(TPropertyList_Short* l, TUniversalObject* o, std::u16string* txt, const TUniEnumProc& proc) {
  TUniversalList* ul = o ? o->ParentList() : nullptr;
  proc(udd_ShortPropertyList_Start, ul, o, nullptr, l, nullptr, txt);
  for (int32_t i = 0; i < l->Count(); ++i) {
    proc(udd_ShortPropertyObject_Start, ul, o, nullptr, l, l->At(i), txt);
    proc(udd_ShortPropertyObject_End, ul, o, nullptr, l, l->At(i), txt);
  }
  proc(udd_ShortPropertyList_End, ul, o, nullptr, l, nullptr, txt);
}
}  // namespace

void TUniversalObject::EnumItems(bool with_childs, bool with_props, std::u16string* txt, const TUniEnumProc& proc) {
  // Events come as refs, full properties, short properties and then children, all nested between
  // the start and end of this object. This differs from the stream, where the children precede the
  // properties.
  proc(udd_UniObject_Start, parent_list_, this, nullptr, nullptr, nullptr, txt);
  if (refs_) {
    // Refs and short properties raise the same inner events, so only this outer pair lets the
    // callback tell them apart. Refs are reported even without with_props.
    proc(udd_RefList_Start, parent_list_, this, nullptr, refs_.get(), nullptr, txt);
    EnumShortList(refs_.get(), this, txt, proc);
    proc(udd_RefList_End, parent_list_, this, nullptr, refs_.get(), nullptr, txt);
  }
  if (with_props) {
    if (props_) {
      proc(udd_PropertyList_Start, parent_list_, this, props_.get(), nullptr, nullptr, txt);
      for (int32_t i = 0; i < props_->Count(); ++i) {
        proc(udd_PropertyObject_Start, parent_list_, this, props_.get(), nullptr, props_->At(i), txt);
        proc(udd_PropertyObject_End, parent_list_, this, props_.get(), nullptr, props_->At(i), txt);
      }
      proc(udd_PropertyList_End, parent_list_, this, props_.get(), nullptr, nullptr, txt);
    }
    if (short_props_) EnumShortList(short_props_.get(), this, txt, proc);
  }
  if (with_childs && child_list_) child_list_->EnumItems(proc, with_childs, with_props, txt);
  proc(udd_UniObject_End, parent_list_, this, nullptr, nullptr, nullptr, txt);
}

int32_t TUniversalObject::GetSaveSize() const {
  // The tags and fixed-width fields of WriteToStream add up to 51 bytes at version 15 and later,
  // which leaves 4 beside the two bytes per character of the name. A 10-character name without
  // lists gives 75. A new field must raise this constant. The sum runs in 64 bits so that large
  // trees do not overflow before ClampSize.
  int64_t n = 55 + static_cast<int64_t>(name_.size()) * 2;
  // The extra byte is the kTagRefList marker written ahead of the refs.
  if (refs_) n += 1 + int64_t{refs_->GetSaveSize()};
  if (child_list_) n += child_list_->GetSaveSize();
  if (props_) n += props_->GetSaveSize();
  if (short_props_) n += short_props_->GetSaveSize();
  return platform::ClampSize(n);
}

void TUniversalObject::WriteToStream(platform::ByteWriter& w, int version) const {
  // The order of the writes is the format: ReadFromStream has no field names to go by, so a change
  // here needs the same change there, tied to a version.
  w.U8(kTagObjectStart);
  WriteStringField(w, name_, version);
  w.I32(id_);
  w.U8(id2_);
  w.I32(typ_id_);
  w.I32(sort_order_);
  w.I32(object_status_);
  w.U16(image_index_);
  w.U16(selected_index_);
  w.F64(last_update_);
  w.I16(update_nr_);
  w.I32(security_value_);
  w.I32(zuordnung_nr_);
  if (version >= 15)
    w.I32(status_);
  else
    w.U8(static_cast<uint8_t>(status_));
  w.I32(parent_id_);
  w.U8(parent_id2_);
  w.U8(server_info_);
  // Refs and short properties have the same list type, and this marker is what distinguishes them
  // on reading. Absent lists write nothing, and the order refs, children, properties, short
  // properties must match the order of the checks in the reader.
  if (refs_) {
    w.U8(kTagRefList);
    refs_->WriteToStream(w, version);
  }
  if (child_list_) child_list_->WriteToStream(w, version);
  if (props_) props_->WriteToStream(w, version);
  if (short_props_) short_props_->WriteToStream(w, version);
  w.U8(kTagObjectEnd);
}

void TUniversalObject::ReadFromStream(platform::ByteReader& r, int version) {
  // The caller must already have consumed the object start tag, which is written but not read
  // here. A failure midway leaves the fields read so far in place, so the object is then only
  // partly filled.
  try {
    name_ = ReadStringField(r, version);
    id_ = r.I32();
    id2_ = r.U8();
    typ_id_ = r.I32();
    // Older streams lack this field and the next one; nothing may be read for them, or all later
    // fields would shift.
    sort_order_ = version >= 3 ? r.I32() : 0;
    object_status_ = version >= 9 ? r.I32() : 0;
    image_index_ = r.U16();
    selected_index_ = r.U16();
    last_update_ = r.F64();
    update_nr_ = r.I16();
    security_value_ = r.I32();
    zuordnung_nr_ = r.I32();
    // Must mirror the writer: four bytes from version 15 on, one byte before.
    status_ = version >= 15 ? r.I32() : r.U8();
    parent_id_ = r.I32();
    parent_id2_ = r.U8();
    const uint8_t si = r.U8();
    // A byte beyond the last known state becomes siNone instead of an invalid enum value. An
    // enumerator added after siLocalAlreadyExisting needs this bound moved.
    server_info_ = si <= siLocalAlreadyExisting ? static_cast<TServerInfo>(si) : siNone;
    // One tag is read ahead. Each block that recognizes it reads its list and fetches the next
    // tag, so absent lists fall through. With short properties alone, the first three checks fail,
    // the fourth reads the list, and tag then holds what follows it.
    uint8_t tag = r.U8();
    if (tag == kTagRefList) {
      // In the other branches the list's start tag is the one just tested. Here that was the refs
      // marker, so the start tag still has to be consumed before the list reads itself.
      r.U8();  // the list's own start tag
      refs_ = std::make_unique<TPropertyList_Short>(this);
      refs_->ReadFromStream(r, version);
      tag = r.U8();
    }
    if (tag == kTagListStart) {
      PrepareChildList()->ReadFromStream(r, version);
      tag = r.U8();
    }
    if (tag == kTagPropListStart) {
      PreparePropertyList()->ReadFromStream(r, version);
      tag = r.U8();
    }
    if (tag == kTagShortListStart) {
      PreparePropertyListShort()->ReadFromStream(r, version);
      tag = r.U8();
    }
    // These two retired blocks stop the read with an error, while kTagObsolete below is skipped.
    if (tag == kTagToDoList) throw EUniListReadError(U16("ToDoListe wird nicht mehr unterstützt!"));
    if (tag == kTagTerminList) throw EUniListReadError(U16("TerminListe wird nicht mehr unterstützt!"));
    if (tag == kTagObsolete) {
      SkipObsoleteBlock(r, version);
      // Consumes the tag after the skipped block, just as the list branches do, so the stream
      // stands behind the object.
      r.U8();
    }
  } catch (const EUniListError&) {
    // List errors keep their own message; any other standard exception is replaced by a general
    // read error.
    throw;
  } catch (const std::exception&) {
    throw EUniListReadError(U16("Beim Einlesen des Memory-Streams eines Objektes ist ein Fehler aufgetreten."));
  }
}

// ---- short-property API ----------------------------------------------------------------------

namespace {
// The short property of an object by id, as const as the object.
template <typename Obj>
auto ShortPropOf(Obj* obj, int32_t id) -> decltype(obj->ShortProps()->SearchProperty(id)) {
  // The explicit return type above is needed because nullptr and the property pointer would deduce
  // to different types.
  if (!obj || !obj->ShortProps()) return nullptr;
  return obj->ShortProps()->SearchProperty(id);
}
}  // namespace

const TPropertyObject_Short* FindShortProp(const TUniversalObject* obj, int32_t id) { return ShortPropOf(obj, id); }
TPropertyObject_Short* FindShortProp(TUniversalObject* obj, int32_t id) { return ShortPropOf(obj, id); }

// Returns null for a null object, for a kind that cannot be created, or when the id is already
// used by another kind; in that last case the existing property stays as it is. The short property
// list is created even if no item follows.
TPropertyObject_Short* FindOrCreateShortProp(TUniversalObject* obj, TPropertyKind kind, int32_t id) {
  if (!obj) return nullptr;
  TPropertyList_Short* list = obj->PreparePropertyListShort();
  TPropertyObject_Short* p = list->SearchProperty(id);
  if (!p) {
    // The id is set before the item joins the list, so that the list's id
    // index takes it in one step.
    auto item = CreateShortProperty(kind, nullptr, list->ParentObject());
    if (!item) return nullptr;
    item->SetID(id);
    p = list->Add(std::move(item));
  }
  // SetTyped casts statically on the strength of this check.
  return p->PropertyKind() == kind ? p : nullptr;
}

namespace {
// T and K must belong together; the compiler cannot check that the class matches the kind.
template <typename T, TPropertyKind K>
T* SetTyped(TUniversalObject* obj, int32_t id) {
  return static_cast<T*>(FindOrCreateShortProp(obj, K, id));
}
// T, const when the object is.
template <typename Obj, typename T>
using AsConstAs = std::conditional_t<std::is_const_v<Obj>, const T, T>;

// The short property of that id and kind, as const as the object.
template <typename T, typename Obj>
AsConstAs<Obj, T>* GetTyped(Obj* obj, int32_t id, TPropertyKind kind) {
  // The kind comparison justifies the static cast, so the kind passed in must be the one that T
  // stands for.
  auto* p = ShortPropOf(obj, id);
  if (!p || p->PropertyKind() != kind) return nullptr;
  return static_cast<AsConstAs<Obj, T>*>(p);
}

// Reads a value of a kind through its getter into value (zero when absent).
template <typename T, typename Obj, typename V, typename Read>
AsConstAs<Obj, T>* GetValue(Obj* obj, int32_t id, TPropertyKind kind, V& value, Read read) {
  // The value is reset before the lookup, so a stale value never survives a miss. A stored zero
  // and a missing property look alike in value; only the returned pointer separates them.
  value = V{};
  auto* p = GetTyped<T>(obj, id, kind);
  if (p) value = read(*p);
  return p;
}

// Any text kind: the text itself, the fixed-width texts and links.
template <typename Obj>
AsConstAs<Obj, TPr_Text_Short>* GetText(Obj* obj, int32_t id, std::u16string& value) {
  value.clear();
  // A dynamic cast replaces the kind test because several kinds derive from the text class.
  // Reading is therefore wider than SetShortProp_Text, which accepts only pkText and returns null
  // for an id held by another text kind.
  auto* t = dynamic_cast<AsConstAs<Obj, TPr_Text_Short>*>(ShortPropOf(obj, id));
  if (t) value = t->Value_Text();
  return t;
}
}  // namespace

// The setters share one pattern: find or create the property, then assign. A null result means
// nothing was written, because the object was null, the property could not be created or the id
// has another kind.
TPr_Text_Short* SetShortProp_Text(TUniversalObject* obj, const std::u16string& value, int32_t id) {
  auto* p = SetTyped<TPr_Text_Short, pkText>(obj, id);
  if (p) p->SetValue_Text(value);
  return p;
}
TPr_Byte_Short* SetShortProp_Byte(TUniversalObject* obj, uint8_t value, int32_t id) {
  auto* p = SetTyped<TPr_Byte_Short, pkByte>(obj, id);
  if (p) p->SetValue(value);
  return p;
}
TPr_SmallInt_Short* SetShortProp_SmallInt(TUniversalObject* obj, int16_t value, int32_t id) {
  auto* p = SetTyped<TPr_SmallInt_Short, pkSmallInt>(obj, id);
  if (p) p->SetValue(value);
  return p;
}
// Setters take the value before the id and getters take the id first. Here both are int32_t, so
// swapped arguments compile without complaint.
TPr_LongInt_Short* SetShortProp_LongInt(TUniversalObject* obj, int32_t value, int32_t id) {
  auto* p = SetTyped<TPr_LongInt_Short, pkLongInt>(obj, id);
  if (p) p->SetValue(value);
  return p;
}
TPr_Single_Short* SetShortProp_Single(TUniversalObject* obj, float value, int32_t id) {
  auto* p = SetTyped<TPr_Single_Short, pkSingle>(obj, id);
  if (p) p->SetValue(value);
  return p;
}
TPr_Double_Short* SetShortProp_Double(TUniversalObject* obj, double value, int32_t id) {
  auto* p = SetTyped<TPr_Double_Short, pkDouble>(obj, id);
  if (p) p->SetValue(value);
  return p;
}
TPr_Boolean_Short* SetShortProp_Boolean(TUniversalObject* obj, bool value, int32_t id) {
  auto* p = SetTyped<TPr_Boolean_Short, pkBoolean>(obj, id);
  if (p) p->SetValue_Boolean(value);
  return p;
}
TPr_Image_Short* SetShortProp_Image(TUniversalObject* obj, const TPicture* picture, int32_t id) {
  auto* p = SetTyped<TPr_Image_Short, pkImage>(obj, id);
  if (p) p->SetValue_Image(picture);
  return p;
}

const TPr_Text_Short* GetShortProp_Text(const TUniversalObject* obj, int32_t id, std::u16string& value) {
  return GetText(obj, id, value);
}
TPr_Text_Short* GetShortProp_Text(TUniversalObject* obj, int32_t id, std::u16string& value) {
  return GetText(obj, id, value);
}

namespace {
// Property classes differ in the name of their getter, and these lambdas hide that from GetValue.
// Taking a const reference lets one lambda serve const and non-const properties.
auto ValueOf = [](const auto& p) { return p.Value(); };
auto BooleanOf = [](const auto& p) { return p.Value_Boolean(); };
auto ImageOf = [](const auto& p) { return p.Value_Image(); };
}  // namespace

// No conversion between kinds takes place: if the id holds a LongInt of 300, this returns null and
// sets value to 0.
const TPr_Byte_Short* GetShortProp_Byte(const TUniversalObject* obj, int32_t id, uint8_t& value) {
  return GetValue<TPr_Byte_Short>(obj, id, pkByte, value, ValueOf);
}
TPr_Byte_Short* GetShortProp_Byte(TUniversalObject* obj, int32_t id, uint8_t& value) {
  return GetValue<TPr_Byte_Short>(obj, id, pkByte, value, ValueOf);
}
const TPr_SmallInt_Short* GetShortProp_SmallInt(const TUniversalObject* obj, int32_t id, int16_t& value) {
  return GetValue<TPr_SmallInt_Short>(obj, id, pkSmallInt, value, ValueOf);
}
TPr_SmallInt_Short* GetShortProp_SmallInt(TUniversalObject* obj, int32_t id, int16_t& value) {
  return GetValue<TPr_SmallInt_Short>(obj, id, pkSmallInt, value, ValueOf);
}
const TPr_LongInt_Short* GetShortProp_LongInt(const TUniversalObject* obj, int32_t id, int32_t& value) {
  return GetValue<TPr_LongInt_Short>(obj, id, pkLongInt, value, ValueOf);
}
TPr_LongInt_Short* GetShortProp_LongInt(TUniversalObject* obj, int32_t id, int32_t& value) {
  return GetValue<TPr_LongInt_Short>(obj, id, pkLongInt, value, ValueOf);
}
const TPr_Single_Short* GetShortProp_Single(const TUniversalObject* obj, int32_t id, float& value) {
  return GetValue<TPr_Single_Short>(obj, id, pkSingle, value, ValueOf);
}
TPr_Single_Short* GetShortProp_Single(TUniversalObject* obj, int32_t id, float& value) {
  return GetValue<TPr_Single_Short>(obj, id, pkSingle, value, ValueOf);
}
const TPr_Double_Short* GetShortProp_Double(const TUniversalObject* obj, int32_t id, double& value) {
  return GetValue<TPr_Double_Short>(obj, id, pkDouble, value, ValueOf);
}
TPr_Double_Short* GetShortProp_Double(TUniversalObject* obj, int32_t id, double& value) {
  return GetValue<TPr_Double_Short>(obj, id, pkDouble, value, ValueOf);
}
const TPr_Boolean_Short* GetShortProp_Boolean(const TUniversalObject* obj, int32_t id, bool& value) {
  return GetValue<TPr_Boolean_Short>(obj, id, pkBoolean, value, BooleanOf);
}
TPr_Boolean_Short* GetShortProp_Boolean(TUniversalObject* obj, int32_t id, bool& value) {
  return GetValue<TPr_Boolean_Short>(obj, id, pkBoolean, value, BooleanOf);
}
// picture becomes null when the property is missing or of another kind.
const TPr_Image_Short* GetShortProp_Image(const TUniversalObject* obj, int32_t id, const TPicture*& picture) {
  return GetValue<TPr_Image_Short>(obj, id, pkImage, picture, ImageOf);
}
TPr_Image_Short* GetShortProp_Image(TUniversalObject* obj, int32_t id, const TPicture*& picture) {
  return GetValue<TPr_Image_Short>(obj, id, pkImage, picture, ImageOf);
}

}  // namespace velta::store
