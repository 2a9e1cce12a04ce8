/*
 * Carries the server's answer to a save back into the local objects and passes the ids it assigned
 * on to other lists. Save copies made by CopySaveItem keep a link to their local source;
 * Update_SavedListFromServer walks the copies and the answer side by side and writes ids, update
 * numbers and states into those sources. While doing so it records old and new ids in the member
 * record lists. The callback and replacement methods read these records, so they have to run after
 * that update and before the next one, which clears them. The removal methods work on the save
 * list itself and drop entries with negative ids, or references to them, which stand for things
 * the server has not stored yet.
 */
#include "objectstore/save_list.h"

#include <algorithm>

namespace velta::store {

namespace {
// Deletes every object of the tree that the test picks; True when any.
template <typename Test>
bool RemoveWhere(TUniversalList& list, Test test) {
  // The search starts afresh after every deletion, so no position or pointer has to survive a
  // change of the tree. The loop ends when the search finds no further match.
  bool any = false;
  while (TUniversalObject* o = list.SearchObjectIf(test, false)) {
    o->Delete();
    any = true;
  }
  return any;
}

bool HasNegative(const TIntegerList& ids) {
  for (int32_t v : ids.Items()) {
    if (v < 0) return true;
  }
  return false;
}

// Deletes every row of the table with a cell that the test picks; the count.
template <typename Test>
int32_t RemoveRowsWithCell(TPr_Table_Short& t, Test test) {
  int32_t n = 0;
  // Runs from the last row down, so that a deletion moves only rows that were already tested.
  for (int32_t r = t.RowCount() - 1; r >= 0; --r) {
    TRowPropertyList_Short* row = t.Row(r);
    for (int32_t c = 0; c < row->Count(); ++c) {
      if (test(row->At(c))) {
        t.DeleteRow(r);
        ++n;
        // The row is gone after DeleteRow, so its remaining cells must not be read. This also
        // counts a row once, however many of its cells match.
        break;
      }
    }
  }
  return n;
}

// Calls fn with every object of the list's tree, depth-first in list order;
// fn may change the object's properties.
template <typename Fn>
void ForEachObject(TUniversalList& list, const Fn& fn) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    TUniversalObject& o = *list.At(i);
    fn(o);
    // The object is read again after fn returns, so fn must not delete the object it is given.
    // Children that fn adds are still visited.
    if (o.HasObjectChilds(akAll)) ForEachObject(*o.ChildList(), fn);
  }
}

// Deletes the named properties of every object that the test picks; the count.
template <typename Test>
int32_t RemovePropsWhere(TUniversalList& list, Test test) {
  int32_t n = 0;
  ForEachObject(list, [&](TUniversalObject& o) {
    TPropertyList* props = o.Props();
    // A missing property list starts the index at -1 and the loop does not run. Going backwards
    // keeps the untested indexes valid: with four properties, deleting index 2 moves index 3 down
    // to 2, and that one was tested before.
    for (int32_t i = props ? props->Count() - 1 : -1; i >= 0; --i) {
      if (test(props->At(i))) {
        props->Delete(i, true);
        ++n;
      }
    }
  });
  return n;
}
}  // namespace

// Creates the child list on first use and returns the existing one afterwards. The result is null
// when the object already has a child list of another type, so a caller has to expect that.
TUniversalSaveList* TUniversalSaveObject::PrepareSaveChildList() {
  // The child list of a save object is a save list.
  if (!ChildList()) SetChildList(std::make_unique<TUniversalSaveList>(this));
  return dynamic_cast<TUniversalSaveList*>(ChildList());
}

// Empties the id records of the previous answer. Update_SavedListFromServer calls this before it
// applies a new one, so the records describe a single answer and old replacements are not
// repeated.
void TUniversalSaveList::ClearMemory() {
  SavedNewObjects.clear();
  SavedNewProps.clear();
  SavedNewShortProps.clear();
  SavedNewTableRows.clear();
  SavedNewTableCols.clear();
  DeletedObjects.clear();
  DeletedProps.clear();
  DeletedShortProps.clear();
  DeletedTableRows.clear();
}

// Adds a save copy of the item to this list and returns it, or null for a null item. The copy
// takes its parent ids from this list, not from the item.
TUniversalSaveObject* TUniversalSaveList::CopySaveItem(TUniversalObject* item, bool copy_properties,
                                                       bool copy_child_lists) {
  if (!item) return nullptr;
  auto obj = std::make_unique<TUniversalSaveObject>(item->ID(), item->ID2(), item->TypID(), GetParentID(),
                                                    GetParentID2(), u"", this);
  obj->Assign(*item, copy_properties, copy_child_lists, 0);
  // This link is how the server's answer finds its way back to the local object;
  // Update_SavedListFromServer skips copies without it. The item therefore has to outlive the copy
  // or be unlinked first.
  obj->SetSourceObject(item);
  // The list takes over ownership here, and the returned pointer is only borrowed from it.
  return static_cast<TUniversalSaveObject*>(Add(std::move(obj), true));
}

// Expects an object that already carries its new ids, because the new half of the record is read
// from it and the old half comes from the arguments. For an object stored as 120 that was -3
// locally, old_id is -3 and obj->ID() is 120.
void TUniversalSaveList::AddNewSavedObject(int32_t old_id, uint8_t old_id2, int32_t old_typ, TUniversalObject* obj) {
  if (!obj) return;
  SavedNewObjects.push_back({old_id, old_id2, obj->ID(), obj->ID2(), old_typ, obj->TypID(), obj});
}

