// Operations of the object list beyond storage: further searches, merges,
// identifier replacement, counts and the collection of changes.
#include <algorithm>
#include <type_traits>

#include "objectstore/save_list.h"
#include "objectstore/universal_list.h"

namespace velta::store {

// ---- object extras --------------------------------------------------------------------------

const TPr_GraphicLink* TUniversalObject::SearchFirstCADConstruction() const {
  // A null result has two causes: the object has no property list, or the list holds no CAD
  // construction. The forwarding searches below work the same way, so a caller cannot tell a
  // missing list from a missing hit.
  return Props() ? Props()->FindFirstCADConstruction() : nullptr;
}
TPr_GraphicLink* TUniversalObject::SearchFirstCADConstruction() {
  return Props() ? Props()->FindFirstCADConstruction() : nullptr;
}

const TPropertyObject* TUniversalObject::SearchConstruction(int32_t cid, int32_t zid) const {
  return Props() ? Props()->SearchConstruction(cid, zid) : nullptr;
}
TPropertyObject* TUniversalObject::SearchConstruction(int32_t cid, int32_t zid) {
  return Props() ? Props()->SearchConstruction(cid, zid) : nullptr;
}

// Looks only at the short properties; SearchConstruction looks only at the full ones.
// ShowsConstruction combines the two.
const TPropertyObject_Short* TUniversalObject::SearchShortConstruction(int32_t cid, int32_t zid) const {
  return ShortProps() ? ShortProps()->SearchConstruction(cid, zid) : nullptr;
}
TPropertyObject_Short* TUniversalObject::SearchShortConstruction(int32_t cid, int32_t zid) {
  return ShortProps() ? ShortProps()->SearchConstruction(cid, zid) : nullptr;
}

namespace {
// Each takes an object, const or not, to properties and objects as const as it is.
template <typename Obj>
auto* ConstructionByListOf(Obj& o, const TIntegerList& ids, int32_t zid) {
  using Found = std::conditional_t<std::is_const_v<Obj>, const TCustomPropertyObject, TCustomPropertyObject>;
  // The full properties take precedence: the short list is consulted only when there is no full
  // list or it yields no hit.
  if (o.Props()) {
    if (Found* p = o.Props()->SearchConstructionByList(ids, zid)) return p;
  }
  // The cast to the common base is needed because both return statements must deduce the same
  // pointer type.
  return o.ShortProps() ? static_cast<Found*>(o.ShortProps()->SearchConstructionByList(ids, zid)) : nullptr;
}
// Tries the exact place first and falls back to the first error of the list. A non-null answer
// therefore does not prove that the error belongs to the given ort and index.
template <typename Obj>
auto ErrorOf(Obj& o, uint8_t ort, int32_t index) -> decltype(o.Props()->GetFirstError()) {
  if (!o.Props()) return nullptr;
  if (auto* e = o.Props()->GetError(ort, index)) return e;
  return o.Props()->GetFirstError();
}
// Climbs from the object itself towards the root and stops at the first one whose short properties
// count a CAD construction. ParentList is tested before GetParentObject is called, so an object
// outside any list ends the climb with null.
template <typename Obj>
Obj* WithGraphicLink(Obj& self) {
  for (Obj* o = &self; o;) {
    if (o->ShortProps() && o->ShortProps()->CADConstructionCount(0) > 0) return o;
    if (!o->ParentList()) return nullptr;
    o = o->GetParentObject();
  }
  return nullptr;
}
}  // namespace

const TCustomPropertyObject* TUniversalObject::SearchConstructionByList(const TIntegerList& ids, int32_t zid) const {
  return ConstructionByListOf(*this, ids, zid);
}
TCustomPropertyObject* TUniversalObject::SearchConstructionByList(const TIntegerList& ids, int32_t zid) {
  return ConstructionByListOf(*this, ids, zid);
}

const TPr_Error* TUniversalObject::GetError(uint8_t ort, int32_t index) const { return ErrorOf(*this, ort, index); }
TPr_Error* TUniversalObject::GetError(uint8_t ort, int32_t index) { return ErrorOf(*this, ort, index); }

// The search begins with this object, so the result can be the object itself and not just one of
// its parents.
const TUniversalObject* TUniversalObject::GetPrevObject_WithGraphicLink() const { return WithGraphicLink(*this); }
TUniversalObject* TUniversalObject::GetPrevObject_WithGraphicLink() { return WithGraphicLink(*this); }

// ---- further searches --------------------------------------------------------------------------

namespace {
// The ids are captured by value, so the returned predicate stays valid after this function's
// parameters are gone. An object counts as a hit if either its full or its short properties hold
// the construction.
auto ShowsConstruction(int32_t cid, int32_t zid) {
  return [=](const TUniversalObject& o) {
    return o.SearchConstruction(cid, zid) != nullptr || o.SearchShortConstruction(cid, zid) != nullptr;
  };
}
}  // namespace

const TUniversalObject* TUniversalList::SearchObjectByConstruction(int32_t cid, int32_t zid, bool one) const {
  return SearchObjectIf(ShowsConstruction(cid, zid), one);
}
TUniversalObject* TUniversalList::SearchObjectByConstruction(int32_t cid, int32_t zid, bool one) {
  return SearchObjectIf(ShowsConstruction(cid, zid), one);
}

namespace {
// Entry-by-entry equality of a reference template with an object's references.
bool RefsEqual(const TPropertyList_Short& ref, const TPropertyList_Short& refs) {
  // The object may have more references than the template; the surplus is ignored. Comparison goes
  // by position: a template of texts A, B matches A, B, C but not B, A.
  if (refs.Count() < ref.Count()) return false;
  for (int32_t k = 0; k < ref.Count(); ++k) {
    const TPropertyObject_Short* a = ref.At(k);
    const TPropertyObject_Short* b = refs.At(k);
    const ScalarView va = ViewOf(a), vb = ViewOf(b);
    // The kind of the template's entry selects the comparison; the object's entry is judged only
    // by its value family. Property ids play no part.
    switch (a->PropertyKind()) {
      case pkText:
      case pkChar5:
      case pkChar10:
      case pkChar20:
      case pkChar35:
      case pkChar50:
      case pkChar75:
      case pkChar100:
        // Text kinds of different lengths are not told apart here, so a pkChar10 template entry
        // can equal any entry viewed as text with the same content.
        if (vb.family != ValueFamily::Text || va.text != vb.text) return false;
        break;
      case pkDate:
      case pkTime:
      case pkDouble:
      case pkSingle:
      case pkMoney:
      case pkByte:
      case pkSmallInt:
      case pkLongInt:
        // Only entries without a value family are refused beforehand. The numbers are then
        // compared exactly, with no tolerance for rounding.
        if (vb.family == ValueFamily::None || va.real != vb.real) return false;
        break;
      case pkBoolean:
        if (vb.family != ValueFamily::Boolean || va.boolean != vb.boolean) return false;
        break;
      default: break;  // other kinds count as equal
    }
  }
  return true;
}
}  // namespace

namespace {
// Holds the template by reference, so it must outlive the predicate; the callers below use the
// predicate only within a single search call. Objects without references do not match.
auto RefsEqualTo(const TPropertyList_Short& ref) {
  return [&ref](const TUniversalObject& o) { return o.Refs() && RefsEqual(ref, *o.Refs()); };
}
// The name is held by reference too and must live until the search has ended.
auto HasPropertyNamed(const std::u16string& name) {
  return [&name](const TUniversalObject& o) { return o.SearchPropertyByName(name) != nullptr; };
}
auto HasPropertyOfType(int32_t typ_id, int32_t prop_id) {
  return [=](const TUniversalObject& o) { return o.TypID() == typ_id && o.SearchPropertyByID(prop_id) != nullptr; };
}

// The first short property of that id in the list's tree: on the first
// level of an object of that type when use_typ_id asks for it, below it
// always of that type. As const as the list.
template <typename List>
auto ShortPropertyInTree(List& list, int32_t typ_id, int32_t prop_id, bool one, bool use_typ_id)
    -> decltype(list.At(0)->SearchShortPropertyByID(prop_id)) {
  // Depth-first: an object's own short properties are tried before its children, and its children
  // before the next sibling.
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto* o = list.At(i);
    // With use_typ_id false, an object of type 5 on the first level can supply the property
    // although typ_id is 7; a child of type 5 cannot, because the recursion passes true.
    if (!use_typ_id || o->TypID() == typ_id) {
      if (auto* p = o->SearchShortPropertyByID(prop_id)) return p;
    }
    // With one set, the search stays on this level. Otherwise the recursion passes false for it
    // and so reaches the full depth.
    if (!one && o->HasObjectChilds(akAll)) {
      if (auto* p = ShortPropertyInTree(*o->ChildList(), typ_id, prop_id, false, true)) return p;
    }
  }
  return nullptr;
}
}  // namespace

