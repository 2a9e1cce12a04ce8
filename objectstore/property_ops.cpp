// Operations of the property lists beyond storage: search-and-replace,
// reference update, conditions, errors, graphic links, conversions.
#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "objectstore/structured.h"
#include "objectstore/universal_list.h"

namespace velta::store {

// ---- single properties ------------------------------------------------------------------

TPropertyObject_Short* TPropertyObject_Short::DuplicateProperty(TPropertyList_Short& destination,
                                                                bool set_parent_object) {
  // The overload called here clears the copy's parent, so with set_parent_object false the copy
  // belongs to no object. With true it gets the parent of the original, not the parent of the
  // destination list.
  TPropertyObject_Short* c = DuplicateProperty(destination);
  if (c && set_parent_object) c->SetParentObject(parent_);
  return c;
}

TPropertyObject_Short* TPropertyObject_Short::DuplicateProperty(TPropertyList_Short& destination) const {
  // CopyItem creates the copy inside destination, which keeps owning it; the returned pointer is
  // only a handle to it. A null result is passed on, and callers have to check for it.
  TPropertyObject_Short* c = destination.CopyItem(this);
  if (c) c->SetParentObject(nullptr);
  return c;
}

std::unique_ptr<TPropertyObject_Short> TPropertyObject_Short::DuplicateProperty(bool set_parent_object) {
  // The local list serves only to make the copy. It starts empty, so the copy is at index 0, and
  // Extract takes it out before the list is destroyed; ownership passes to the caller.
  TPropertyList_Short scratch;
  if (!DuplicateProperty(scratch, set_parent_object)) return nullptr;
  return scratch.Extract(0);
}

std::unique_ptr<TPropertyObject_Short> TPropertyObject_Short::DuplicateProperty() const {
  TPropertyList_Short scratch;
  if (!DuplicateProperty(scratch)) return nullptr;
  return scratch.Extract(0);
}

bool TPropertyObject_Short::Delete() {
  // A property without a parent, or whose parent has no short list, cannot be removed this way and
  // reports false.
  if (!parent_ || !parent_->ShortProps()) return false;
  // The parent's list is asked to drop this very object. No member is touched after the call, and
  // that must stay so, because the object may be gone by then.
  return parent_->ShortProps()->Remove_ByProperty(this, true) >= 0;
}

bool TPropertyObject::HasProperty_NegativeUnitID() const {
  // For a numeric property its own unit id decides at once; only tables are looked into further.
  if (auto* n = dynamic_cast<const TPr_CustomNum*>(this)) return n->UnitDefID() < 0;
  if (auto* t = dynamic_cast<const TPr_Table*>(this)) {
    // A table has no unit itself, so the check runs over the property definitions in its header
    // row. With column units 5 and -3 the second column makes the whole table answer true.
    for (int32_t i = 0; i < t->HeaderRow().Count(); ++i) {
      if (t->HeaderRow().At(i)->HasProperty_NegativeUnitID()) return true;
    }
  }
  return false;
}

TPropertyObject* TPropertyObject::DuplicateProperty(TPropertyList& destination, bool set_parent_object) {
  TPropertyObject* c = DuplicateProperty(destination);
  if (c && set_parent_object) c->SetParentObject(parent_);
  return c;
}

TPropertyObject* TPropertyObject::DuplicateProperty(TPropertyList& destination) const {
  TPropertyObject* c = destination.CopyItem(this);
  if (c) c->SetParentObject(nullptr);
  return c;
}

std::unique_ptr<TPropertyObject> TPropertyObject::DuplicateProperty(bool set_parent_object) {
  TPropertyList scratch;
  if (!DuplicateProperty(scratch, set_parent_object)) return nullptr;
  return scratch.Extract(0);
}

std::unique_ptr<TPropertyObject> TPropertyObject::DuplicateProperty() const {
  // The same scratch list technique as for the short properties: copy into a temporary list, then
  // take the copy out so that it outlives the list.
  TPropertyList scratch;
  if (!DuplicateProperty(scratch)) return nullptr;
  return scratch.Extract(0);
}

bool TPropertyObject::Delete() {
  // Only an object with a parent that has a full property list can be deleted here; otherwise
  // nothing happens and the result is false.
  if (!parent_ || !parent_->Props()) return false;
  return parent_->Props()->Remove_ByProperty(this, true) >= 0;
}

// ---- short property list -----------------------------------------------------------------

std::vector<std::unique_ptr<TPropertyObject_Short>> TPropertyList_Short::ClearListOnly() {
  std::vector<std::unique_ptr<TPropertyObject_Short>> out;
  out.reserve(items_.size());
  for (auto& p : items_) {
    // The link back to this list has to be cut while the holder still has the item. The items live
    // on with the caller, and a remaining owner pointer would name a list that no longer contains
    // them.
    p->owner_list_ = nullptr;
    out.push_back(p.Release());
  }
  items_.clear();
  // The index has to be emptied together with the items, or later searches would lead to entries
  // that have left the list.
  index_.clear();
  return out;
}

namespace {

void MarkChanged(TCustomPropertyObject* p, bool set) {
  // The flag can only be raised here. With set false an earlier change mark stays as it is.
  if (set) p->SetStatus_Changed(true);
}

template <typename Link>
bool ReplaceLinkDocument(Link* l, uint8_t typ, int32_t old_doc, int32_t new_doc, int32_t old_doc2, int32_t new_doc2,
                         bool set) {
  // Type and both document ids have to match together; a link that agrees in only one of the two
  // ids is left alone.
  if (l->LinkTyp() != typ || l->DocumentID() != old_doc || l->DocumentID2() != old_doc2) return false;
  // The bit is read before the setters run and written back after them. With set false the link
  // therefore ends with the status it had before, whatever the setters do to it.
  const bool changed_bit = l->Status_Changed();
  l->SetDocumentID(new_doc);
  l->SetDocumentID2(new_doc2);
  // For types above 1 the text is emptied when the document is taken away. Type 2 with new_doc 0
  // loses its text, while type 1 with new_doc 0 keeps it.
  if (typ > 1 && new_doc == 0) l->SetValue_Text(u"");
  l->SetStatus_Changed(set || changed_bit);
  return true;
}

template <typename Link>
bool ReplaceLinkName(Link* l, uint8_t typ, int32_t doc, int32_t doc2, const std::u16string& caption, bool set) {
  // The ids only select the link and are not changed. The result says that a link matched, even if
  // it already had this caption.
  if (l->LinkTyp() != typ || l->DocumentID() != doc || l->DocumentID2() != doc2) return false;
  const bool changed_bit = l->Status_Changed();
  l->SetValue_Text(caption);
  l->SetStatus_Changed(set || changed_bit);
  return true;
}

template <typename Graphic>
bool ReplaceGraphicId(Graphic* g, uint8_t typ, int32_t old_id, int32_t new_id, bool set) {
  if (g->GraphicTyp() != typ || g->ZeichnungsID() != old_id) return false;
  // The old change mark is saved across the setter, as in the link helpers, so a replacement with
  // set false does not alter it.
  const bool changed_bit = g->Status_Changed();
  g->SetZeichnungsID(new_id);
  g->SetStatus_Changed(set || changed_bit);
  return true;
}

template <typename Graphic>
bool ReplaceConstructionIds(Graphic* g, int32_t zeichnung, int32_t old_id, int32_t new_id, bool set) {
  // Construction ids are compared only within the one drawing, so the same number under another
  // drawing is not touched.
  if (g->ZeichnungsID() != zeichnung) return false;
  bool any = false;
  const bool changed_bit = g->Status_Changed();
  TIntegerList& ids = g->EditConstructionIDList();
  // The loop runs on after a hit, so duplicates are all replaced: {4, 7, 4} with old id 4 and new
  // id 9 becomes {9, 7, 9}.
  for (int32_t i = 0; i < ids.Count(); ++i) {
    if (ids[i] == old_id) {
      ids[i] = new_id;
      any = true;
    }
  }
  // A matching drawing alone is no change. The mark is added only if an id was really replaced and
  // set is true; an earlier mark is kept in either case.
  g->SetStatus_Changed(changed_bit || (any && set));
  return any;
}

// Edits the list in place and replaces every occurrence. It knows nothing of the owning property,
// so the caller has to mark the change.
bool ReplaceInIdList(TIntegerList& ids, int32_t old_id, int32_t new_id) {
  bool any = false;
  for (int32_t i = 0; i < ids.Count(); ++i) {
    if (ids[i] == old_id) {
      ids[i] = new_id;
      any = true;
    }
  }
  return any;
}

}  // namespace

bool TPropertyList_Short::FindAndReplace_ChooseRowIDValues(int32_t choose_id, int32_t table_id, int32_t old_row,
                                                           int32_t new_row, bool set, TUniversalList* typ_list,
                                                           bool only_new) {
  bool any = false;
  for (int32_t i = 0; i < Count(); ++i) {
    TPropertyObject_Short* p = At(i);
    if (auto* t = dynamic_cast<TPr_Table_Short*>(p)) {
      // Each table row is a short property list of its own, so the same method is run on it.
      // Results are gathered with |=, which does not stop at the first hit, so later rows are
      // still processed.
      for (int32_t r = 0; r < t->RowCount(); ++r) {
        any |=
            t->Row(r)->FindAndReplace_ChooseRowIDValues(choose_id, table_id, old_row, new_row, set, typ_list, only_new);
      }
      continue;
    }
    auto* c = dynamic_cast<TPr_Choose_Short*>(p);
    // A positive id counts as no longer new, so only_new leaves such values out.
    if (!c || (only_new && c->ID() > 0)) continue;
    // The value itself does not say which choice object it refers to; its definition does. If that
    // link is missing, it is first restored from the type that belongs to the parent's type id.
    if (!c->SourceProperty() && typ_list && parent_) {
      if (TUniversalObject* typ = typ_list->SearchObjectByTypID(parent_->TypID(), false)) {
        if (typ->Props()) ReferenzUpdate(typ->Props());
      }
      // ReferenzUpdate may delete values after asking the user, so p may be gone or index i may
      // hold another value. Only the pointer is compared here; p must not be dereferenced before
      // this test has passed.
      if (i >= Count() || At(i) != p) continue;  // the value was dropped
    }
    // If there is still no definition, the cast yields null and the value is skipped, since its
    // row ids could belong to any choice.
    auto* def = dynamic_cast<const TPr_Choose*>(c->SourceProperty());
    if (!def || def->ChooseObjectID() != choose_id) continue;
    if (ReplaceInIdList(c->ValueIDList(), old_row, new_row)) {
      MarkChanged(c, set);
      any = true;
    }
  }
  return any;
}

bool TPropertyList_Short::FindAndReplace_GraphicLinkPropertyPageID(int32_t old_id, int32_t new_id, bool set) {
  bool any = false;
  // Only graphic links directly in this list are visited; table rows are not entered.
  for (auto& p : items_) {
    auto* g = dynamic_cast<TPr_GraphicLink_Short*>(p.get());
    if (!g || g->LinkPropertyPageID() != old_id) continue;
    // Saved before the setter and combined with set afterwards, so set false neither adds nor
    // loses a change mark.
    const bool bit = g->Status_Changed();
    g->SetLinkPropertyPageID(new_id);
    g->SetStatus_Changed(set || bit);
    any = true;
  }
  return any;
}

bool TPropertyList_Short::FindAndReplace_LinkDocumentID(uint8_t typ, int32_t old_doc, int32_t new_doc, int32_t old_doc2,
                                                        int32_t new_doc2, bool set, bool only_new) {
  bool any = false;
  for (auto& p : items_) {
    // Links can also be stored in table rows. The table goes down into its rows and is then
    // finished, as it is not a link itself.
    if (auto* t = dynamic_cast<TPr_Table_Short*>(p.get())) {
      for (int32_t r = 0; r < t->RowCount(); ++r)
        any |= t->Row(r)->FindAndReplace_LinkDocumentID(typ, old_doc, new_doc, old_doc2, new_doc2, set, only_new);
      continue;
    }
    auto* l = dynamic_cast<TPr_Link_Short*>(p.get());
    // For links, newness is read from the status flag, not from the sign of the id as with the
    // choice values.
    if (!l || (only_new && !l->Status_New())) continue;
    any |= ReplaceLinkDocument(l, typ, old_doc, new_doc, old_doc2, new_doc2, set);
  }
  return any;
}

bool TPropertyList_Short::FindAndReplace_LinkName(uint8_t typ, int32_t doc, int32_t doc2, const std::u16string& caption,
                                                  bool only_new, bool set) {
  bool any = false;
  for (auto& p : items_) {
    // Rows are searched with the same arguments, so a renamed document is updated in the cells as
    // well as in the direct links.
    if (auto* t = dynamic_cast<TPr_Table_Short*>(p.get())) {
      for (int32_t r = 0; r < t->RowCount(); ++r)
        any |= t->Row(r)->FindAndReplace_LinkName(typ, doc, doc2, caption, only_new, set);
      continue;
    }
    auto* l = dynamic_cast<TPr_Link_Short*>(p.get());
    if (!l || (only_new && !l->Status_New())) continue;
    any |= ReplaceLinkName(l, typ, doc, doc2, caption, set);
  }
  return any;
}

bool TPropertyList_Short::FindAndReplace_GraphicLink_ID(uint8_t typ, int32_t old_id, int32_t new_id, bool set,
                                                        bool only_new) {
  bool any = false;
  for (auto& p : items_) {
    auto* g = dynamic_cast<TPr_GraphicLink_Short*>(p.get());
    // Values of other kinds fail the cast and are passed over; with only_new, links without the
    // new flag are passed over too.
    if (!g || (only_new && !g->Status_New())) continue;
    any |= ReplaceGraphicId(g, typ, old_id, new_id, set);
  }
  return any;
}

bool TPropertyList_Short::FindAndReplace_ConstructionIDs(int32_t zeichnung, int32_t old_id, int32_t new_id, bool set,
                                                         bool only_new) {
  bool any = false;
  for (auto& p : items_) {
    auto* g = dynamic_cast<TPr_GraphicLink_Short*>(p.get());
    if (!g || (only_new && !g->Status_New())) continue;
    // The helper tests the drawing first, so for links of other drawings this call changes nothing
    // and returns false.
    any |= ReplaceConstructionIds(g, zeichnung, old_id, new_id, set);
  }
  return any;
}

void TPropertyList_Short::ReferenzUpdate(const TPropertyList* typ_props) {
  // Without definitions nothing can be matched, so the values stay untouched rather than being
  // reported as unknown.
  if (items_.empty() || !typ_props) return;
  const std::u16string hint =
      U16("\r\nHinweis: Sie sollten schnellstmöglich Ihre lokalen Daten verwerfen und neu vom "
          "Server laden!");
  const std::u16string object_name = parent_ ? parent_->Name() : std::u16string();
  const std::u16string owner_name = typ_props->ParentObject() ? typ_props->ParentObject()->Name() : std::u16string();
  // Asks whether to drop the value; True when it was deleted.
  auto ask_delete = [&](int32_t i, const std::u16string& question) {
    // With value messages switched off nobody is asked and the value is kept. Deletion needs both
    // the setting and an explicit yes.
    if (!UniSettings().UniValueMessages) return false;
    if (ShowUniMessage(question + hint, kDlgConfirmation, kBtnYesNo) != kResultYes) return false;
    Delete(i, true);
    return true;
  };
  // Returns true only if the table was deleted. False covers a value that is no table, a table
  // that was updated, and a faulty one the user wants to keep.
  auto update_table = [&](int32_t i, const TPropertyObject* def) {
    auto* t = dynamic_cast<TPr_Table_Short*>(At(i));
    if (!t) return false;
    UniSettingsGuard quiet;
    // Set after the guard is created and in force until the lambda ends, so it covers the table
    // update as well as the question that may follow.
    UniSettings().UniErrorsAsMessages = true;
    if (t->ReferenzUpdate(def)) return false;
    return ask_delete(i,
                      U16Format(U16("Soll die fehlerhafte Tabelle des Objektes %s gelöscht werden?"), {object_name}));
  };
  // The loop header has no increment on purpose. After a deletion the next value moves to index i,
  // so continue without ++i examines it; each path that keeps the value increments i itself.
  for (int32_t i = 0; i < Count();) {
    TPropertyObject_Short* p = At(i);
    const std::u16string kind_name = GetPropertyKindName(p->PropertyKind());
    // The cast reads the object behind the source pointer, so a definition that is still linked
    // must be alive when this method runs.
    auto* src = dynamic_cast<const TPropertyObject*>(p->SourceProperty());
    if (src && typ_props->IndexOfProperty(src) >= 0) {
      // A value made under a temporary negative id takes over the positive id its definition has
      // since received: value -5 linked to definition 812 becomes 812. Two positive ids are never
      // aligned here.
      if (p->ID() < 0 && src->ID() > 0) p->SetID(src->ID());
      if (update_table(i, src)) continue;
      ++i;
      continue;
    }
    const std::u16string no_def = U16Format(
        U16("Ein gespeicherter Eigenschaftswert (Typ: %s / PropID: %d des Objektes >%s< kann keiner "
            "Eigenschaftsdefinition des Objekttypes >%s< mehr zugeordnet werden. Soll dieser Wert gelöscht werden?"),
        {kind_name, U16Int(p->ID()), object_name, owner_name});
    // The value is linked to a definition outside this type. No other definition is looked up by
    // id; the value is dropped on request or kept with its old link.
    if (src) {
      if (ask_delete(i, no_def)) continue;
      ++i;
      continue;
    }
    // Only values without any link are matched by id, and a hit still has to pass the kind test
    // below.
    const TPropertyObject* def = typ_props->SearchProperty(p->ID());
    if (!def) {
      if (ask_delete(i, no_def)) continue;
      ++i;
      continue;
    }
    // Equal ids are not enough. A text value must not be tied to a number definition, for
    // instance, so the link is set only when the kinds agree.
    if (def->PropertyKind() != p->PropertyKind()) {
      const std::u16string other = U16Format(
          U16("Ein Eigenschaftswert (Typ: %s / PropID: %d des Objektes >%s< kann keiner Eigenschaftsdefinition des "
              "Objekttypes >%s< zugeordnet werden, da die entsprechende Typdefinition von einem abweichenden "
              "Eigenschaftstyp (%s) ist. Soll dieser Wert gelöscht werden?"),
          {kind_name, U16Int(p->ID()), object_name, owner_name, GetPropertyKindName(def->PropertyKind())});
      if (ask_delete(i, other)) continue;
      ++i;
      continue;
    }
    // From here on the value is tied to its definition, and later runs take the shorter path
    // through the source pointer.
    p->SetSourceProperty(def);
    if (update_table(i, def)) continue;
    ++i;
  }
}

// Definitions and values work together here: defs supplies the chain of conditions, this list the
// state of each one. If the chain cannot be followed, the value is shown rather than hidden.
bool TPropertyList_Short::IsShortPropertyToView_ByCondition(int32_t prop_id, const TPropertyList* defs) const {
  if (!defs) return true;
  const TPropertyObject* def = defs->SearchProperty(prop_id);
  if (!def) return true;
  const TPropertyObject* cond = nullptr;
  // Id 0 stands for no condition. A missing condition, one that names itself, or one that is not
  // of the condition kind also leaves the value visible.
  if (def->SourceConditionPropID() != 0) cond = defs->SearchProperty(def->SourceConditionPropID());
  if (!cond || cond == def || cond->PropertyKind() != pkCondition) return true;
  // Starts with the property itself, so a chain that leads back to it counts as a cycle too.
  std::set<const TPropertyObject*> visited{def};
  while (cond) {
    if (!visited.insert(cond).second) return true;  // a cycle: stop, the value is shown
    const TPropertyObject_Short* value = SearchProperty(cond->ID());
    // This test has to come before the static_cast below, which relies on the value being of the
    // condition kind.
    if (value && value->PropertyKind() != pkCondition) return true;
    // A condition without a stored value hides the property, and so does status bit 1 or 2 on that
    // value.
    if (!value || value->GetPropStatusBit(1) || value->GetPropStatusBit(2)) return false;
    // A condition marked as deleted is not evaluated, but the walk goes on behind it. If 10
    // depends on 20 and 20 on 30, a true 20 with a false 30 still hides 10.
    if (!value->Status_Deleted() && !static_cast<const TPr_Condition_Short*>(value)->Value_Condition()) return false;
    const int32_t next_id = cond->SourceConditionPropID();
    const TPropertyObject* next = next_id != 0 ? defs->SearchProperty(next_id) : nullptr;
    if (!next || next == def) return true;
    cond = next;
  }
  return true;
}

int32_t TPropertyList_Short::CADConstructionCount(uint8_t typ) const {
  int32_t n = 0;
  for (const auto& p : items_) {
    auto* g = dynamic_cast<const TPr_GraphicLink_Short*>(p.get());
    // Type 0 acts as a wildcard and counts graphic links of every type.
    if (g && (typ == 0 || g->GraphicTyp() == typ)) ++n;
  }
  return n;
}

namespace {
// The first item of kind K that pred accepts, as const as the list.
template <typename K, typename List, typename Pred>
auto* FirstOfKind(List& list, const Pred& pred) {
  using Item = std::conditional_t<std::is_const_v<List>, const K, K>;
  // Runs in list order and stops at the first hit. The predicate is called only for items that
  // passed the cast, so it can use the members of K directly.
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto* k = dynamic_cast<Item*>(list.At(i));
    if (k && pred(*k)) return k;
  }
  // The cast gives this return the same type as the one in the loop; a plain nullptr would not fit
  // the deduced return type.
  return static_cast<Item*>(nullptr);
}
// Graphic links of a drawing: holding a construction, holding exactly these
// constructions, any.
auto ShowsConstruction(int32_t cid, int32_t zid) {
  // Both ids are copied into the lambda, because it is used after this function has returned.
  return [=](const auto& g) { return g.ZeichnungsID() == zid && g.ConstructionIDList().IndexOf(cid) >= 0; };
}
auto ShowsConstructions(const TIntegerList& ids, int32_t zid) {
  // The id list is captured by reference to avoid a copy, so it has to live until the search is
  // over. The methods below use the predicate within the same call.
  return [&ids, zid](const auto& g) { return g.ZeichnungsID() == zid && g.ConstructionIDList().CompareList(ids); };
}
auto InDrawing(int32_t zid) {
  return [=](const auto& g) { return g.ZeichnungsID() == zid; };
}
auto AnyItem() {
  return [](const auto&) { return true; };
}

// The graphic links of the list ordered by ascending priority (equal ones in
// list order), as const as the list.
template <typename List, typename Link>
int32_t SortedGraphicLinks(List& list, std::vector<Link*>* dest) {
  // -1 tells a missing destination apart from 0, which means that the list has no graphic links.
  if (!dest) return -1;
  dest->clear();
  for (int32_t i = 0; i < list.Count(); ++i) {
    Link* g = dynamic_cast<Link*>(list.At(i));
    if (!g) continue;
    // Looks for the first entry with a strictly higher priority and inserts before it. With
    // priorities 2, 1, 2 the result is 1, 2, 2, and the two equal links keep their order. The
    // vector only points to links that the list still owns.
    auto at = std::find_if(dest->begin(), dest->end(), [&](const Link* e) { return e->Priority() > g->Priority(); });
    dest->insert(at, g);
  }
  return static_cast<int32_t>(dest->size());
}
}  // namespace