namespace {

// Picks the states that leave the local data unapplied and are reported instead. Other states,
// such as siNone, give false and are passed over silently by the callers.
bool IsConflictOrError(TServerInfo s) {
  return s == siNameAlreadyExists || s == siNewerObjectExists || s == siFalseSaveOrder || s == siObjectNotExists ||
         s == siAccessDenied || s == siError;
}

// The objects of the list's tree in pre-order, as const as the list.
template <typename List, typename Object>
void AddPreOrder(List& list, std::vector<Object*>& out) {
  // A parent is added before its children: a tree of A with children B and C, followed by D, gives
  // A, B, C, D. Two trees of the same shape therefore have matching objects at equal positions.
  for (int32_t i = 0; i < list.Count(); ++i) {
    Object* o = list.At(i);
    out.push_back(o);
    if (o->HasObjectChilds(akAll)) AddPreOrder(*o->ChildList(), out);
  }
}
template <typename List>
auto PreOrder(List& list) {
  // The element type follows from what At returns, so a const list yields pointers to const
  // objects and a writable list yields writable ones.
  std::vector<std::remove_pointer_t<decltype(list.At(0))>*> out;
  AddPreOrder(list, out);
  return out;
}

}  // namespace

namespace {
// A deleted verdict: the local property is removed, or marked when it stays.
template <typename Remove>
void RemoveOrMark(TCustomPropertyObject* save, TCustomPropertyObject* local_prop, bool delete_directly, Remove remove) {
  // The save copy's link is cut before the local property is destroyed, since the copy would
  // otherwise keep a pointer to freed memory. Without direct deletion the property stays and only
  // carries siDeletedSuccess, so that the caller can remove it later.
  if (delete_directly) {
    save->SetSourceProperty(nullptr);
    remove();
  } else {
    local_prop->SetPropServerInfo(siDeletedSuccess);
  }
}
}  // namespace

// Reports a conflict or error of a property, column or cell to the matching event. States without
// an event of their own share the error event: siAccessDenied, for one, goes to OnPropErrorCheck.
void TUniversalSaveList::ReportPropVerdict(TCustomPropertyObject* p, const TCustomPropertyObject* q,
                                           TPropertySource source, TCustomPropertyObject* table,
                                           TRowPropertyList_Short* row, int32_t& reported) {
  const TServerInfo info = q->PropServerInfo();
  if (!IsConflictOrError(info)) return;
  const PropEvent& ev = info == siNameAlreadyExists   ? OnPropNameAlreadyExistsCheck
                        : info == siNewerObjectExists ? OnPropNewObjectExistsCheck
                                                      : OnPropErrorCheck;
  if (ev) ev(this, p, q, source, table, row);
  // Counts the conflict even when no handler is set, so the total returned to the caller does not
  // depend on which events are in use.
  ++reported;
}

// Applies the server's state for a named property or, when table is given, for a column of that
// table. Here s is the save copy, q the server's answer and p the local property that gets
// changed; s is touched only for a deletion.
void TUniversalSaveList::ApplyFullVerdict(TPropertyObject* s, const TPropertyObject* q, TPropertyObject* p,
                                          TUniversalObject* local, TPr_Table* table, bool delete_directly,
                                          int32_t& reported) {
  const TPropertySource source = table ? psTableProperty : psProperty;
  switch (q->PropServerInfo()) {
    case siPrivateNew:
    case siPrivateChanged:
      if (q->PropServerInfo() == siPrivateNew) {
        // The old id has to be read before SetID overwrites it, or the record would hold the new
        // id twice and the later replacements would find nothing.
        const int32_t old_id = p->ID();
        p->SetID(q->ID());
        if (table) {
          // A column record names its table by id. ApplyProperties handles the table before its
          // columns, so a new table already has its final id at this point.
          if (SaveNewTableCols)
            SavedNewTableCols.push_back({local->ID(), local->TypID(), table->ID(), old_id, q->ID(), p});
        } else if (SaveNewValues) {
          SavedNewProps.push_back({local->ID(), local->ID2(), local->TypID(), old_id, q->ID(), p});
        }
      }
      // A new and a changed property share these steps. Taking over the server's time and update
      // number brings the local property level with the stored one, and clearing the state and
      // status ends its pending change.
      p->SetLastUpdate(q->LastUpdate());
      p->SetUpdateNr(q->UpdateNr());
      p->SetPropSecurityValue(q->PropSecurityValue());
      p->SetPropServerInfo(siNone);
      p->ResetStatus(false, false);
      break;
    case siPrivateDeleted:
      // Recorded before the removal below, because the ids are read from p, which may be destroyed
      // there.
      if (SaveDeletedValues) DeletedProps.push_back({local->ID(), local->ID2(), local->TypID(), p->ID(), p});
      s->SetPropServerInfo(siDeletedSuccess);
      RemoveOrMark(s, p, delete_directly, [&] {
        if (table)
          table->DeleteColByID(p->ID());
        else
          p->Delete();
      });
      break;
    default: ReportPropVerdict(p, q, source, table, nullptr, reported); break;
  }
}

// The counterpart for short properties and table cells. No id is taken over even for a new one, as
// a short property keeps the id by which it was found. A given row means that p is a cell of that
// row; otherwise p stands in the object's own list.
void TUniversalSaveList::ApplyShortVerdict(TPropertyObject_Short* s, const TPropertyObject_Short* q,
                                           TPropertyObject_Short* p, TPr_Table_Short* table,
                                           TRowPropertyList_Short* row, bool delete_directly, int32_t& reported) {
  switch (q->PropServerInfo()) {
    case siPrivateNew:
    case siPrivateChanged:
      p->SetLastUpdate(q->LastUpdate());
      p->SetUpdateNr(q->UpdateNr());
      p->SetPropServerInfo(siNone);
      p->ResetStatus(true, false);
      break;
    case siPrivateDeleted:
      s->SetPropServerInfo(siDeletedSuccess);
      RemoveOrMark(s, p, delete_directly, [&] {
        // The cell's position is looked up by its id, since the local row may order its cells
        // differently from the save copy or have lost some already.
        if (row)
          row->Delete(row->IndexOfID(p->ID()), true);
        else
          p->Delete();
      });
      break;
    default: ReportPropVerdict(p, q, row ? psTableShortProperty : psShortProperty, table, row, reported); break;
  }
}