const TUniversalObject* TUniversalList::SearchObjectByRef(const TPropertyList_Short* ref, bool one) const {
  // An empty template has to be refused here: RefsEqual would run no comparison and accept every
  // object that has a reference list.
  if (!ref || ref->Count() == 0) return nullptr;
  return SearchObjectIf(RefsEqualTo(*ref), one);
}
TUniversalObject* TUniversalList::SearchObjectByRef(const TPropertyList_Short* ref, bool one) {
  if (!ref || ref->Count() == 0) return nullptr;
  return SearchObjectIf(RefsEqualTo(*ref), one);
}

// Works in two steps: the predicate finds the object, then the same lookup on that object fetches
// the property. Both steps must use the same criterion, otherwise a found object could yield null.
const TPropertyObject* TUniversalList::SearchPropertyByName(const std::u16string& name, bool one) const {
  const TUniversalObject* o = SearchObjectIf(HasPropertyNamed(name), one);
  return o ? o->SearchPropertyByName(name) : nullptr;
}
TPropertyObject* TUniversalList::SearchPropertyByName(const std::u16string& name, bool one) {
  TUniversalObject* o = SearchObjectIf(HasPropertyNamed(name), one);
  return o ? o->SearchPropertyByName(name) : nullptr;
}

// The type must match on every object tested; unlike SearchShortPropertyByID, there is no switch
// to ignore it on the first level.
const TPropertyObject* TUniversalList::SearchPropertyByID(int32_t typ_id, int32_t prop_id, bool one) const {
  const TUniversalObject* o = SearchObjectIf(HasPropertyOfType(typ_id, prop_id), one);
  return o ? o->SearchPropertyByID(prop_id) : nullptr;
}
TPropertyObject* TUniversalList::SearchPropertyByID(int32_t typ_id, int32_t prop_id, bool one) {
  TUniversalObject* o = SearchObjectIf(HasPropertyOfType(typ_id, prop_id), one);
  return o ? o->SearchPropertyByID(prop_id) : nullptr;
}

