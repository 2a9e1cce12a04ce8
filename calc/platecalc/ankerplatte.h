// The calculation object of the anchor-plate library: reads the parameter
// list through its views, computes the anchor forces of every load
// combination and, on request, the required plate thickness, and writes the
// results back into the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/plate/plate_calc.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "geometry/types.h"
#include "objectstore/settings.h"

namespace velta::store {
class TUniversalList;
}

namespace velta::calc {

class TAnkerplatte {
 public:
  // Switches this library's copy of the object store to exceptions for the
  // object's lifetime and binds the views of the items 101 to 105 and 107.
  // Throws EPlateCalcError when an item is missing.
  explicit TAnkerplatte(store::TUniversalList* list);
  TAnkerplatte(const TAnkerplatte&) = delete;
  TAnkerplatte& operator=(const TAnkerplatte&) = delete;

  // 0 when every step succeeded, 1 after the first failure; then
  // FehlerKombination and FehlerText say where and why.
  int32_t Berechnung();

  // Polar moment of the anchor positions about their centroid, mm².
  double IP() const;

  int32_t FehlerKombination() const { return FFehlerKombination; }
  const std::string& FehlerText() const { return FFehlerText; }
  // Number of load combinations of the list (1 or 3).
  int32_t AnzahlKombinationen() const;

 private:
  int32_t BerechneDuebelkraefte(int32_t i);
  int32_t BerechneAnkerplattendicke(int32_t i);
  void Fehler(int32_t i, const std::string& text);
  void ReadInput();
  void Schreiben(int32_t i);
  void Teilung(int32_t i, int dir, double q, std::vector<bool>& valid, int32_t& count);

  store::UniExceptionModeGuard FStoreGuard;
  design::DLLDatenstruktur::TBelastung FBelastung;
  design::DLLDatenstruktur::TGeometrie FGeometrie;
  design::DLLDatenstruktur::TMaterial FMaterial;
  design::DLLDatenstruktur::TAnschlussprofil FAnschlussprofil;
  design::DLLDatenstruktur::TDuebelList FDuebelList;
  design::DLLDatenstruktur::TErgebnisOld FErgebnis;
  // Per combination: the compression resultant (N, <= 0) and the centroid of
  // the compression zone (cm).
  double FDRes[7] = {};
  geo::TPoint3D FDruckschwerpunkt[7] = {};

  PlateRunInput FInput;
  // The anchor values of each combination, written into the list once the
  // combination is computed.
  CombinationResult FErgebnisse[3];
  struct TeilungsCache {
    bool bekannt = false;
    std::vector<bool> valid;
    int32_t count = 1;
  };
  // Shear sharing per direction (y, z) and sign of the load (>= 0, < 0).
  TeilungsCache FTeilung[2][2];
  int32_t FMaxH = 4;
  uint8_t FMassgebend = 0;
  int32_t FFehlerKombination = -1;
  std::string FFehlerText;
};

// One whole run on a parameter-list image: load, compute, save (plain, no
// password). Throws EPlateCalcError naming the load combination and the reason
// when a combination cannot be computed, and the store's errors when the
// image cannot be read.
std::vector<uint8_t> PlatecalcBemessen(const uint8_t* in, size_t in_size);

}  // namespace velta::calc