// Applies the server's states to the rows of a short table and then to their cells. Answer and
// save copy are matched by position, but the local row is looked up by the copy's row id, because
// local rows may have been added, moved or deleted since the copy was made.
void TUniversalSaveList::ApplyRows(TPr_Table_Short* st, const TPr_Table_Short* qt, TPr_Table_Short* pt,
                                   TUniversalObject* local, bool delete_directly, int32_t& reported) {
  // The shorter of the two tables sets the limit, so a differing row count leaves the surplus rows
  // untouched instead of reading past the end.
  const int32_t rows = std::min(qt->RowCount(), st->RowCount());
  for (int32_t r = 0; r < rows; ++r) {
    const TRowPropertyList_Short* qr = qt->Row(r);
    TRowPropertyList_Short* sr = st->Row(r);
    const int32_t li = pt->IndexOfRowID(sr->RowID());
    TRowPropertyList_Short* lr = li >= 0 ? pt->Row(li) : nullptr;
    if (!lr) continue;
    auto take_row_id = [&] {
      // Kept for the record before the local row is renumbered. With a local row id of -2 and 57
      // from the server, the record maps -2 to 57. The save copy keeps -2, which does not matter,
      // as its lookup is already done.
      const int32_t old_row = lr->RowID();
      lr->SetRowID(qr->RowID());
      if (SaveNewTableRows)
        SavedNewTableRows.push_back({local->ID(), local->ID2(), local->TypID(), pt->ID(), old_row, qr->RowID(), lr});
    };
    switch (qr->PropServerInfo()) {
      case siPrivateNew:
        take_row_id();
        lr->SetLastUpdate(qr->LastUpdate());
        lr->SetUpdateNr(qr->UpdateNr());
        lr->SetPropServerInfo(siNone);
        lr->ResetStatus();
        break;
      case siPrivateChanged:
        lr->SetLastUpdate(qr->LastUpdate());
        lr->SetUpdateNr(qr->UpdateNr());
        lr->SetPropServerInfo(siNone);
        lr->ResetStatus();
        break;
      case siPrivateDeleted:
        // The record needs the row id, so it is written before the row can be deleted.
        if (SaveDeletedTableRows) DeletedTableRows.push_back({local->ID(), local->TypID(), pt->ID(), lr->RowID(), lr});
        sr->SetPropServerInfo(siDeletedSuccess);
        if (delete_directly)
          pt->DeleteRow(li);
        else
          lr->SetPropServerInfo(siDeletedSuccess);
        // Skips the cells as well: after a direct deletion lr points to a row that no longer
        // exists.
        continue;
      case siNewerObjectExists:
        // A conflict on the row does not end its handling. The cells below have states of their
        // own and are still applied.
        if (OnTableRowNewObjectExistsCheck) OnTableRowNewObjectExistsCheck(this, lr, qr, pt);
        ++reported;
        break;
      default:
        if (IsConflictOrError(qr->PropServerInfo())) {
          if (OnTableRowErrorCheck) OnTableRowErrorCheck(this, lr, qr, pt);
          ++reported;
        }
        break;
    }
    // A row stored with its first new cell before the row itself counted as new.
    if (qr->PropServerInfo() != siPrivateNew && lr->RowID() < 0 && qr->Count() > 0 &&
        qr->At(0)->PropServerInfo() == siPrivateNew)
      take_row_id();
    // The cells of the row.
    const int32_t cells = std::min(qr->Count(), sr->Count());
    // Cells are paired by position between answer and copy, then found in the local row by id. A
    // cell that has meanwhile gone from the local row is passed over.
    for (int32_t c = 0; c < cells; ++c) {
      TPropertyObject_Short* sc = sr->At(c);
      TPropertyObject_Short* lc = lr->SearchProperty(sc->ID());
      if (lc) ApplyShortVerdict(sc, qr->At(c), lc, pt, lr, delete_directly, reported);
    }
  }
}

// Applies the states of the properties of one object. Answer and save copy are paired by index,
// while the local property comes from the copy's source link, so deleting local properties during
// the loop does not shift the pairs.
void TUniversalSaveList::ApplyProperties(TUniversalObject* save, const TUniversalObject* answer,
                                         TUniversalObject* local, bool delete_directly, int32_t& reported) {
  // Named properties, and the column definitions of named tables.
  if (answer->Props() && save->Props()) {
    const int32_t n = std::min(answer->Props()->Count(), save->Props()->Count());
    for (int32_t j = 0; j < n; ++j) {
      const TPropertyObject* q = answer->Props()->At(j);
      // Only this pair is left out, together with any columns it has. The index moves on for both
      // lists, so the later pairs still match.
      if (q->PropertyKind() == pkError) continue;
      TPropertyObject* s = save->Props()->At(j);
      // The local property the copy was made from, found in the local object
      // (held writable here); none when it has gone from there.
      TPropertyObject* p = local->Props() ? local->Props()->Writable(s->SourceProperty()) : nullptr;
      if (!p) continue;
      ApplyFullVerdict(s, q, p, local, nullptr, delete_directly, reported);
      // After a direct deletion p is destroyed, and its columns went with it, so it must not be
      // used below.
      if (q->PropServerInfo() == siPrivateDeleted) continue;
      auto* qt = dynamic_cast<const TPr_Table*>(q);
      auto* st = dynamic_cast<TPr_Table*>(s);
      auto* pt = dynamic_cast<TPr_Table*>(p);
      // Column states are applied only when the answer, the copy and the local property are all
      // tables; a plain property ends here.
      if (!qt || !st || !pt) continue;
      const int32_t cols = std::min(qt->ColCount(), st->ColCount());
      for (int32_t c = 0; c < cols; ++c) {
        TPropertyObject* sc = st->HeaderRow().At(c);
        const TPropertyObject* qc = qt->HeaderRow().At(c);
        if (qc->PropertyKind() == pkError) continue;
        // The copy of a column shares its id with the local column.
        if (TPropertyObject* lc = pt->HeaderRow().SearchProperty(sc->ID()))
          ApplyFullVerdict(sc, qc, lc, local, pt, delete_directly, reported);
      }
    }
  }
  // Short properties, and the rows and cells of short tables.
  if (answer->ShortProps() && save->ShortProps()) {
    const int32_t n = std::min(answer->ShortProps()->Count(), save->ShortProps()->Count());
    for (int32_t j = 0; j < n; ++j) {
      const TPropertyObject_Short* q = answer->ShortProps()->At(j);
      TPropertyObject_Short* s = save->ShortProps()->At(j);
      TPropertyObject_Short* p = local->ShortProps() ? local->ShortProps()->Writable(s->SourceProperty()) : nullptr;
      if (!p) continue;
      ApplyShortVerdict(s, q, p, nullptr, nullptr, delete_directly, reported);
      // As with named properties, p may no longer exist after a deletion, so its rows are not
      // looked at.
      if (q->PropServerInfo() == siPrivateDeleted) continue;
      auto* qt = dynamic_cast<const TPr_Table_Short*>(q);
      auto* pt = dynamic_cast<TPr_Table_Short*>(p);
      auto* st = dynamic_cast<TPr_Table_Short*>(s);
      if (qt && pt && st) ApplyRows(st, qt, pt, local, delete_directly, reported);
    }
  }
}

