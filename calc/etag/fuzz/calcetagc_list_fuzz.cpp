// The ETAG 001 Annex C design run on an arbitrary parameter-list image: an
// error, or a list whose overall utilisation is a finite number.
#include <cmath>

#include "calc/etag/etag_calc.h"
#include "calc/platecalc/fuzz/list_run_fuzz.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta;
  return calc::fuzz::RunListImage(
      calc::CalcetagcBemessen, design::bibEtag,
      [](store::TUniversalList& list) {
        design::DLLDatenstruktur::TErgebnisOld e(&list);
        e.LoadErgebnisFromUniList(&list);
        return e.IsBound() && std::isfinite(e.GetDouble(design::ErgebnisId::MaxAuslastung));
      },
      data, size);
}
