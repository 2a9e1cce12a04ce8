// Which anchors of a group take a shear load: by the anchor pattern, the load
// direction, slotted holes and whether the clearance holes are tight
// (DurchgangslochOk of the anchor list). The list-level rules are operations
// of TDuebelList (IsDuebelValid, AnzahlQuerkraftDuebel_y/_z).
#pragma once

#include <cstdint>

#include "design/params/param_list.h"

namespace velta::design {

// True when the anchor (number 1..n) is one of the outermost anchors towards
// the edge. Numbers above the pattern's anchor count and codes without a
// pattern give True.
bool IsRandDuebel(TRand rand, int32_t nummer, int32_t typ);

// Slot along x (h) / along y (v) of anchor 1..8; False for any other number.
bool HatLanglochH(int32_t nummer, TLangLoecher set);
bool HatLanglochV(int32_t nummer, TLangLoecher set);

}  // namespace velta::design