// The const and the writable variant share one search; the constness of *this decides which
// pointer type comes back. Null means that no link matched.
const TPr_GraphicLink_Short* TPropertyList_Short::SearchConstruction(int32_t cid, int32_t zid) const {
  return FirstOfKind<TPr_GraphicLink_Short>(*this, ShowsConstruction(cid, zid));
}
TPr_GraphicLink_Short* TPropertyList_Short::SearchConstruction(int32_t cid, int32_t zid) {
  return FirstOfKind<TPr_GraphicLink_Short>(*this, ShowsConstruction(cid, zid));
}

// Here the whole id list has to match according to CompareList, while SearchConstruction is
// content with one contained id.
const TPr_GraphicLink_Short* TPropertyList_Short::SearchConstructionByList(const TIntegerList& ids, int32_t zid) const {
  return FirstOfKind<TPr_GraphicLink_Short>(*this, ShowsConstructions(ids, zid));
}
TPr_GraphicLink_Short* TPropertyList_Short::SearchConstructionByList(const TIntegerList& ids, int32_t zid) {
  return FirstOfKind<TPr_GraphicLink_Short>(*this, ShowsConstructions(ids, zid));
}

// First means first in list order; the priority plays no part here.
const TPr_GraphicLink_Short* TPropertyList_Short::GetFirstGraphicLink(int32_t zid) const {
  return FirstOfKind<TPr_GraphicLink_Short>(*this, InDrawing(zid));
}
TPr_GraphicLink_Short* TPropertyList_Short::GetFirstGraphicLink(int32_t zid) {
  return FirstOfKind<TPr_GraphicLink_Short>(*this, InDrawing(zid));
}

