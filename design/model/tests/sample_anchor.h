// Catalogue records for tests and benchmarks that build a catalogue of their
// own.
#pragma once

#include <utility>

#include "design/model/catalogue.h"

namespace velta::design {

// Gives the anchor an M12 anchor's sizes, inside the ranges the load checks
// take, and the formulas of its characteristic spacing and edge distance.
inline void SetM12Sizes(TDuebel& d) {
  for (const auto& [id, wert] : {std::pair{DuebelId::d, 12.0},
                                 {DuebelId::do_, 14.0},
                                 {DuebelId::hef, 80.0},
                                 {DuebelId::hef_max, 200.0},
                                 {DuebelId::hmin, 100.0},
                                 {DuebelId::lf, 80.0},
                                 {DuebelId::dnom, 12.0}})
    d.SetDouble(id, wert);
  d.SetString(DuebelId::scrN_Formel, u"3*HEF");
  d.SetString(DuebelId::ccrN_Formel, u"1.5*HEF");
}

}  // namespace velta::design
