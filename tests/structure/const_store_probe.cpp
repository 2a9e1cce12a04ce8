// Const holds through the object store: from a const design snapshot, or a
// const object, list or property of the store, no route gives out a writable
// object, list or property, not even through a copy made from it. Each route
// (VELTA_ROUTE 1 to 29) must fail to compile; route 0 takes the same routes
// from writable ones and compiles, so that the probe itself is sound. What a
// value or a copy was made from (routes 12, 15 and 17) is const from any
// holder: route 0 reads it through the same expression.
#include <memory>
#include <type_traits>
#include <vector>

#include "design/model/catalogue_loader.h"
#include "design/model/design_snapshot.h"
#include "design/model/eingabe.h"
#include "design/model/project_file.h"
#include "design/params/param_list_result.h"
#include "objectstore/save_list.h"
#include "objectstore/structured.h"
#include "objectstore/universal_object.h"

namespace {

using namespace velta;

// A property seen as one of its kinds, as const as it was.
template <typename Kind, typename P>
auto* As(P* p) {
  return static_cast<std::conditional_t<std::is_const_v<P>, const Kind, Kind>*>(p);
}

[[maybe_unused]] int Probe(const design::DesignSnapshot& snapshot, store::TUniversalObject* writable_node,
                           store::TUniversalList* writable_list, store::TUniversalSaveList* writable_save,
                           design::DLLDatenstruktur::TErgebnisOld* writable_ergebnis) {
  constexpr int32_t h = design::EingabeId::h;
#if VELTA_ROUTE == 0
  store::TUniversalObject* n = writable_node;
  store::TUniversalList* l = writable_list;
  store::TUniversalSaveList* save = writable_save;
  design::DLLDatenstruktur::TErgebnisOld* ergebnis = writable_ergebnis;
  (void)snapshot;
#else
  const store::TUniversalObject* n = snapshot.Eingabe().UniObject();
  const store::TUniversalList* l = writable_list;
  const store::TUniversalSaveList* save = writable_save;
  const design::DLLDatenstruktur::TErgebnisOld* ergebnis = writable_ergebnis;
  (void)writable_node;
#endif
  (void)n;
  (void)l;
  (void)save;
  (void)ergebnis;
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 1
  {  // the object of a short property, as a record view: member thickness 123
    design::TEingabe w(n->SearchShortPropertyByID(105)->ParentObject());
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 2
  {  // the items of the short property list
    store::TPropertyObject_Short* w = n->ShortProps()->At(0);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 3
  {  // the items of an object list
    store::TUniversalObject* w = l->At(0);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 4
  {  // the named properties
    store::TPropertyObject* w = n->Props()->SearchPropertyByName(u"Name");
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 5
  {  // the parent of a list item
    store::TUniversalObject* w = n->GetParentObject();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 6
  {  // the list that holds the object
    store::TUniversalList* w = n->ParentList();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 7
  {  // the rows of a table value
    store::TRowPropertyList_Short* w = As<store::TPr_Table_Short>(n->SearchShortPropertyByID(1))->Row(0);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 8
  {  // the object list of a multi-list value
    store::TUniversalList* w = As<store::TPr_MultiList_Short>(n->SearchShortPropertyByID(2))->Value_UniList();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 9
  {  // the short-property API by id
    double v = 0;
    store::TPr_Double_Short* w = store::GetShortProp_Double(n, 105, v);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 11
  {  // the object of a copy of a property, as a record view: member thickness 123
    std::unique_ptr<store::TPropertyObject_Short> copy = n->SearchShortPropertyByID(h)->DuplicateProperty(true);
    design::TEingabe w(copy->ParentObject());
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 12
  {  // the property a copy of a changed property was made from, named by the copy
    store::TPropertyList_Short mine;
    n->ShortProps()->GetListWithChanges(mine, store::stAllChanging);
#if VELTA_ROUTE == 0
    const double read = static_cast<const store::TPr_Double_Short*>(mine.SearchProperty(h)->SourceProperty())->Value();
    (void)read;
#else
    static_cast<store::TPr_Double_Short*>(mine.SearchProperty(h)->SourceProperty())->SetValue(123);
#endif
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 13
  {  // the same property, found in the list that holds it
    store::TPropertyList_Short mine;
    n->ShortProps()->GetListWithChanges(mine, store::stAllChanging);
    auto* w =
        static_cast<store::TPr_Double_Short*>(n->ShortProps()->Writable(mine.SearchProperty(h)->SourceProperty()));
    w->SetValue(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 14
  {  // the list of a copy of an object
    std::unique_ptr<store::TUniversalObject> copy = l->At(0)->DuplicateObject(true, true, false);
    store::TUniversalObject* w = copy->ParentList()->At(0);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 15
  {  // the definitions of a copy of a property list
    store::TPropertyList_Short copy;
    copy.SetSourcePropertyList(n->ShortProps()->SourcePropertyList());
#if VELTA_ROUTE == 0
    const store::TPropertyList* r = copy.SourcePropertyList();
    (void)r;
#else
    store::TPropertyList* w = copy.SourcePropertyList();
    (void)w;
#endif
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 16
  {  // the table that owns a row
    store::TPr_Table_Short* w = As<store::TPr_Table_Short>(n->SearchShortPropertyByID(1))->Row(0)->OwnerTableShort();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 17
  {  // the choice object of a copy of a choice definition
    store::TPr_Choose copy(0, u"", nullptr);
    copy.Assign(*n->Props()->At(0));
#if VELTA_ROUTE == 0
    const store::TUniversalObject* r = copy.ChooseObjectRef();
    (void)r;
#else
    store::TUniversalObject* w = copy.ChooseObjectRef();
    (void)w;
#endif
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 18
  {  // the object a save copy was made from
    store::TUniversalObject* w = As<store::TUniversalSaveObject>(save->At(0))->SourceObject();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 20
  {  // the object a record of a save list names
    store::TUniversalObject* w = save->SavedNewObjects.at(0).Referenz;
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 21
  {  // the object a record names, through a copy of the records: member thickness 123
    auto copy = save->SavedNewObjects;
    design::TEingabe w(copy.at(0).Referenz);
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 25
  {  // the object a record names, through the records copied into a vector: member thickness 123
    std::vector<store::RcSavedNewObjectMemory> copy(save->SavedNewObjects.begin(), save->SavedNewObjects.end());
    design::TEingabe w(copy.at(0).Referenz);
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 22
  {  // the object of the property a record names, through a copy of the record: member thickness 123
    store::RcSavedNewPropMemory copy = save->SavedNewShortProps.at(0);
    design::TEingabe w(copy.PropReferenz->ParentObject());
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 23
  {  // the object of the property a record names, through a copy of its link: member thickness 123
    store::ConstLink<store::TCustomPropertyObject> copy = save->SavedNewProps.at(0).PropReferenz;
    design::TEingabe w(copy->ParentObject());
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 24
  {  // the table and the object of a row a record names, through each record taken by value
    for (store::RcDeletedTableRowMemory copy : save->DeletedTableRows) {
      store::TPr_Table_Short* table = copy.RowReferenz->OwnerTableShort();
      design::TEingabe w(copy.RowReferenz->ParentObject());
      w.Seth(123);
      (void)table;
    }
  }
#endif
#if VELTA_ROUTE == 0
  design::TEingabe view(writable_node);
  design::TDuebel anchor(writable_node);
  design::TProjekt project;
  design::TKatalogAuswahl catalogue;
#else
  const design::TEingabe view(writable_node);
  const design::TDuebel anchor(writable_node);
  const design::TProjekt project;
  const design::TKatalogAuswahl catalogue;
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 26
  {  // a copy of a record view: member thickness 123
    design::TEingabe copy = view;
    copy.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 27
  {  // a catalogue record's view assigned to a writable one
    design::TDuebel copy;
    copy = anchor;
    copy.SetTyp(design::dtVerbund);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 28
  {  // the input record of a project: member thickness 123
    design::TEingabe w = project.Eingabe();
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 29
  {  // the chosen anchor of the catalogue, as the lists hold it
    design::TDuebel w = catalogue.DuebelListe().GetDuebelByGUID(catalogue.Duebel().GUID());
    w.SetTyp(design::dtVerbund);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 19
  {  // a verification of the result item: written, or made
    ergebnis->Zuglast().GetSpalten().SetBetaN(123);
    store::TUniversalObject* w = ergebnis->Querlast().GetChildObject(design::CommonTypes::TypID_PryoutG);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0
  {  // the input record of a writable project list has setters
    design::TProjektListe projekt;
    projekt.Eingabe().Seth(123);
  }
#elif VELTA_ROUTE == 10
  {  // the input record of the snapshot has none
    snapshot.Eingabe().Seth(123);
  }
#endif
  return 0;
}

}  // namespace