const TPropertyObject_Short* TUniversalList::SearchShortPropertyByID(int32_t typ_id, int32_t prop_id, bool one,
                                                                     bool use_typ_id) const {
  return ShortPropertyInTree(*this, typ_id, prop_id, one, use_typ_id);
}
TPropertyObject_Short* TUniversalList::SearchShortPropertyByID(int32_t typ_id, int32_t prop_id, bool one,
                                                               bool use_typ_id) {
  return ShortPropertyInTree(*this, typ_id, prop_id, one, use_typ_id);
}

// Earlier contents of typ_ids are discarded. Duplicates are switched off before the first entry
// goes in, as many objects can share a type.
void TUniversalList::GetAllTypID(TIntegerList* typ_ids, bool one) const {
  if (!typ_ids) return;
  typ_ids->Clear();
  typ_ids->SetDuplicates(false);
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        // Answering false keeps the search going, which turns SearchObjectIf into a plain walk.
        // The searches and counts below that collect results rely on the same device.
        typ_ids->NewItem(o.TypID());
        return false;
      },
      one);
}

namespace {
// Hits are entered as copies, so the status bits, selected index and type set here leave the
// object that was found unchanged. The selected index carries art, which tells the reader of the
// results which search produced the entry.
void AppendHit(TUniversalList& results, const TUniversalObject& o, uint16_t art, int32_t zuordnung_typ,
               bool replace_typ) {
  TUniversalObject* c = results.CopyItem(&o, false, false, 0);
  c->SetSelectedIndex(art);
  c->SetStatus_Archiv(false);
  c->SetStatus_X(false);
  if (replace_typ) c->SetTypID(zuordnung_typ);
}
}  // namespace

// Here so is the search description, not an object to be found: its name is the mask and its
// status bits are the options. count is added to, never reset, so several searches can share one
// counter and one result list.
bool TUniversalList::SearchNameEx(const TUniversalObject& so, TUniversalList& results, int32_t& count, uint16_t art,
                                  int32_t zuordnung_typ) const {
  std::u16string mask = so.Name();
  // The mask is lowered once before the walk, unless bit 1 of the search object is set. Each name
  // is passed on unaltered together with the prepared mask.
  if (!so.GetObjectStatusBit(1)) mask = LowerText(mask);
  bool any = false;
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        const bool archived = o.GetObjectStatusBit(0);
        // Bit 0 of an object marks it as archived. Archived objects need bit 6 of the search
        // object and all others need bit 5; with both bits clear nothing is found, with both set
        // neither group is left out.
        if (archived ? !so.GetObjectStatusBit(6) : !so.GetObjectStatusBit(5)) return false;
        if (!so.MatchesSearchName(o.Name(), mask)) return false;
        // Only art 7 replaces the type of the copy by zuordnung_typ; SearchRefEx does so for every
        // art except 0.
        AppendHit(results, o, art, zuordnung_typ, art == 7);
        ++count;
        any = true;
        return false;
      },
      false);
  return any;
}

