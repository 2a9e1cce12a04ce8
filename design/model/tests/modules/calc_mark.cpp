// Test module: loads the parameter list, marks it as a real library would
// write its results (the tension force of every anchor in combination 0 and the
// required plate thickness, both from a tag value), and hands it back.
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/velta_abi.h"

using namespace velta::design;
using namespace velta::design::DLLDatenstruktur;

VELTA_EXPORT int32_t Bemessen(const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx, char* err,
                              size_t err_cap) {
  try {
    // As in a calculation library, every store error raises.
    velta::store::UniExceptionModeGuard exceptions;
    velta::store::TUniversalList list(nullptr);
    if (list.LoadFrom_OleVariant(std::span<const uint8_t>(in, in_size), u"") != 0) {
      throw std::runtime_error("cannot read the parameter list");
    }
    TDuebelList duebel(&list);
    TErgebnisOld ergebnis(&list);
    TGeometrie geometrie(&list);
    if (!duebel.LoadDuebelListFromUniList(&list) || !geometrie.LoadGeometrieFromUniList(&list)) {
      throw std::runtime_error("items missing");
    }
    ergebnis.LoadErgebnisFromUniList(&list);
    // The tag: the plate dimension b.
    for (int32_t k = 0; k < duebel.Count(); ++k) duebel.GetItem(k).SetKraft(0, 1000.0 * (k + 1) + geometrie.b());
    ergebnis.SetMaxH(geometrie.b() / 10);
    const std::vector<uint8_t> out = list.SaveTo_OleVariant(false, u"", 0);
    sink(sink_ctx, out.data(), out.size());
    return 0;
  } catch (const std::exception& e) {
    const std::string m = e.what();
    if (err_cap > 0) {
      const size_t n = m.size() < err_cap ? m.size() : err_cap - 1;
      m.copy(err, n);
      err[n] = '\0';
    }
    return 1;
  }
}