int32_t TPropertyList_Short::GetSortedCADConstructionList(std::vector<const TPr_GraphicLink_Short*>* dest) const {
  return SortedGraphicLinks(*this, dest);
}
int32_t TPropertyList_Short::GetSortedCADConstructionList(std::vector<TPr_GraphicLink_Short*>* dest) {
  return SortedGraphicLinks(*this, dest);
}

// ---- full property list --------------------------------------------------------------------

std::vector<std::unique_ptr<TPropertyObject>> TPropertyList::ClearListOnly() {
  std::vector<std::unique_ptr<TPropertyObject>> out;
  out.reserve(items_.size());
  // Order is kept and the caller becomes the owner. Unlike in the short list, no back pointer or
  // index is reset here.
  for (auto& p : items_) out.push_back(p.Release());
  items_.clear();
  return out;
}

TPropertyObject* TPropertyList::AddOrUpdate(const TPropertyObject* item) {
  if (!item) return nullptr;
  TPropertyObject* own = SearchProperty(item->ID());
  // With the same id and kind the existing object is overwritten in place, so pointers to it stay
  // valid. If the kind differs, its contents cannot be assigned, and a copy goes in through
  // CopyItem.
  if (own && own->PropertyKind() == item->PropertyKind())
    own->Assign(*item);
  else
    own = CopyItem(item);
  // Applies to both paths, so the entry does not simply keep the status that came with the
  // incoming item.
  if (own) own->ResetStatus(false, false);
  return own;
}