// Applies the server's answer to the local objects behind this save list and returns the number of
// conflicts and errors met in objects, properties, rows and cells. Zero is also returned when
// there was nothing to apply or the lists do not fit, so zero alone does not prove that something
// was stored.
int32_t TUniversalSaveList::Update_SavedListFromServer(const TUniversalList* answer_list, bool delete_directly,
                                                       bool update_child_parent_ids, bool update_parent_status) {
  if (Count() == 0 || !answer_list) return 0;
  // Objects are matched purely by position, so a different total would assign ids to the wrong
  // objects. In that case nothing is changed, and the records of the previous answer stay as they
  // were.
  if (CountOfAllObjects() != answer_list->CountOfAllObjects()) {
    ReportUniError(
        U16("Die vom Server aktualisierte Liste hat nicht die gleiche Länge wie die abgeschickte Liste. "
            "Damit ist die bearbeitete Liste nicht mehr aktuell. Bitte aktualisieren Sie die Liste manuell "
            "oder starten das Programm neu!"));
    return 0;
  }
  ClearMemory();
  // Both trees are flattened before anything is applied, so the pairing by index is fixed for the
  // whole loop.
  const auto saves = PreOrder(*this);
  const auto answers = PreOrder(*answer_list);
  int32_t reported = 0;
  for (size_t k = 0; k < saves.size() && k < answers.size(); ++k) {
    auto* s = dynamic_cast<TUniversalSaveObject*>(saves[k]);
    const TUniversalObject* a = answers[k];
    // A copy without a local source has nothing to write to. Its place in the answer is still
    // consumed, which keeps the following pairs aligned.
    if (!s || !s->SourceObject()) continue;
    TUniversalObject* o = s->SourceObject();
    // An exception, for example from an event handler, ends the work on this object only. Steps
    // already done for it are not undone, and the loop goes on with the next pair.
    try {
      switch (a->ServerInfo()) {
        case siPrivateNew: {
          // The three old values are saved before the setters below replace them;
          // AddNewSavedObject needs them for the old half of the record.
          const int32_t old_id = o->ID();
          const uint8_t old_id2 = o->ID2();
          const int32_t old_typ = o->TypID();
          o->SetID(a->ID());
          o->SetID2(a->ID2());
          o->SetParentID(a->ParentID());
          o->SetParentID2(a->ParentID2());
          o->SetTypID(a->TypID());
          o->SetSecurityValue(a->SecurityValue());
          o->SetLastUpdate(a->LastUpdate());
          o->SetUpdateNr(a->UpdateNr());
          o->SetZuordnungNr(a->ZuordnungNr());
          o->SetServerInfo(siNone);
          if (update_parent_status) o->MarkParentObject();
          o->ResetStatus(false);
          if (SaveNewValues) AddNewSavedObject(old_id, old_id2, old_typ, o);
          // The children still name their parent by its old id. If the object went from -3 to 120,
          // they have to name 120 now, or they would point to an object that no longer exists
          // under that id.
          if (o->ChildList()) {
            for (int32_t c = 0; c < o->ChildList()->Count(); ++c) {
              TUniversalObject* child = o->ChildList()->At(c);
              if (update_child_parent_ids && child->ParentID() == old_id) child->SetParentID(o->ID());
              child->SetParentID(o->ID());
              child->SetParentID2(o->ID2());
            }
          }
          // Runs after the object has its new ids, so the property, column and row records written
          // there already hold the stored object and type ids; only the property, column or row id
          // itself is kept in both forms.
          ApplyProperties(s, a, o, delete_directly, reported);
          break;
        }
        case siPrivateChanged:
          o->SetSecurityValue(a->SecurityValue());
          o->SetLastUpdate(a->LastUpdate());
          o->SetUpdateNr(a->UpdateNr());
          o->SetServerInfo(siNone);
          if (update_parent_status) o->MarkParentObject();
          o->ResetStatus(false);
          ApplyProperties(s, a, o, delete_directly, reported);
          break;
        case siPrivateDeleted:
          // Recorded first, as the ids are read from an object that the direct deletion below
          // destroys.
          if (SaveDeletedValues) DeletedObjects.push_back({o->ID(), o->ID2(), o->TypID(), o});
          s->SetServerInfo(siDeletedSuccess);
          if (delete_directly) {
            // The link is cut before the object is deleted, so the save copy does not keep a
            // pointer to it.
            s->SetSourceObject(nullptr);
            o->Delete();
          } else {
            o->SetServerInfo(siDeletedSuccess);
          }
          break;
        default:
          // A conflict or error of the object is reported once and its properties are left alone,
          // so local changes stay pending for another attempt.
          if (IsConflictOrError(a->ServerInfo())) {
            const ObjectEvent& ev = a->ServerInfo() == siNameAlreadyExists   ? OnUONameAlreadyExistsCheck
                                    : a->ServerInfo() == siNewerObjectExists ? OnUONewObjectExistsCheck
                                                                             : OnUOErrorCheck;
            if (ev) ev(this, o, a);
            ++reported;
          } else {
            // The object itself has no news, but its properties may have: a state such as siNone
            // on the object does not rule out a new or changed property below it.
            ApplyProperties(s, a, o, delete_directly, reported);
          }
          break;
      }
    } catch (const std::exception&) {
      // A failure ends this pair only.
    }
  }
  return reported;
}

