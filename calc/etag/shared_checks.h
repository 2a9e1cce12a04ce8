// The parts of the concrete edge check and the interaction that both design
// libraries run alike: they differ only in how they get V0_Rk,c and the
// partial factor, and in where the decisive utilisation is raised.
#pragma once

#include <cstdint>

#include "calc/etag/design_results.h"
#include "calc/etag/group_geometry.h"

namespace velta::calc {

// One edge k of combination i at the reduced edge distance cr.
struct EdgeAtDistance {
  int i = 0;
  int k = 0;
  double cr = 0;     // reduced edge distance c1 (mm)
  double side1 = 0;  // distances to the two edges at the side (mm)
  double side2 = 0;
  double alpha = 0;  // exponents of V0_Rk,c
  double beta = 0;
  double v0 = 0;     // V0_Rk,c (N)
  double gamma = 0;  // partial factor gamma_Mc
  double psire = 0;  // psi_re,V
  int32_t cL = 0, cR = 0, cB = 0, cT = 0;
  EdgeShear sh;      // shear towards the edge
};

// V_Rk,c of the edge from the projected areas and the psi factors, written
// with every intermediate value into the result item and the edge's
// verification object; answers the utilisation in percent. A zero or
// non-finite resistance is a calculation error naming the edge.
double BetonkanteAmRand(DesignResults& out, const GroupData& g, const EdgeAtDistance& e);

// The interaction of the collected tension and shear utilisations, written
// into the result item and the interaction object; answers its value.
double InteraktionSchreiben(DesignResults& out);

}  // namespace velta::calc
