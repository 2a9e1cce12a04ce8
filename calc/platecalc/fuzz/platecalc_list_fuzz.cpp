// The plate library's run on an arbitrary parameter-list image: an error, or
// a list whose anchor forces are finite numbers.
#include <cmath>

#include "calc/platecalc/ankerplatte.h"
#include "calc/platecalc/fuzz/list_run_fuzz.h"
#include "design/params/param_list.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta;
  return calc::fuzz::RunListImage(
      calc::PlatecalcBemessen, design::bibPlatte,
      [](store::TUniversalList& list) {
        design::DLLDatenstruktur::TDuebelList d(&list);
        if (!d.LoadDuebelListFromUniList(&list)) return false;
        for (int32_t k = 0; k < d.Count(); ++k) {
          for (int32_t i = 0; i < 3; ++i) {
            if (!std::isfinite(d.GetItem(k).GetKraft(i)) || !std::isfinite(d.GetItem(k).GetQuerKraft(i))) {
              return false;
            }
          }
        }
        return true;
      },
      data, size);
}