// ---- remapping through callbacks -------------------------------------------------------------------

void TUniversalSaveList::AfterObjectIDChangeUpdate(int32_t art, bool typ, const TAfterIDChangeProc& proc) const {
  // Calls proc once per stored object. Its arguments after art come in pairs of old and new:
  // object or type id, second id, property id, then column or row id. Slots that do not apply are
  // zero. With typ set, the type ids take the place of the object ids.
  if (!proc) return;
  for (const auto& r : SavedNewObjects) {
    if (typ)
      proc(art, r.OldTypID, r.NewTypID, 0, 0, 0, 0, 0, 0);
    else
      proc(art, r.OldID, r.NewID, r.OldID2, static_cast<uint8_t>(r.NewID2), 0, 0, 0, 0);
  }
}

void TUniversalSaveList::AfterPropIDChangeUpdate(int32_t art, bool typ, const TUniversalList* objects,
                                                 const TAfterIDChangeProc& proc) const {
  if (!proc) return;
  for (const auto& r : SavedNewProps) {
    // For types the record is passed on directly. Otherwise the changed property id concerns every
    // object of that type, so the callback runs once for each such object in the given list, and
    // not at all without a list.
    if (typ) {
      proc(art, r.TypID, r.TypID, 0, 0, r.OldPropID, r.NewPropID, 0, 0);
    } else if (objects && objects->Count() > 0) {
      // Used as a walk through the tree, not as a search: the test returns false for every object,
      // so no match ends it early.
      objects->SearchObjectIf(
          [&](const TUniversalObject& o) {
            if (o.TypID() == r.TypID) proc(art, o.ID(), o.ID(), o.ID2(), o.ID2(), r.OldPropID, r.NewPropID, 0, 0);
            return false;
          },
          false);
    }
  }
}

void TUniversalSaveList::AfterTableColIDChangeUpdate(int32_t art, bool typ, const TAfterIDChangeProc& proc) const {
  if (!proc) return;
  for (const auto& r : SavedNewTableCols) {
    // The object and the table did not change their ids at this step, so the same value fills the
    // old and the new slot and only the column pair differs.
    const int32_t id = typ ? r.TypID : r.ID;
    proc(art, id, id, 0, 0, r.TablePropID, r.TablePropID, r.OldColID, r.NewColID);
  }
}

void TUniversalSaveList::AfterTableRowIDChangeUpdate(int32_t art, const TAfterIDChangeProc& proc) const {
  if (!proc) return;
  for (const auto& r : SavedNewTableRows)
    proc(art, r.ID, r.ID, r.ID2, r.ID2, r.TablePropID, r.TablePropID, r.OldRowID, r.NewRowID);
}

void TUniversalSaveList::AfterZuordnungIDChangeUpdate(int32_t art, int32_t zuordnung_typ,
                                                      const TAfterIDChangeProc& proc) const {
  if (!proc) return;
  // Both property slots carry the caller's zuordnung_typ unchanged, which lets the callback tell
  // which kind of assignment the object ids belong to.
  for (const auto& r : SavedNewObjects)
    proc(art, r.OldID, r.NewID, r.OldID2, static_cast<uint8_t>(r.NewID2), zuordnung_typ, zuordnung_typ, 0, 0);
}

// ---- remapping directly ------------------------------------------------------------------------------

void TUniversalSaveList::Update_SavedObjectIDDefinition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects) {
    if (r.OldID == r.NewID) break;
    while (list->FindAndReplace_ObjectID(r.OldID, r.NewID, r.OldID2, static_cast<uint8_t>(r.NewID2), true)) {
    }
  }
}

// Replaces the local type ids in another list with the stored ones. A call is repeated until it
// reports no further replacement, so several uses of one type id are covered.
void TUniversalSaveList::Update_SavedTypIDDefinition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects) {
    // Without a change of id there is nothing to replace, and the loop below would find the same
    // value again after each replacement.
    if (r.OldTypID == r.NewTypID) continue;
    while (list->FindAndReplace_TypID(r.OldTypID, r.NewTypID, true)) {
    }
  }
}

void TUniversalSaveList::Update_SavedPropIDDefinition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  // Both record lists have the same record type, so one loop serves named and short properties.
  // The type id goes along because a property id is replaced only in connection with its type.
  for (const auto* records : {&SavedNewProps, &SavedNewShortProps}) {
    for (const auto& r : *records) {
      if (r.OldPropID == r.NewPropID) continue;
      while (list->FindAndReplace_ShortPropID(r.TypID, r.OldPropID, r.NewPropID, true, true)) {
      }
    }
  }
}