// Follows the scheme of SearchNameEx, including the running count, but applies no archive filter
// of its own. Bit 8 of the search object is read once and handed to each comparison.
bool TUniversalList::SearchRefEx(const TUniversalObject& so, TUniversalList& results, int32_t& count, uint16_t art,
                                 int32_t zuordnung_typ) const {
  bool any = false;
  const bool all_different = so.GetObjectStatusBit(8);
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        if (!so.RefsMatchSearch(o.Refs(), all_different)) return false;
        AppendHit(results, o, art, zuordnung_typ, art != 0);
        ++count;
        any = true;
        return false;
      },
      false);
  return any;
}

bool TUniversalList::SearchPropNameEx(const TUniversalObject& so, TUniversalList& results, int32_t& count, uint16_t art,
                                      bool in_cols) const {
  bool any = false;
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        // The operator |= evaluates its right side even when any is already true. A
        // short-circuiting || would skip the remaining property lists after the first hit and lose
        // their results and counts.
        if (o.Props()) any |= o.Props()->SearchPropNameEx(so, results, count, art, nullptr, in_cols);
        return false;
      },
      false);
  return any;
}

namespace {
// Collects the parents without the start object, nearest first. For A above B above C, starting at
// C gives B, A, or A, B with start_at_top. A null start or one without a parent list returns false
// and leaves out as it was; true can still come with an empty list when there is no parent object.
template <typename Obj>
bool ParentsOf(Obj* start, std::vector<Obj*>& out, bool start_at_top) {
  if (!start || !start->ParentList()) return false;
  out.clear();
  for (Obj* p = start->GetParentObject(); p; p = p->GetParentObject()) out.push_back(p);
  if (start_at_top) std::reverse(out.begin(), out.end());
  return true;
}
}  // namespace

bool TUniversalList::GetParentOfParent_ObjectList(const TUniversalObject* start,
                                                  std::vector<const TUniversalObject*>& out, bool start_at_top) const {
  return ParentsOf(start, out, start_at_top);
}
bool TUniversalList::GetParentOfParent_ObjectList(TUniversalObject* start, std::vector<TUniversalObject*>& out,
                                                  bool start_at_top) const {
  return ParentsOf(start, out, start_at_top);
}

// Returns 0.0 when no object has that parent, and also when no matching date is above zero. Only
// ParentID is compared, not ParentID2.
double TUniversalList::MaxItemDateByParent(int32_t parent_id) const {
  double m = 0.0;
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        if (o.ParentID() == parent_id) m = std::max(m, o.LastUpdate());
        return false;
      },
      false);
  return m;
}

// ---- identifier replacement ----------------------------------------------------------------------

bool TUniversalList::FindAndReplace_ShortPropID(int32_t typ_id, int32_t old_id, int32_t new_id, bool set,
                                                bool use_typ_id) {
  // Equal ids would find a property and flag it without altering anything, and a caller repeating
  // the call until it returns false would never finish.
  if (old_id == new_id) return false;
  TPropertyObject_Short* p = SearchShortPropertyByID(typ_id, old_id, false, use_typ_id);
  if (!p) return false;
  // The flag is read before the id is set and written afterwards, so it ends as set or its earlier
  // value, whatever the setter does to it. With set false, an unchanged property stays unchanged
  // and a changed one keeps its mark. The other replacements on objects in this section keep the
  // same order.
  const bool bit = p->Status_Changed();
  p->SetID(new_id);
  p->SetStatus_Changed(set || bit);
  return true;
}

namespace {
// Changes at most one object per call: the first that match accepts. The result says whether there
// was one, so callers with several occurrences have to call again.
template <typename Match, typename Change>
bool ReplaceFirst(TUniversalList& list, bool set, Match match, Change change) {
  TUniversalObject* o = list.SearchObjectIf(match, false);
  if (!o) return false;
  const bool bit = o->Status_Changed();
  change(*o);
  o->SetStatus_Changed(set || bit);
  return true;
}
}  // namespace

bool TUniversalList::FindAndReplace_TypID(int32_t old_typ, int32_t new_typ, bool set) {
  if (old_typ == new_typ) return false;
  return ReplaceFirst(
      *this, set, [&](const TUniversalObject& o) { return o.TypID() == old_typ; },
      [&](TUniversalObject& o) { o.SetTypID(new_typ); });
}

// An identifier is the pair of ID and ID2, so both halves must match and both are replaced. The
// parent ids held by the children are not adjusted here; FindAndReplace_ParentID does that.
bool TUniversalList::FindAndReplace_ObjectID(int32_t old_id, int32_t new_id, uint8_t old_id2, uint8_t new_id2,
                                             bool set) {
  if (old_id == new_id && old_id2 == new_id2) return false;
  return ReplaceFirst(
      *this, set, [&](const TUniversalObject& o) { return o.ID() == old_id && o.ID2() == old_id2; },
      [&](TUniversalObject& o) {
        o.SetID(new_id);
        o.SetID2(new_id2);
      });
}

