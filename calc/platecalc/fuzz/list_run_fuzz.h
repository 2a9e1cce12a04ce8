// The fuzz targets of the calculation libraries on whole parameter-list
// images: a run gives a list back or fails with an error; nothing else
// escapes, nothing crashes or hangs, and what comes back passes the
// target's check (its numbers are finite), a list with loads but no
// anchors never passes, and neither does a list with a value outside the
// range of the library (design/params/physical_ranges.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <vector>

#include "design/params/param_list.h"
#include "design/params/physical_ranges.h"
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
  if (in.LoadFrom_OleVariant(std::span<const uint8_t>(data, size), u"") != 0 ||
      design::ListenWertAusserhalb(in, bibliothek)) {
    std::abort();
  }
  return 0;
}

}  // namespace velta::calc::fuzz