void TPropertyList::UpdateWithOtherList(const TPropertyList* news) {
  if (!news) return;
  // This merges and never removes: entries that are missing from news stay in the list.
  for (int32_t i = 0; i < news->Count(); ++i) AddOrUpdate(news->At(i));
}

void TPropertyList::ConditionSort() {
  if (Count() < 2) return;
  // Each move brings a condition in front of a property that depends on it.
  // A chain of conditions that names itself again would move forever: stop
  // once a condition would be moved a second time.
  std::set<const TPropertyObject*> moved;
  bool restart = true;
  while (restart) {
    restart = false;
    for (int32_t i = 0; i < Count(); ++i) {
      const int32_t cond_id = At(i)->SourceConditionPropID();
      // Only negative condition ids are sorted; properties with id 0 or a positive condition id
      // are passed over.
      if (cond_id >= 0) continue;
      const int32_t ci = IndexOfID(cond_id);
      // Covers two cases at once: the condition was not found, or it already stands in front.
      if (ci <= i) continue;
      TPropertyObject* cond = At(ci);
      if (!moved.insert(cond).second) return;
      // Take ids -1, -2, -3, where -1 depends on -2 and -2 on -3. The first pass gives -2, -1, -3,
      // the second -3, -2, -1, and the third finds nothing left to move.
      Move(ci, i);
      if (i != Count() - 1) restart = true;
      // The move has shifted the positions, so the scan is left at once and begins again from the
      // start.
      break;
    }
  }
}

