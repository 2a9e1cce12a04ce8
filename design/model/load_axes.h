// The six loads of a fastening as the program names them and as the
// calculation libraries name them, paired in one table.
//
// The program (input record, loads page, drawing, report) names the loads by
// the axes of the anchor plate, x to the right, y upwards and z out of the
// member: the normal force N along z, the shear forces V_x and V_y, the
// bending moments M_x and M_y about the plate's axes and the torsion M_z
// about z, in this order (TLastKomponente, the order of the input record's
// loads). The calculation libraries take the same loads in their structural
// axes, x along the anchor: N, Qy, Qz, the torsion Mx and the bending
// moments My and Mz. So V_x is Qy and V_y is Qz, but M_x is My, M_y is Mz
// and the torsion M_z is Mx: a moment read back by its own name would stand
// in the row of another.
//
// Every load written into the loads item of the parameter list and every
// load combination read back from it goes through LastAchse, so that a
// load is read under the name it was written with. Forces in N, moments in
// Nmm.
#pragma once

#include <cstdint>

#include "design/model/eingabe.h"
#include "design/params/param_list.h"

namespace velta::design {

// The loads in the program's order: N, V_x, V_y, M_x, M_y, M_z.
enum TLastKomponente : int32_t { lkN, lkVx, lkVy, lkMx, lkMy, lkMz };
inline constexpr int kLastKomponenten = 6;

// Where one of the program's loads lies in the libraries' loads item.
struct TLastAchse {
  int32_t d;  // id of the design value
  int32_t g;  // id of the permanent value
  int32_t q;  // id of the variable value
  // The item's combination getter of the same load.
  double (DLLDatenstruktur::TBelastung::*kombination)(int32_t) const;
};

// The libraries' load of the program's load k (0..5; another k gives N's,
// which no caller asks for: the loops run over the six).
const TLastAchse& LastAchse(TLastKomponente k);

// The program's load k of combination i (0..2) as the loads item holds it
// (0 for another i), N or Nmm.
double KombinationsLast(const DLLDatenstruktur::TBelastung& bel, TLastKomponente k, int32_t i);

// The input's design values (d) or its permanent and variable values (g, q)
// into the loads item, each under the library's name of its load.
void LastenNachDLL(const TEingabeLesen& e, char art, DLLDatenstruktur::TBelastung& bel);

}  // namespace velta::design
