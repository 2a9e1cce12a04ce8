/*
 * One constant table pairs the program's loads with the libraries' ids and combination getters.
 * Writing the loads and reading combinations back both index it through LastAchse, so the two
 * directions cannot disagree.
 */
#include "design/model/load_axes.h"

namespace velta::design {

using DLLDatenstruktur::TBelastung;
namespace B = BelastungId;

namespace {

// The enum value is the index, so the rows must keep the order of TLastKomponente: lkMx = 3 picks
// the My row.
constexpr TLastAchse kAchsen[kLastKomponenten] = {
    {B::N, B::Ng, B::Nq, &TBelastung::GetN_Kombination},      // N
    {B::Qy, B::Qyg, B::Qyq, &TBelastung::GetQy_Kombination},  // V_x
    {B::Qz, B::Qzg, B::Qzq, &TBelastung::GetQz_Kombination},  // V_y
    {B::My, B::Myg, B::Myq, &TBelastung::GetMy_Kombination},  // M_x
    {B::Mz, B::Mzg, B::Mzq, &TBelastung::GetMz_Kombination},  // M_y
    {B::Mx, B::Mxg, B::Mxq, &TBelastung::GetMx_Kombination},  // M_z, the torsion
};

}  // namespace

const TLastAchse& LastAchse(TLastKomponente k) { return kAchsen[k >= lkN && k <= lkMz ? k : lkN]; }

double KombinationsLast(const TBelastung& bel, TLastKomponente k, int32_t i) {
  return (bel.*LastAchse(k).kombination)(i);
}

void LastenNachDLL(const TEingabeLesen& e, char art, TBelastung& bel) {
  for (int k = 0; k < kLastKomponenten; ++k) {
    const TLastAchse& a = LastAchse(static_cast<TLastKomponente>(k));
    if (art == 'd') {
      bel.SetDouble(a.d, e.Last_d(k));
    } else {
      bel.SetDouble(art == 'g' ? a.g : a.q, e.Last(art, k));
    }
  }
}

}  // namespace velta::design