bool TPropertyList::IsPropertyToView_ByCondition(int32_t index, bool is_typ_property) const {
  // In a type definition every property has to stay visible, so conditions are not evaluated
  // there.
  if (is_typ_property) return true;
  // An invalid index is answered with visible instead of an error.
  if (index < 0 || index >= Count()) return true;
  const TPropertyObject* item = At(index);
  const int32_t cid = item->SourceConditionPropID();
  if (cid == 0) return true;
  const TPropertyObject* cond = SearchProperty(cid);
  if (!cond || cond == item) return true;
  std::set<const TPropertyObject*> visited{item};
  while (cond) {
    if (!visited.insert(cond).second) return true;  // a cycle: stop, the property is shown
    auto* c = dynamic_cast<const TPr_Condition*>(cond);
    // Only real conditions can hide something; a chain that runs into another kind of property
    // ends with the property shown.
    if (!c) return true;
    // In this list the condition carries its value itself, so no second list is needed as with the
    // short properties. A deleted condition is passed over and the chain goes on.
    if (!c->Status_Deleted() && !c->Value_Condition()) return false;
    const int32_t next_id = c->SourceConditionPropID();
    const TPropertyObject* next = next_id != 0 ? SearchProperty(next_id) : nullptr;
    if (!next || next == c) return true;
    cond = next;
  }
  return true;
}

namespace {
// Calls fn for each item and, for a table, also for its column definitions. Calls are joined with
// |=, so fn runs for every item even after a hit; fn has to report whether it changed something.
template <typename Fn>
bool ForEachWithColumns(std::vector<ConstOwner<TPropertyObject>>& items, Fn fn) {
  bool any = false;
  for (auto& p : items) {
    any |= fn(p.get());
    if (auto* t = dynamic_cast<TPr_Table*>(p.get())) {
      for (int32_t c = 0; c < t->HeaderRow().Count(); ++c) any |= fn(t->HeaderRow().At(c));
    }
  }
  return any;
}
}  // namespace

bool TPropertyList::FindAndReplace_UnitDefID(int32_t old_id, int32_t new_id, bool set, bool only_new) {
  return ForEachWithColumns(items_, [&](TPropertyObject* p) {
    auto* n = dynamic_cast<TPr_CustomNum*>(p);
    // Date properties share the numeric base class but are left out here, even if their unit id
    // equals the old one.
    if (!n || n->PropertyKind() == pkDateTime || n->UnitDefID() != old_id) return false;
    if (only_new && n->ID() > 0) return false;
    const bool bit = n->Status_Changed();
    n->SetUnitDefID(new_id);
    n->SetStatus_Changed(set || bit);
    return true;
  });
}