// Redirects the parent pair of the objects at the top level of the list; deeper levels are not
// visited. Both ids have to match: a parent of (-3, 1) is left alone by a record for (-3, 0). The
// result tells whether anything changed.
bool TUniversalSaveList::Update_SavedZuordnungID_Definition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return false;
  bool any = false;
  for (const auto& r : SavedNewObjects) {
    for (int32_t i = 0; i < list->Count(); ++i) {
      TUniversalObject* o = list->At(i);
      if (o->ParentID() == r.OldID && o->ParentID2() == r.OldID2) {
        o->SetParentID(r.NewID);
        o->SetParentID2(static_cast<uint8_t>(r.NewID2));
        any = true;
      }
    }
  }
  return any;
}

void TUniversalSaveList::Update_SavedChooseIDDefinition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects) list->FindAndReplace_ChooseID(r.OldID, r.NewID, true);
}

// Here the ZuordnungNr of the objects in the list holds an object id, so it is the object ids of
// the records that are replaced, not the type ids.
void TUniversalSaveList::Update_SavedTypImageIDDefinition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects) {
    if (r.OldID == r.NewID) continue;
    while (list->FindAndReplace_ZuordnungNr(r.OldID, r.NewID, true)) {
    }
  }
}

// Choose values can name rows of a table, so they follow when rows get their stored ids. A row is
// identified by the object, the table property and the old row id together, since row ids alone
// may repeat between tables.
void TUniversalSaveList::Update_SavedRowIDDefinition_ForChooseProps(TUniversalList* list,
                                                                    TUniversalList* typ_list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewTableRows)
    list->FindAndReplace_ChooseRowIDValues(r.ID, r.TablePropID, r.OldRowID, r.NewRowID, true, typ_list, false);
}

// A type id may stand in any column of the list, so every column is searched for every record.
void TUniversalSaveList::Update_SavedTypIDDefinitionForLastPropertyPages(TIntegerList2D* pages) const {
  if (!pages || pages->RowCount() == 0) return;
  for (const auto& r : SavedNewObjects) {
    for (int32_t c = 0; c < pages->ColCount(); ++c) pages->SearchAndReplace(r.OldTypID, r.NewTypID, c);
  }
}

void TUniversalSaveList::Update_SavedIDDefinitionForPartedPropertyPages(TIntegerDoubleList* pages) const {
  if (!pages || pages->Count() == 0) return;
  for (const auto& r : SavedNewObjects) pages->SearchAndReplaceIntValue(r.OldID, r.NewID);
}

// Visits the whole tree once per record, because graphic links at any depth can name a property
// page by its object id.
void TUniversalSaveList::Update_SavedPropertyPageIDDefinitionForGraphicLinks(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects) {
    ForEachObject(*list, [&](TUniversalObject& o) {
      if (o.ShortProps()) o.ShortProps()->FindAndReplace_GraphicLinkPropertyPageID(r.OldID, r.NewID, true);
    });
  }
}

// Only properties of the top-level objects are checked. The result is collected over all records
// and objects, so a later call without a match does not hide an earlier change.
bool TUniversalSaveList::Update_SavedPropSourceIDDefinition(TUniversalList* list, int32_t data_def) const {
  if (!list || list->Count() == 0) return false;
  bool any = false;
  for (const auto& r : SavedNewObjects) {
    for (int32_t i = 0; i < list->Count(); ++i) {
      if (TPropertyList* props = list->At(i)->Props())
        any |= props->FindAndReplace_PropSourceID(r.OldID, r.OldID2, r.NewID, r.NewID2, true, data_def);
    }
  }
  return any;
}

// Conditions refer to properties of their own type, so a record is applied only to objects with
// its type id. For a record of type 12, an object of type 13 keeps its condition ids even if the
// numbers agree.
void TUniversalSaveList::Update_SavedConditionPropIDDefinition(TUniversalList* typ_list) const {
  if (!typ_list || typ_list->Count() == 0) return;
  for (const auto& r : SavedNewProps) {
    for (int32_t i = 0; i < typ_list->Count(); ++i) {
      TUniversalObject* o = typ_list->At(i);
      if (o->TypID() == r.TypID && o->Props())
        o->Props()->FindAndReplace_SourceConditionID(r.OldPropID, r.NewPropID, true);
    }
  }
}

void TUniversalSaveList::Update_SavedUnitIDDefinition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects) list->FindAndReplace_UnitDefID(r.OldID, r.NewID, true, false);
}

void TUniversalSaveList::Update_SavedGraphicIDDefinition(TUniversalList* list) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects) {
    // The link kind is the low byte of the type id the object had before saving: a type id of 258
    // gives 2.
    list->FindAndReplace_GraphicLink_ID(static_cast<uint8_t>(r.OldTypID & 0xFF), r.OldID, r.NewID, true, false);
  }
}

void TUniversalSaveList::Update_SavedLinkDocumentIDDefinition(TUniversalList* list, uint8_t link_typ) const {
  if (!list || list->Count() == 0) return;
  for (const auto& r : SavedNewObjects)
    list->FindAndReplace_DocumentID(link_typ, r.OldID, r.NewID, r.OldID2, r.NewID2, true, false);
}

// In this list the property ids are themselves ids of types or objects, chosen by is_typ_list.
// Properties whose id equals the old value are renumbered throughout the tree; the result tells
// whether there were any.
bool TUniversalSaveList::Update_SavedLinkZuordnungDefinition(TUniversalList* list, bool is_typ_list) const {
  if (!list || list->Count() == 0) return false;
  bool any = false;
  for (const auto& r : SavedNewObjects) {
    const int32_t old_id = is_typ_list ? r.OldTypID : r.OldID;
    const int32_t new_id = is_typ_list ? r.NewTypID : r.NewID;
    ForEachObject(*list, [&](TUniversalObject& o) {
      if (!o.Props()) return;
      for (int32_t k = 0; k < o.Props()->Count(); ++k) {
        if (o.Props()->At(k)->ID() == old_id) {
          o.Props()->At(k)->SetID(new_id);
          any = true;
        }
      }
    });
  }
  return any;
}