bool TUniversalList::FindAndReplace_ZuordnungNr(int32_t old_nr, int32_t new_nr, bool set) {
  if (old_nr == new_nr) return false;
  return ReplaceFirst(
      *this, set, [&](const TUniversalObject& o) { return o.ZuordnungNr() == old_nr; },
      [&](TUniversalObject& o) { o.SetZuordnungNr(new_nr); });
}

// Replaces all matches at every depth unless stop_after_first is set. In that case the first hit,
// an object before its own children, ends all levels of the recursion.
bool TUniversalList::FindAndReplace_ParentID(int32_t old_pid, uint8_t old_pid2, int32_t new_pid, uint8_t new_pid2,
                                             bool set, bool stop_after_first) {
  bool any = false;
  for (auto& o : items_) {
    if (o->ParentID() == old_pid && o->ParentID2() == old_pid2) {
      const bool bit = o->Status_Changed();
      o->SetParentID(new_pid);
      o->SetParentID2(new_pid2);
      o->SetStatus_Changed(set || bit);
      any = true;
      if (stop_after_first) return true;
    }
    if (o->ChildList() &&
        o->ChildList()->FindAndReplace_ParentID(old_pid, old_pid2, new_pid, new_pid2, set, stop_after_first)) {
      any = true;
      if (stop_after_first) return true;
    }
  }
  return any;
}

// Changes every match in this list but does not descend into child lists.
bool TUniversalList::FindAndReplace_SortOrder(int32_t typ_id, int32_t old_sort, int32_t new_sort, bool set) {
  bool any = false;
  for (auto& o : items_) {
    if (o->TypID() != typ_id || o->SortOrder() != old_sort) continue;
    const bool bit = o->Status_Changed();
    o->SetSortOrder(new_sort);
    o->SetStatus_Changed(set || bit);
    any = true;
  }
  return any;
}

namespace {
// Calls fn with every object of the list's tree, depth-first in list order;
// True when any call answered True.
template <typename Fn>
bool ForEachObject(TUniversalList& list, Fn fn) {
  bool any = false;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TUniversalObject& o = *list.At(i);
    // The call to fn stands on the right of |= so that it runs for each object, even after an
    // earlier one answered true. It also runs before the object's children are visited.
    any |= fn(o);
    if (o.HasObjectChilds(akAll)) any |= ForEachObject(*o.ChildList(), fn);
  }
  return any;
}
}  // namespace

// Reaches full properties only. Objects without a property list answer false and do not stop the
// walk.
bool TUniversalList::FindAndReplace_UnitDefID(int32_t old_id, int32_t new_id, bool set, bool only_new) {
  return ForEachObject(*this, [&](TUniversalObject& o) {
    return o.Props() && o.Props()->FindAndReplace_UnitDefID(old_id, new_id, set, only_new);
  });
}

bool TUniversalList::FindAndReplace_ChooseID(int32_t old_id, int32_t new_id, bool set) {
  return ForEachObject(
      *this, [&](TUniversalObject& o) { return o.Props() && o.Props()->FindAndReplace_ChooseID(old_id, new_id, set); });
}

bool TUniversalList::FindAndReplace_GraphicLink_ID(uint8_t typ, int32_t old_id, int32_t new_id, bool set,
                                                   bool only_new) {
  return ForEachObject(*this, [&](TUniversalObject& o) {
    bool any = false;
    // Both lists are always processed; a replacement in the full properties does not keep the
    // short ones from being handled.
    if (o.Props()) any |= o.Props()->FindAndReplace_GraphicLink_ID(typ, old_id, new_id, set, only_new);
    if (o.ShortProps()) any |= o.ShortProps()->FindAndReplace_GraphicLink_ID(typ, old_id, new_id, set, only_new);
    return any;
  });
}

// typ_list is handed only to the short properties; the full properties do their replacement
// without it.
bool TUniversalList::FindAndReplace_ChooseRowIDValues(int32_t choose_id, int32_t table_id, int32_t old_row,
                                                      int32_t new_row, bool set, TUniversalList* typ_list,
                                                      bool only_new) {
  return ForEachObject(*this, [&](TUniversalObject& o) {
    bool any = false;
    if (o.Props())
      any |= o.Props()->FindAndReplace_ChooseRowIDValues(choose_id, table_id, old_row, new_row, set, only_new);
    if (o.ShortProps())
      any |= o.ShortProps()->FindAndReplace_ChooseRowIDValues(choose_id, table_id, old_row, new_row, set, typ_list,
                                                              only_new);
    return any;
  });
}

