// The ETAG 001 Annex C calculation object on the parameter list and the
// library's design run (load the list image, verify, save it back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/etag/etag_design.h"
#include "calc/frame/custom_calc.h"

namespace velta::calc {

class TCCEuropa_Neu : public TCustomCalc {
 public:
  explicit TCCEuropa_Neu(TUniversalList* parameterlist) : TCustomCalc(parameterlist, design::bibEtag) {}

  // Runs every verification and writes the results into the list. Nothing is
  // written when a verification raises.
  void Berechnung();

  // The input of the verifications as read from the list.
  EtagInput ReadInput() const;
};

// One design run on a parameter-list image: loads the list, verifies, and
// returns the list's image with the results. Raises on any failure.
std::vector<uint8_t> CalcetagcBemessen(const uint8_t* in, size_t in_size);

}  // namespace velta::calc