bool TPropertyList::FindAndReplace_ChooseID(int32_t old_id, int32_t new_id, bool set) {
  return ForEachWithColumns(items_, [&](TPropertyObject* p) {
    auto* c = dynamic_cast<TPr_Choose*>(p);
    // The id of the choice object sits in the definition, so columns of tables are reached through
    // their header row.
    if (!c || c->ChooseObjectID() != old_id) return false;
    const bool bit = c->Status_Changed();
    c->SetChooseObjectID(new_id);
    c->SetStatus_Changed(set || bit);
    return true;
  });
}

bool TPropertyList::FindAndReplace_PropSourceID(int32_t old_id, int32_t old_id2, int32_t new_id, int32_t new_id2,
                                                bool set, int32_t data_def) {
  bool any = false;
  for (auto& p : items_) {
    if (p->GetPropSourceID(data_def) != old_id || p->GetPropSourceID2(data_def) != old_id2) continue;
    // An entry for data_def has to exist. Without this test an item that has none could match
    // merely by what the getters return for it.
    if (!p->PropSourceValues() || p->PropSourceValues()->IndexOfNumber(data_def, 0) < 0) continue;
    const bool bit = p->Status_Changed();
    p->SetPropSourceID(data_def, new_id);
    p->SetPropSourceID2(data_def, new_id2);
    p->SetStatus_Changed(set || bit);
    any = true;
  }
  return any;
}

// The table id is accepted but not used: a row is identified by the choice object and its row id
// alone.
bool TPropertyList::FindAndReplace_ChooseRowIDValues(int32_t choose_id, int32_t, int32_t old_row, int32_t new_row,
                                                     bool set, bool only_new) {
  return ForEachWithColumns(items_, [&](TPropertyObject* p) {
    auto* c = dynamic_cast<TPr_Choose*>(p);
    if (!c || c->ChooseObjectID() != choose_id) return false;
    if (only_new && c->ID() > 0) return false;  // stored by a server already
    // Definitions hold row ids only as default values; the values chosen in objects are handled by
    // the short list's method of the same name.
    if (!ReplaceInIdList(c->DefaultValueIDList(), old_row, new_row)) return false;
    MarkChanged(c, set);
    return true;
  });
}

bool TPropertyList::FindAndReplace_DocumentID(uint8_t typ, int32_t old_doc, int32_t new_doc, int32_t old_doc2,
                                              int32_t new_doc2, bool set, bool only_new) {
  return ForEachWithColumns(items_, [&](TPropertyObject* p) {
    auto* l = dynamic_cast<TPr_Link*>(p);
    // The new flag is tested before the helper runs, so with only_new false every link is a
    // candidate.
    if (!l || (only_new && !l->Status_New())) return false;
    return ReplaceLinkDocument(l, typ, old_doc, new_doc, old_doc2, new_doc2, set);
  });
}

bool TPropertyList::FindAndReplace_LinkName(uint8_t typ, int32_t doc, int32_t doc2, const std::u16string& caption,
                                            bool only_new, bool set) {
  return ForEachWithColumns(items_, [&](TPropertyObject* p) {
    auto* l = dynamic_cast<TPr_Link*>(p);
    if (!l || (only_new && !l->Status_New())) return false;
    return ReplaceLinkName(l, typ, doc, doc2, caption, set);
  });
}

bool TPropertyList::FindAndReplace_GraphicLink_ID(uint8_t typ, int32_t old_id, int32_t new_id, bool set,
                                                  bool only_new) {
  bool any = false;
  // Goes through the direct items only; table columns are not searched for graphic links, in
  // contrast to the link methods above.
  for (auto& p : items_) {
    auto* g = dynamic_cast<TPr_GraphicLink*>(p.get());
    if (!g || (only_new && !g->Status_New())) continue;
    any |= ReplaceGraphicId(g, typ, old_id, new_id, set);
  }
  return any;
}

bool TPropertyList::FindAndReplace_ConstructionIDs(int32_t zid, int32_t old_id, int32_t new_id, bool set,
                                                   bool only_new) {
  bool any = false;
  for (auto& p : items_) {
    auto* g = dynamic_cast<TPr_GraphicLink*>(p.get());
    if (!g || (only_new && !g->Status_New())) continue;
    any |= ReplaceConstructionIds(g, zid, old_id, new_id, set);
  }
  return any;
}

bool TPropertyList::FindAndReplace_SourceConditionID(int32_t old_value, int32_t new_value, bool set) {
  bool any = false;
  for (auto& p : items_) {
    // Since 0 means no condition, an old_value of 0 would match every unconditional property and
    // give it the new condition.
    if (p->SourceConditionPropID() != old_value) continue;
    const bool bit = p->Status_Changed();
    p->SetSourceConditionPropID(new_value);
    p->SetStatus_Changed(set || bit);
    any = true;
  }
  return any;
}

namespace {
// Carries over what the constructor does not set; id, name and parent are passed when the new
// property is created, and the content is converted by the caller.
void CopyPresentation(TPropertyObject& from, TPropertyObject& to) {
  to.SetExternFormatID(from.ExternFormatID());
  to.SetPropSecurityValue(from.PropSecurityValue());
  to.SetPropSortOrder(from.PropSortOrder());
  to.SetSourceProperty(from.SourceProperty());
  to.SetPropServerInfo(from.PropServerInfo());
  to.SetStatusDef(from.StatusDef());
  to.SetLastUpdate(from.LastUpdate());
  to.SetUpdateNr(from.UpdateNr());
  // The status comes last, so it overwrites any mark the setters before it may have left.
  to.SetPropStatus(from.PropStatus());
}

// "name (id): cause" of a property whose conversion failed.
std::u16string FailedConversion(const TPropertyObject& p, const std::exception& e) {
  return p.Name() + u" (" + U16Int(p.ID()) + u"): " + U16(e.what());
}

// A property that cannot be converted stays as it was and the others are
// converted; the failures are then reported in the store's error mode, so
// none passes unnoticed.
void ReportFailedConversions(const std::vector<std::u16string>& failed) {
  if (failed.empty()) return;
  std::u16string list;
  // The separator is put before each entry except the first, so the text neither begins nor ends
  // with one.
  for (const std::u16string& f : failed) list += (list.empty() ? u"" : u"; ") + f;
  ReportUniError<EUniListReadError>(
      U16Format(U16("Folgende Eigenschaften konnten nicht umgewandelt werden: %s"), {list}));
}
}  // namespace