// ---- clean-up ---------------------------------------------------------------------------------------------

int32_t TUniversalSaveList::RemoveObjects_WithNegativeTypID(int32_t& deleted_children) {
  // Returns the number of objects removed for their own negative type id. Objects that went with
  // them, as children or through their parent ids, are counted in deleted_children instead, which
  // is reset here first.
  deleted_children = 0;
  int32_t removed = 0;
  for (;;) {
    TUniversalObject* o = SearchObjectIf([](const TUniversalObject& x) { return x.TypID() < 0; }, false);
    if (!o) break;
    // The ids and the number of children are taken before Delete, as the object cannot be read
    // afterwards.
    std::vector<std::pair<int32_t, uint8_t>> ids{{o->ID(), o->ID2()}};
    deleted_children += o->ChildList() ? o->ChildList()->CountOfAllObjects() : 0;
    o->Delete();
    ++removed;
    // Objects elsewhere in the tree whose parent pair names a removed object.
    for (size_t k = 0; k < ids.size(); ++k) {
      for (;;) {
        TUniversalObject* child = SearchObjectIf(
            [&](const TUniversalObject& x) { return x.ParentID() == ids[k].first && x.ParentID2() == ids[k].second; },
            false);
        if (!child) break;
        ids.emplace_back(child->ID(), child->ID2());
        deleted_children += 1 + (child->ChildList() ? child->ChildList()->CountOfAllObjects() : 0);
        child->Delete();
      }
    }
  }
  return removed;
}

bool TUniversalSaveList::RemoveObjects_WithNegativeParentID() {
  return RemoveWhere(*this, [](const TUniversalObject& o) { return o.ParentID() < 0; });
}

bool TUniversalSaveList::RemoveObjects_WithNegativeParentIDOrZuordnungID() {
  return RemoveWhere(*this, [](const TUniversalObject& o) { return o.ParentID() < 0 || o.ZuordnungNr() < 0; });
}

// Looks at the top level only, unlike the two methods above, which search the whole tree. The
// backward loop keeps the remaining indexes valid after a deletion.
bool TUniversalSaveList::RemoveOneLevelObjects_WithNegativeParentID() {
  bool any = false;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (At(i)->ParentID() < 0) any |= Delete(i);
  }
  return any;
}

bool TUniversalSaveList::RemoveTypes_WithNegativeTypImageLink() {
  return RemoveWhere(*this, [](const TUniversalObject& o) { return o.ZuordnungNr() < 0; });
}

bool TUniversalSaveList::RemoveProperties_WithNegativeUnitID() {
  return RemovePropsWhere(*this, [](const TPropertyObject* p) { return p->HasProperty_NegativeUnitID(); }) > 0;
}

bool TUniversalSaveList::RemoveProperties_WithNegativeChooseObjectID() {
  // The first pass removes choose properties themselves. Choose columns sit in the header rows of
  // tables, which that pass does not enter, so a second walk removes those columns while their
  // table stays.
  bool any = RemovePropsWhere(*this, [](const TPropertyObject* p) {
               auto* c = dynamic_cast<const TPr_Choose*>(p);
               return c && c->ChooseObjectID() < 0;
             }) > 0;
  ForEachObject(*this, [&](TUniversalObject& o) {
    for (int32_t i = 0; o.Props() && i < o.Props()->Count(); ++i) {
      auto* t = dynamic_cast<TPr_Table*>(o.Props()->At(i));
      if (!t) continue;
      for (int32_t c = t->ColCount() - 1; c >= 0; --c) {
        auto* col = dynamic_cast<const TPr_Choose*>(t->HeaderRow().At(c));
        if (col && col->ChooseObjectID() < 0) {
          t->DeleteColByID(col->ID());
          any = true;
        }
      }
    }
  });
  return any;
}

int32_t TUniversalSaveList::RemoveGraphicLinks_WithNegativeLinkID() {
  int32_t n = RemovePropsWhere(
      *this, [](const TPropertyObject* p) { return p->PropertyKind() == pkGraphicLink && p->ID() < 0; });
  ForEachObject(*this, [&](TUniversalObject& o) {
    TPropertyList_Short* l = o.ShortProps();
    // Short properties are held in a separate list that the first pass does not cover. The comma
    // joins deletion and counting into one statement, so both depend on the condition.
    for (int32_t i = l ? l->Count() - 1 : -1; i >= 0; --i) {
      if (l->At(i)->PropertyKind() == pkGraphicLink && l->At(i)->ID() < 0) l->Delete(i, true), ++n;
    }
  });
  return n;
}

int32_t TUniversalSaveList::RemoveGraphicLinks_WithNegativeConstructionID() {
  int32_t n = RemovePropsWhere(*this, [&](const TPropertyObject* p) {
    auto* g = dynamic_cast<const TPr_GraphicLink*>(p);
    // One negative entry in the list is enough to remove the whole link; an empty list keeps it.
    return g && HasNegative(g->ConstructionIDList());
  });
  ForEachObject(*this, [&](TUniversalObject& o) {
    TPropertyList_Short* l = o.ShortProps();
    for (int32_t i = l ? l->Count() - 1 : -1; i >= 0; --i) {
      auto* g = dynamic_cast<const TPr_GraphicLink_Short*>(l->At(i));
      if (g && HasNegative(g->ConstructionIDList())) l->Delete(i, true), ++n;
    }
  });
  return n;
}

bool TUniversalSaveList::RemoveServerSavedPropsWithNegativeCourceConditionID() {
  return RemovePropsWhere(*this, [](const TPropertyObject* p) {
           // Limited to properties that already have a stored id and are not marked as deleted.
           // New properties with a negative condition id are kept, and so is a pending deletion,
           // which still has to reach the server.
           return p->ID() > 0 && !p->Status_Deleted() && p->SourceConditionPropID() < 0;
         }) > 0;
}