bool TUniversalList::FindAndReplace_DocumentID(uint8_t typ, int32_t old_doc, int32_t new_doc, int32_t old_doc2,
                                               int32_t new_doc2, bool set, bool only_new) {
  return ForEachObject(*this, [&](TUniversalObject& o) {
    bool any = false;
    if (o.Props())
      any |= o.Props()->FindAndReplace_DocumentID(typ, old_doc, new_doc, old_doc2, new_doc2, set, only_new);
    if (o.ShortProps())
      any |= o.ShortProps()->FindAndReplace_LinkDocumentID(typ, old_doc, new_doc, old_doc2, new_doc2, set, only_new);
    return any;
  });
}

bool TUniversalList::ConvertPropertyKind_ImagesToStreams() {
  return ForEachObject(
      *this, [](TUniversalObject& o) { return o.Props() && o.Props()->ConvertPropertyKind_ImagesToStreams(); });
}

bool TUniversalList::ConvertPropertyKind_StreamsToImages() {
  return ForEachObject(
      *this, [](TUniversalObject& o) { return o.Props() && o.Props()->ConvertPropertyKind_StreamsToImages(); });
}

// Drops the second half of the identifier that FindNextFreeID delivers, so this suits only callers
// that work with ID alone.
int32_t TUniversalList::FindNextFreeID_OnlyID1() const {
  int32_t id;
  uint8_t id2;
  FindNextFreeID(id, id2);
  return id;
}

// The name itself is returned if it is free. Otherwise numbers are appended to the original name,
// not to the last candidate: with Wall and Wall1 taken, the result is Wall2. Nothing is reserved;
// the name counts as taken only once an object carries it. An empty name gives an empty result.
std::u16string TUniversalList::FindName_AlsEindeutig_WithParentID(const std::u16string& name, int32_t parent_id,
                                                                  bool one) const {
  if (name.empty()) return {};
  std::u16string candidate = name;
  for (int64_t n = 1; SearchObjectByNameAndParentID(candidate, parent_id, one, true); ++n) candidate = name + U16Int(n);
  return candidate;
}

// Numbers names in the same way, but a candidate is taken only if an object with the same selected
// index bears it.
std::u16string TUniversalList::FindName_AlsEindeutig_WithSelectedIndex(const std::u16string& name, uint16_t si,
                                                                       bool one) const {
  if (name.empty()) return {};
  std::u16string candidate = name;
  for (int64_t n = 1; SearchObjectByNameAndSelectedIndex(candidate, si, one, true); ++n) candidate = name + U16Int(n);
  return candidate;
}

// ---- merges ----------------------------------------------------------------------------------------

TUniversalObject* TUniversalList::AddOrUpdate_WithTime(const TUniversalObject* item, bool with_props,
                                                       bool use_time_props, bool use_time_tables, bool is_typ_object,
                                                       bool& new_created, bool& changed, bool assign_image_index,
                                                       bool& image_index_changed, bool& only_security,
                                                       TUniversalObject* searched, bool test_only_last_update) {
  // All four outputs are cleared before the null check, so the caller finds defined values even
  // when there is no item.
  new_created = changed = only_security = false;
  image_index_changed = false;
  if (!item) return nullptr;
  // An object passed as searched is taken as the target without comparing identifiers, which saves
  // the scan below.
  TUniversalObject* target = searched;
  if (!target) {
    for (auto& o : items_) {
      // In a type list the type id is the key; elsewhere it is the pair of ID and ID2. Only this
      // level is scanned, not the child lists.
      if (is_typ_object ? o->TypID() == item->TypID() : (o->ID() == item->ID() && o->ID2() == item->ID2())) {
        target = o.get();
        break;
      }
    }
  }
  if (target) {
    // The image index is remembered first because the merge may overwrite it; comparing afterwards
    // is the only way here to report the change.
    const uint16_t before = target->ImageIndex();
    target->Assign_OnlyNewerData(item, with_props, use_time_props, use_time_tables, true, false, assign_image_index,
                                 changed, test_only_last_update, only_security);
    image_index_changed = target->ImageIndex() != before;
    return target;
  }
  TUniversalObject* c = CopyItem(item, with_props, false, 0);
  for (TPropertyList* pl : {c->Props()}) {
    if (!pl) continue;
    // Runs backwards because deleting shifts the later entries. Of three entries, deleting index 1
    // moves the last one to index 1, and that one has already been handled. Entries marked siError
    // do not enter the new object; the others start with their status reset.
    for (int32_t i = pl->Count() - 1; i >= 0; --i) {
      if (pl->At(i)->PropServerInfo() == siError)
        pl->Delete(i, true);
      else
        pl->At(i)->ResetStatus(false, false);
    }
  }
  if (TPropertyList_Short* sl = c->ShortProps()) {
    for (int32_t i = sl->Count() - 1; i >= 0; --i) {
      if (sl->At(i)->PropServerInfo() == siError)
        sl->Delete(i, true);
      else
        sl->At(i)->ResetStatus(false, false);
    }
  }
  if (c->Refs()) c->Refs()->ResetStatus();
  // A new object reports changed as well as new_created, while image_index_changed and
  // only_security stay false.
  new_created = changed = true;
  c->ResetStatus(false);
  return c;
}

