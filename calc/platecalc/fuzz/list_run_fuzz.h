// The fuzz targets of the calculation libraries on whole parameter-list
// images: a run gives a list back or fails with an error; nothing else
// escapes, nothing crashes or hangs, and what comes back passes the
// target's check (its numbers are finite), a list with loads but no
// anchors never passes, and neither does a list with a value outside the
// range of the library. That range property is checked against the ranges
// table itself (design/params/physical_ranges.h), reading the list as the
// library's item views do, not by the check each library calls at its
// entry: a fault there, or a library that leaves it out, shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <vector>

#include "design/params/fuzz/range_check.h"
#include "design/params/param_list.h"
#include "design/params/physical_ranges.h"
#include "objectstore/property.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"

namespace velta::calc::fuzz {

// Whether the list carries loads but no anchors (a run must refuse it).
inline bool LoadsWithoutAnchors(store::TUniversalList& list) {
  design::DLLDatenstruktur::TDuebelList d(&list);
  design::DLLDatenstruktur::TBelastung b(&list);
  if (!d.LoadDuebelListFromUniList(&list) || !b.LoadBelastungFromUniList(&list) || d.Count() > 0) {
    return false;
  }
  const int32_t n = b.Bemessungswerte() ? 1 : 3;
  for (int32_t i = 0; i < n; ++i) {
    for (double v : {b.GetN_Kombination(i), b.GetQy_Kombination(i), b.GetQz_Kombination(i), b.GetMx_Kombination(i),
                     b.GetMy_Kombination(i), b.GetMz_Kombination(i)}) {
      if (v != 0) return true;
    }
  }
  return false;
}

// The item of the list a row of the ranges table names, bound as the
// library's item view binds it; none when the list lacks it.
inline store::TUniversalObject* ItemOfRow(store::TUniversalList& list, int32_t item) {
  using namespace design::DLLDatenstruktur;
  switch (item) {
    case design::TypID_Geometrie: {
      TGeometrie v(&list);
      return v.LoadGeometrieFromUniList(&list) ? v.UniObject() : nullptr;
    }
    case design::TypID_Material: {
      TMaterial v(&list);
      return v.LoadMaterialFromUniList(&list) ? v.UniObject() : nullptr;
    }
    case design::TypID_Belastung: {
      TBelastung v(&list);
      return v.LoadBelastungFromUniList(&list) ? v.UniObject() : nullptr;
    }
    case design::TypID_Anschlussprofil: {
      TAnschlussprofil v(&list);
      return v.LoadAnschlussprofilFromUniList(&list) ? v.UniObject() : nullptr;
    }
    case design::TypID_DuebelList: {
      TDuebelList v(&list);
      return v.LoadDuebelListFromUniList(&list) ? v.UniObject() : nullptr;
    }
    default: std::abort();  // a row of an item this check does not know
  }
}

// The value of row w in item o as the library reads it: the row's fallback
// where it is missing; none (false) when it is stored as another kind or is
// no number.
inline bool ValueOfRow(store::TUniversalObject* o, const design::TListenWert& w, double& v) {
  v = w.fallback;
  if (const store::TPropertyObject_Short* p = store::FindShortProp(o, w.id)) {
    if (p->PropertyKind() != (w.ganzzahl ? store::pkLongInt : store::pkDouble)) return false;
    bool number = false;
    v = p->GetValueAsDouble(number);
    if (!number) return false;
  }
  return true;
}

// Whether every value the table gives the library lies inside its range:
// stored as the row's kind, a number inside the row's range, the row's
// fallback where it is missing; a value of every anchor for the rows of the
// anchors (the anchors the library's anchor list binds); and no value below
// the value of its item that the row names as its lower bound. Rows of an
// item the list lacks are left out (the library refuses such a list by
// itself).
inline bool ListInsideRanges(store::TUniversalList& list, design::TBibliothek bibliothek) {
  design::DLLDatenstruktur::TMaterial material(&list);
  const bool plate_designed = material.LoadMaterialFromUniList(&list) && material.MitBemessungAP();
  const auto checked = [&](const design::TListenWert& w) {
    return (w.bibliotheken & bibliothek) != 0 && !(w.ohnePlattenbemessung && plate_designed);
  };
  for (const design::TListenWert& w : design::ListenWerte()) {
    if (!checked(w)) continue;
    if (w.jeAnker) {
      design::DLLDatenstruktur::TDuebelList anchors(&list);
      if (!anchors.LoadDuebelListFromUniList(&list)) continue;
      for (int32_t i = 0; i < anchors.Count(); ++i) {
        double v = 0;
        if (!ValueOfRow(anchors.GetItem(i).UniObject(), w, v) || !design::fuzz::InsideRange(v, *w.bereich)) {
          return false;
        }
      }
      continue;
    }
    store::TUniversalObject* o = ItemOfRow(list, w.item);
    if (o == nullptr) continue;
    double v = 0;
    if (!ValueOfRow(o, w, v) || !design::fuzz::InsideRange(v, *w.bereich)) return false;
    if (w.nichtUnter < 0) continue;
    for (const design::TListenWert& u : design::ListenWerte()) {
      if (u.item != w.item || u.id != w.nichtUnter || !checked(u)) continue;
      double lower = 0;
      if (!ValueOfRow(o, u, lower) || v < lower) return false;
    }
  }
  return true;
}

template <typename Run, typename Check>
int RunListImage(Run run, design::TBibliothek bibliothek, Check check, const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  try {
    out = run(data, size);
  } catch (const std::exception&) {
    return 0;
  }
  store::UniExceptionModeGuard guard;
  store::TUniversalList list(nullptr);
  if (list.LoadFrom_OleVariant(out, u"") != 0 || !check(list) || LoadsWithoutAnchors(list)) {
    std::abort();
  }
  store::TUniversalList in(nullptr);
  if (in.LoadFrom_OleVariant(std::span<const uint8_t>(data, size), u"") != 0 || !ListInsideRanges(in, bibliothek)) {
    std::abort();
  }
  return 0;
}

}  // namespace velta::calc::fuzz