bool TPropertyList::ConvertPropertyKind_ImagesToStreams() {
  std::vector<std::u16string> failed;
  bool any = false;
  const int32_t n = Count();
  for (int32_t i = 0; i < n && i < Count(); ++i) {
    auto* img = dynamic_cast<TPr_Image*>(At(i));
    if (!img) continue;
    try {
      // The replacement is built completely before the slot is touched. If something throws on the
      // way, the picture property is still in the list and unchanged.
      auto stream = std::make_unique<TPr_Stream>(img->ID(), img->Name(), parent_);
      platform::ByteWriter w;
      WritePictureField(w, img->Value_Image());
      stream->SetValue_Stream(&w.Buffer());
      CopyPresentation(*img, *stream);
      // After this line img points to freed memory. Nothing that can throw may follow within the
      // try block, because the handler still reads img.
      items_[static_cast<size_t>(i)] = std::move(stream);  // the picture property is freed
      any = true;
    } catch (const std::exception& e) {
      failed.push_back(FailedConversion(*img, e));
    }
  }
  // Reported only after the loop, so one failure cannot keep the remaining pictures from being
  // converted.
  ReportFailedConversions(failed);
  return any;
}

bool TPropertyList::ConvertPropertyKind_StreamsToImages() {
  std::vector<std::u16string> failed;
  bool any = false;
  const int32_t n = Count();
  for (int32_t i = 0; i < n && i < Count(); ++i) {
    auto* st = dynamic_cast<TPr_Stream*>(At(i));
    if (!st) continue;
    try {
      auto img = std::make_unique<TPr_Image>(st->ID(), st->Name(), parent_);
      // An empty or missing stream is no failure; it becomes an image property for which no
      // picture is set.
      if (st->Value_Stream() && !st->Value_Stream()->empty()) {
        platform::ByteReader r(*st->Value_Stream());
        std::unique_ptr<TPicture> pic = ReadPictureField(r);
        img->SetValue_Image(pic.get());
      }
      CopyPresentation(*st, *img);
      // Replaces the slot at the same index, so the order is kept. As above, st is no longer valid
      // afterwards, and this has to remain the last step that could fail.
      items_[static_cast<size_t>(i)] = std::move(img);
      any = true;
    } catch (const std::exception& e) {
      failed.push_back(FailedConversion(*st, e));
    }
  }
  ReportFailedConversions(failed);
  return any;
}

TPr_Error* TPropertyList::NewError(int32_t nummer, uint8_t schweregrad, const std::u16string& sender, uint8_t ort,
                                   int32_t index, const std::u16string& einfach, const std::u16string& erweitert) {
  // All errors are created with the same id 999, so the id cannot tell them apart. GetError
  // therefore searches by place and index instead.
  auto* e = dynamic_cast<TPr_Error*>(NewItem(999, u"Fehler", pkError));
  if (!e) return nullptr;
  e->FehlerNummer = nummer;
  e->Schweregrad = schweregrad;
  e->Sender = sender;
  e->FehlerObjektOrt = ort;
  e->FehlerObjektIndex = index;
  e->FehlermeldungEinfach = einfach;
  e->FehlermeldungErweitert = erweitert;
  return e;
}

namespace {
auto ErrorAt(uint8_t ort, int32_t index) {
  return [=](const TPr_Error& e) { return e.FehlerObjektOrt == ort && e.FehlerObjektIndex == index; };
}
}  // namespace

// Place and index have to match together. If several errors were recorded for the same spot, the
// first in the list is returned.
const TPr_Error* TPropertyList::GetError(uint8_t ort, int32_t index) const {
  return FirstOfKind<TPr_Error>(*this, ErrorAt(ort, index));
}
TPr_Error* TPropertyList::GetError(uint8_t ort, int32_t index) {
  return FirstOfKind<TPr_Error>(*this, ErrorAt(ort, index));
}

const TPr_Error* TPropertyList::GetFirstError() const { return FirstOfKind<TPr_Error>(*this, AnyItem()); }
TPr_Error* TPropertyList::GetFirstError() { return FirstOfKind<TPr_Error>(*this, AnyItem()); }

int32_t TPropertyList::CountOfAllErrorProps() const {
  int32_t n = 0;
  // The comparison yields 0 or 1, so the sum is the number of error entries.
  for (const auto& p : items_) n += dynamic_cast<const TPr_Error*>(p.get()) != nullptr;
  return n;
}

int32_t TPropertyList::Delete_AllErrors() {
  int32_t n = 0;
  // Runs from the end, because a deletion shifts only the entries behind it, which have already
  // been checked.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (dynamic_cast<const TPr_Error*>(At(i))) {
      Delete(i, true);
      ++n;
    }
  }
  return n;
}

void TPropertyList::Move_AllErrors_ToErrorList(TPropertyList* error_list) {
  if (!error_list) return;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    // Extract gives up ownership and Add takes it over, so the errors are moved, not copied. Going
    // backwards keeps the remaining indexes valid, and the errors are handed over last one first.
    if (dynamic_cast<const TPr_Error*>(At(i))) error_list->Add(Extract(i));
  }
}

int32_t TPropertyList::CountOfAllCADConstructions() const {
  int32_t n = 0;
  for (const auto& p : items_) n += dynamic_cast<const TPr_GraphicLink*>(p.get()) != nullptr;
  return n;
}

TPr_GraphicLink* TPropertyList::NewCADConstruction(int32_t cid, int32_t zid) {
  // The search for a free id starts at -1, so several new constructions can stand side by side
  // without a fixed id like the one used for errors.
  auto* g = dynamic_cast<TPr_GraphicLink*>(NewItem(FindNextFreeID(-1), u"", pkGraphicLink));
  if (!g) return nullptr;
  g->SetZeichnungsID(zid);
  g->SetConstructionID(cid);
  return g;
}

const TPr_GraphicLink* TPropertyList::FindFirstCADConstruction() const {
  return FirstOfKind<TPr_GraphicLink>(*this, AnyItem());
}
TPr_GraphicLink* TPropertyList::FindFirstCADConstruction() { return FirstOfKind<TPr_GraphicLink>(*this, AnyItem()); }