// Removes short properties with a negative id and, in the tables that remain, whole rows holding
// such a cell. The result adds both, so a table losing two rows counts as two.
int32_t TUniversalSaveList::RemoveShortProperties_WithNegativeID() {
  int32_t n = 0;
  ForEachObject(*this, [&](TUniversalObject& co) {
    TPropertyList_Short* l = co.ShortProps();
    if (!l) return;
    for (int32_t i = l->Count() - 1; i >= 0; --i) {
      if (l->At(i)->ID() < 0) {
        l->Delete(i, true);
        ++n;
        continue;
      }
      if (auto* t = dynamic_cast<TPr_Table_Short*>(l->At(i)))
        n += RemoveRowsWithCell(*t, [](const TPropertyObject_Short* cell) { return cell->ID() < 0; });
    }
  });
  return n;
}

// Drops top-level save objects that have no changes left to send. It belongs after the property
// removals, which can take away the last change of an object.
int32_t TUniversalSaveList::UpdateObjectsToSaveAfterPropRemove() {
  int32_t n = 0;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (!At(i)->HasObjectChanges(stAllChanging, false, false)) {
      Delete(i);
      ++n;
    }
  }
  return n;
}

// Removes everything that refers to table rows with negative ids: choose properties, choose
// columns, short choose values and rows of short tables. The result is the sum of these. A column
// or a row goes as a whole, even when only one id in its list is negative.
int32_t TUniversalSaveList::RemoveProperties_WithNegativeChooseRows() {
  int32_t n = RemovePropsWhere(*this, [](const TPropertyObject* p) {
    auto* c = dynamic_cast<const TPr_Choose*>(p);
    return c && HasNegative(c->DefaultValueIDList());
  });
  ForEachObject(*this, [&](TUniversalObject& o) {
    // Choose columns of named tables.
    for (int32_t i = 0; o.Props() && i < o.Props()->Count(); ++i) {
      auto* t = dynamic_cast<TPr_Table*>(o.Props()->At(i));
      for (int32_t c = t ? t->ColCount() - 1 : -1; c >= 0; --c) {
        auto* col = dynamic_cast<const TPr_Choose*>(t->HeaderRow().At(c));
        if (col && HasNegative(col->DefaultValueIDList())) {
          t->DeleteColByID(col->ID());
          ++n;
        }
      }
    }
    // Short choose values, and the rows of short tables with such a cell.
    TPropertyList_Short* l = o.ShortProps();
    for (int32_t i = l ? l->Count() - 1 : -1; i >= 0; --i) {
      if (auto* c = dynamic_cast<const TPr_Choose_Short*>(l->At(i)); c && HasNegative(c->ValueIDList())) {
        l->Delete(i, true);
        ++n;
        // The deleted entry must not be looked at again as a table, and the next lower index is
        // still valid.
        continue;
      }
      if (auto* t = dynamic_cast<TPr_Table_Short*>(l->At(i))) {
        n += RemoveRowsWithCell(*t, [](const TPropertyObject_Short* cell) {
          auto* c = dynamic_cast<const TPr_Choose_Short*>(cell);
          return c && HasNegative(c->ValueIDList());
        });
      }
    }
  });
  return n;
}

// Clears source references with a negative id from the properties and table columns of the
// top-level objects. The property itself stays and is still saved, only without these source
// values.
void TUniversalSaveList::PreparePropSourceIDs() {
  // Source values that name an object the server has not stored yet.
  auto prepare = [](TPropertyObject* p) {
    // A property has two source slots, numbered 1 and 2, which are checked and cleared
    // independently: a negative id in slot 1 leaves slot 2 as it is.
    for (int32_t dd = 1; dd <= 2; ++dd) {
      if (p->GetPropSourceID(dd) < 0) p->DeletePropSourceValues(dd);
    }
  };
  for (int32_t i = 0; i < Count(); ++i) {
    TPropertyList* props = At(i)->Props();
    for (int32_t j = 0; props && j < props->Count(); ++j) {
      prepare(props->At(j));
      if (auto* t = dynamic_cast<TPr_Table*>(props->At(j))) {
        for (int32_t c = 0; c < t->ColCount(); ++c) prepare(t->HeaderRow().At(c));
      }
    }
  }
}

// Connects the short tables in the given list to the table definitions of the types behind this
// save list. Objects are matched by type id and tables by property id, both as they stand now, so
// the list needs its stored type and property ids before this call, or the tables are passed over.
void TUniversalSaveList::TableReferenzUpdate_AfterTypSave(TUniversalList* list) {
  if (!list || list->Count() == 0) return;
  ForEachObject(*this, [&](TUniversalObject& so) {
    auto* save = dynamic_cast<TUniversalSaveObject*>(&so);
    TUniversalObject* typ = save ? save->SourceObject() : nullptr;
    TPropertyList* defs = typ ? typ->Props() : nullptr;
    if (!defs) return;
    // A quick check on the type: without a table definition no object can match, which saves
    // walking the whole list for that type.
    bool has_table = false;
    for (int32_t i = 0; i < defs->Count() && !has_table; ++i) has_table = defs->At(i)->PropertyKind() == pkTable;
    if (!has_table) return;
    ForEachObject(*list, [&](TUniversalObject& o) {
      TPropertyList_Short* l = o.TypID() == typ->TypID() ? o.ShortProps() : nullptr;
      for (int32_t i = 0; l && i < l->Count(); ++i) {
        auto* t = dynamic_cast<TPr_Table_Short*>(l->At(i));
        auto* def = t ? dynamic_cast<TPr_Table*>(defs->SearchProperty(t->ID())) : nullptr;
        if (!def) continue;
        t->SetSourceProperty(def);
        t->ReferenzUpdate(def);
      }
    });
  });
}

}  // namespace velta::store