// Appends copies of the source's objects as new ones, each with its own status, update number and
// date. Properties and children are not copied along with the object but added separately, so that
// each of them gets the same treatment.
void TUniversalList::AddAsNewItems(const TUniversalList* source, bool with_props, bool with_childs, bool auto_id,
                                   bool prop_auto_id, bool name_nicht_mehrfach, bool prop_id_unveraendert,
                                   const std::function<void(const std::u16string&)>& status_label,
                                   const std::function<void()>& progress_step, TUniversalList* main_top) {
  if (!source || source->Count() == 0) return;
  // The outermost call settles on the top list and passes it down the recursion. Free ids are thus
  // sought from one common list, not separately in each child list.
  if (!main_top) main_top = TopList();
  ReserveCapacity(source->Count());
  // The copies take over the archive bit of the object that owns this list, not that of their
  // source. Without an owner the bit is cleared.
  const bool parent_bit = parent_object_ ? parent_object_->GetObjectStatusBit(0) : false;
  for (int32_t i = 0; i < source->Count(); ++i) {
    const TUniversalObject* s = source->At(i);
    if (status_label) status_label(U16("Bearbeite: ") + s->Name());
    if (progress_step) progress_step();
    int32_t new_id = 0;
    uint8_t new_id2 = 0;
    if (auto_id) main_top->FindNextFreeID(new_id, new_id2);
    TUniversalObject* c = CopyItem(s, false, false, 0);
    if (!c) continue;
    // The id is assigned before the next object is processed, so the next search for a free id
    // already meets it. Without auto_id the copy keeps the id that CopyItem gave it.
    if (auto_id) {
      c->SetID(new_id);
      c->SetID2(new_id2);
    }
    if (name_nicht_mehrfach) {
      const std::u16string unique = FindName_AlsEindeutig(c->Name(), false, false, false);
      if (unique != c->Name()) c->SetName(unique);
    }
    // The parent ids come from the list that receives the copy; those of the source belong to its
    // old place.
    c->SetParentID(GetParentID());
    c->SetParentID2(GetParentID2());
    c->SetServerInfo(siNone);
    c->ResetStatus(false);
    // Must follow ResetStatus, so that the reset cannot take the mark away again.
    c->SetStatus_Changed(true);
    c->SetProperties_Loaded(true);
    c->SetObjectStatusBit(0, parent_bit);
    c->SetUpdateNr(0);
    c->SetLastUpdate(36526.0);
    // Takes the common base class, so full and short properties can share it.
    auto fresh = [](TCustomPropertyObject* p) {
      p->SetPropServerInfo(siNone);
      p->SetStatus_Deleted(false);
      p->SetStatus_Changed(true);
      p->SetStatus_New(true);
      p->SetUpdateNr(0);
      p->SetLastUpdate(36526.0);
    };
    if (with_props) {
      if (s->Props()) {
        TPropertyList* pl = c->PreparePropertyList();
        for (int32_t k = 0; k < s->Props()->Count(); ++k) {
          TPropertyObject* p = pl->CopyItem(s->Props()->At(k));
          if (!p) continue;
          // Three cases: the copied id is kept, replaced by the next free one of the new list, or
          // set to 0. Short properties below keep their copied id in every case.
          if (!prop_id_unveraendert) p->SetID(prop_auto_id ? pl->FindNextFreeID(-1) : 0);
          fresh(p);
        }
      }
      if (s->ShortProps()) {
        TPropertyList_Short* sl = c->PreparePropertyListShort();
        for (int32_t k = 0; k < s->ShortProps()->Count(); ++k) {
          if (TPropertyObject_Short* p = sl->CopyItem(s->ShortProps()->At(k))) fresh(p);
        }
      }
    }
    if (with_childs && s->ChildList()) {
      // Runs after the copy has its final ids, which the lists below it need as parent ids.
      c->PrepareChildList()->AddAsNewItems(s->ChildList(), with_props, with_childs, auto_id, prop_auto_id,
                                           name_nicht_mehrfach, prop_id_unveraendert, status_label, progress_step,
                                           main_top);
    }
  }
}