namespace {
auto NotAmong(const TPropertyList_Short* shorts) {
  // The pointer is used without a check, so callers have to rule out null first. A link counts as
  // unassigned if no short property has its id.
  return [shorts](const TPr_GraphicLink& g) { return shorts->IndexOfID(g.ID()) < 0; };
}
}  // namespace

const TPr_GraphicLink* TPropertyList::FindFirstUnAssignedCADConstruction(const TPropertyList_Short* shorts) const {
  // Without a short list the answer is null, not the first graphic link, so null does not prove
  // that all links are assigned.
  return shorts ? FirstOfKind<TPr_GraphicLink>(*this, NotAmong(shorts)) : nullptr;
}
TPr_GraphicLink* TPropertyList::FindFirstUnAssignedCADConstruction(const TPropertyList_Short* shorts) {
  return shorts ? FirstOfKind<TPr_GraphicLink>(*this, NotAmong(shorts)) : nullptr;
}

const TPr_GraphicLink* TPropertyList::SearchConstruction(int32_t cid, int32_t zid) const {
  return FirstOfKind<TPr_GraphicLink>(*this, ShowsConstruction(cid, zid));
}
TPr_GraphicLink* TPropertyList::SearchConstruction(int32_t cid, int32_t zid) {
  return FirstOfKind<TPr_GraphicLink>(*this, ShowsConstruction(cid, zid));
}

const TPr_GraphicLink* TPropertyList::SearchConstructionByList(const TIntegerList& ids, int32_t zid) const {
  return FirstOfKind<TPr_GraphicLink>(*this, ShowsConstructions(ids, zid));
}
TPr_GraphicLink* TPropertyList::SearchConstructionByList(const TIntegerList& ids, int32_t zid) {
  return FirstOfKind<TPr_GraphicLink>(*this, ShowsConstructions(ids, zid));
}

namespace {
auto OfChoice(int32_t choose_id) {
  // Compares the choice object a property refers to, not the id of the property itself.
  return [=](const TPr_Choose& c) { return c.ChooseObjectID() == choose_id; };
}

// The last table with a column of that choice, and the column; as const as the list.
template <typename List, typename Table, typename Column>
Table* TableOfChoice(List& list, int32_t choose_id, Column*& col_prop) {
  Table* found = nullptr;
  // Cleared first, so the caller never sees an old column when no table matches.
  col_prop = nullptr;
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto* t = dynamic_cast<Table*>(list.At(i));
    if (!t) continue;
    if (auto* c = t->HeaderRow().SearchPropertyByChooseID(choose_id)) {
      // There is no break, so a later table replaces an earlier hit. Table and column are set
      // together and always belong to each other.
      found = t;
      col_prop = c;
    }
  }
  return found;
}
}  // namespace

// Finds only choice properties directly in the list; those used as table columns are found through
// SearchPropertyTableByChooseID.
const TPr_Choose* TPropertyList::SearchPropertyByChooseID(int32_t choose_id) const {
  return FirstOfKind<TPr_Choose>(*this, OfChoice(choose_id));
}
TPr_Choose* TPropertyList::SearchPropertyByChooseID(int32_t choose_id) {
  return FirstOfKind<TPr_Choose>(*this, OfChoice(choose_id));
}

const TPr_Table* TPropertyList::SearchPropertyTableByChooseID(int32_t choose_id,
                                                              const TPropertyObject*& col_prop) const {
  return TableOfChoice<const TPropertyList, const TPr_Table>(*this, choose_id, col_prop);
}
TPr_Table* TPropertyList::SearchPropertyTableByChooseID(int32_t choose_id, TPropertyObject*& col_prop) {
  return TableOfChoice<TPropertyList, TPr_Table>(*this, choose_id, col_prop);
}

bool TPropertyList::SearchPropNameEx(const TUniversalObject& so, TUniversalList& results, int32_t& count, uint16_t art,
                                     const TPr_Table* table_prop, bool in_cols) const {
  std::u16string mask = so.Name();
  // Status bit 1 of the search object keeps the mask as typed; otherwise it is lowered once here
  // for all comparisons.
  if (!so.GetObjectStatusBit(1)) mask = LowerText(mask);
  bool any = false;
  for (const auto& p : items_) {
    if (in_cols) {
      if (auto* t = dynamic_cast<const TPr_Table*>(p.get())) {
        // The columns are searched as a list of their own, with this table passed along for the
        // hits. In this mode the table's own name is not compared. The last argument is false, so
        // the search goes only one level down.
        any |= t->HeaderRow().SearchPropNameEx(so, results, count, art, t, false);
        continue;
      }
    }
    if (!so.MatchesSearchName(p->Name(), mask)) continue;
    // Each match gets a result object of its own, even if several come from the same parent.
    // Without a parent an empty object takes its place.
    TUniversalObject* hit = parent_ ? results.CopyItem(parent_, false, false, 0) : results.NewItem(0, 0, 0, u"");
    hit->SetSelectedIndex(art);
    TPropertyList* props = hit->PreparePropertyList();
    if (table_prop) {
      auto* t = static_cast<TPr_Table*>(props->CopyItem(table_prop));
      if (t) {
        // A column hit is shown within its table: the table is copied, its header emptied and only
        // the matching column put back. Of three columns with one match, the result holds one.
        t->HeaderRow().Clear();
        t->HeaderRow().CopyItem(p.get());
      }
    } else {
      props->CopyItem(p.get());
    }
    // The counter is raised, not set, so one variable can add up the hits of several lists,
    // including the nested column searches.
    ++count;
    any = true;
  }
  return any;
}

void TPropertyList::GetListWithChanges(TPropertyList& destination, TSearchTyp st) const {
  for (const auto& p : items_) {
    if (!p->HasPropertyChanges(st)) continue;
    TPropertyObject* c = destination.CopyItem(p.get());
    if (!c) continue;
    // The copy points back to the property it came from, so this list has to outlive any use of
    // that link.
    c->SetSourceProperty(p.get());
    // The copies start without server info, except for the request to overwrite a newer version,
    // which has to survive the copy.
    if (c->PropServerInfo() != siOverWriteNewerVersion) c->SetPropServerInfo(siNone);
  }
}

}  // namespace velta::store