// Sets both indices to 0 for objects whose type is not in typ_list, so old values do not survive.
// Without a typ_list nothing is touched.
void TUniversalList::UpdateImageIndex_WithTypList(const TUniversalList* typ_list, bool one) {
  if (!typ_list) return;
  for (auto& o : items_) {
    const TUniversalObject* t = typ_list->SearchObjectByTypID(o->TypID(), false);
    o->SetImageIndex(t ? t->ImageIndex() : 0);
    o->SetSelectedIndex(t ? t->SelectedIndex() : 0);
    if (!one && o->ChildList()) o->ChildList()->UpdateImageIndex_WithTypList(typ_list, false);
  }
}

// ---- counts and changes --------------------------------------------------------------------------------

TUniversalList::ObjectStatusCounts TUniversalList::CountOfAllObjectStatus(bool is_typ_list) const {
  // The status counters overlap, while the only counters put each object in one group at most.
  // Take a deleted object with ID 5 and its child with ID -3: all_objects is 2, status_deleted and
  // status_new are 1 each, only_status_deleted is 1 and only_deleted_child is 1, but
  // only_status_new stays 0.
  ObjectStatusCounts c;
  std::function<void(const TUniversalList&, bool)> walk = [&](const TUniversalList& l, bool below_deleted) {
    for (const auto& o : l.items_) {
      ++c.all_objects;
      // A negative identifier marks an object as new; in a type list the type id is tested
      // instead.
      const bool is_new = (is_typ_list ? o->TypID() : o->ID()) < 0;
      const bool deleted = o->Status_Deleted();
      const bool changed = o->Status_Changed();
      c.status_new += is_new;
      c.status_changed += changed;
      c.status_deleted += deleted;
      if (below_deleted) {
        ++c.only_deleted_child;
      } else {
        if (is_new && !deleted) ++c.only_status_new;
        if (changed && !is_new && !deleted) ++c.only_changed;
        if (deleted) ++c.only_status_deleted;
      }
      // Once an object is deleted, the flag holds for its whole subtree, even for descendants
      // without a deleted status of their own.
      if (o->ChildList()) walk(*o->ChildList(), below_deleted || deleted);
    }
  };
  walk(*this, false);
  return c;
}

// Asks HasObjectChanges with the same arguments as GetList_With_Changes, which uses the sum to
// reserve space; keep the two calls alike.
int32_t TUniversalList::CalcListWithChanges(TSearchTyp st) const {
  int32_t n = 0;
  SearchObjectIf(
      [&](const TUniversalObject& o) {
        n += o.HasObjectChanges(st, false, false);
        return false;
      },
      false);
  return n;
}

// Gathers the changed objects from all depths into dest as one flat list. A max of 0 or less means
// no limit.
bool TUniversalList::GetList_With_Changes(TUniversalSaveList& dest, TSearchTyp st, int32_t max) {
  dest.Clear();
  const int32_t limit = max <= 0 ? INT32_MAX : max;
  dest.ReserveCapacity(std::min(CalcListWithChanges(st), limit));
  std::function<void(TUniversalList&)> collect = [&](TUniversalList& l) {
    for (auto& o : l.items_) {
      // Leaves only the current level. The levels above meet the same test at their next object,
      // so the whole walk winds down without adding more.
      if (dest.Count() >= limit) return;
      if (o->HasObjectChanges(st, false, false)) {
        // The copy is made without properties, because only the changed ones are added afterwards.
        TUniversalObject* c = dest.CopySaveItem(o.get(), false, false);
        if (o->Props()) {
          TPropertyList* pl = c->PreparePropertyList();
          o->Props()->GetListWithChanges(*pl, st);
          pl->Delete_AllErrors();
        }
        if (o->ShortProps()) o->ShortProps()->GetListWithChanges(*c->PreparePropertyListShort(), st);
        // References are copied as a complete set, not reduced to the changed ones. The reset that
        // follows acts on the source object, so this method alters the list it reads and cannot be
        // const.
        if (o->Refs()) {
          auto refs = std::make_unique<TPropertyList_Short>(c);
          refs->Assign(*o->Refs(), false);
          c->SetRefs(std::move(refs));
          o->Refs()->ResetStatus();
        }
        // The request to overwrite a newer version has to survive in the copy; any other server
        // info is cleared.
        if (c->ServerInfo() != siOverWriteNewerVersion) c->SetServerInfo(siNone);
      }
      // Tested apart from the object's own changes, so a changed child is found below an unchanged
      // parent. Subtrees without changes are skipped.
      if (o->ChildList() && o->ChildList()->HasListChanges(st, true)) collect(*o->ChildList());
    }
  };
  collect(*this);
  return dest.Count() > 0;
}

}  // namespace velta::store
