// The verification frame of both design libraries: owns the parameter-list
// views of one design run, knows the load combinations and the largest anchor
// forces, and answers the geometric questions about the anchor group (edge
// distances, spacings, projected areas, shear towards an edge, centroids).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "calc/frame/design_results.h"
#include "calc/frame/group_geometry.h"
#include "calc/frame/shared_checks.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "design/params/physical_ranges.h"

namespace velta::calc {

using design::DLLDatenstruktur::TBelastung;
using design::DLLDatenstruktur::TDuebelList;
using design::DLLDatenstruktur::TErgebnisOld;
using design::DLLDatenstruktur::TGeometrie;
using design::DLLDatenstruktur::TMaterial;
using store::TUniversalList;

class TCustomCalc {
 public:
  // Binds the views to the items of the list; raises ECalculationError when
  // one of the load, geometry, material, anchor or result items is missing,
  // or when a value that the library reads lies outside its physical range
  // (ECatalogueDataError for a product value of the anchor).
  TCustomCalc(TUniversalList* parameterlist, design::TBibliothek bibliothek);
  virtual ~TCustomCalc();
  TCustomCalc(const TCustomCalc&) = delete;
  TCustomCalc& operator=(const TCustomCalc&) = delete;

  TBelastung& Belastung() const { return *FBelastung; }
  TGeometrie& Geometrie() const { return *FGeometrie; }
  TMaterial& Material() const { return *FMaterial; }
  TDuebelList& Duebellist() const { return *FDuebelList; }
  TErgebnisOld& Ergebnis() const { return *FErgebnis; }

  // 1 with design values, else 3.
  int AnzahlKombinationen() const;
  // Largest anchor tension / absolute shear over the combinations, >= 0.
  double MaxZugkraft() const;
  double MaxQuerkraft() const;

  // The anchor group as the helpers see it (positions, forces of the three
  // combinations, edges, pattern), read once when the frame is made.
  const GroupData& Group() const { return group_; }

  double CalcAcN(int i, double s) const { return calc::CalcAcN(group_, i, s); }
  double CalcAcNPryout(int i, double s) const { return calc::CalcAcNPryout(group_, i, s); }
  double CalcAcV(int i, int k, double c1, int32_t cL, int32_t cR, int32_t cB, int32_t cT) const {
    return calc::CalcAcV(group_, i, k, c1, cL, cR, cB, cT);
  }
  NearEdges AnzahlNaheRaender(int i, double limit) const { return calc::AnzahlNaheRaender(group_, i, limit); }
  int32_t RandabstandN(int i, int k) const { return calc::RandabstandN(group_, i, k); }
  int32_t RandabstandV(int i, int k) const { return calc::RandabstandV(group_, i, k); }
  EdgeShear QuerlastZumRand(int i, int k) const { return calc::QuerlastZumRand(group_, i, k); }
  double PsiecV(int i, int k, double c1) const { return calc::PsiecV(group_, i, k, c1); }
  double PsireV() const;
  double SummeZugkraft(int i) const { return calc::SummeZugkraft(group_, i); }
  Point2 SchwerpunktZugkraft(int i) const { return calc::SchwerpunktZugkraft(group_, i); }
  Point2 SchwerpunktZugduebel(int i) const { return calc::SchwerpunktZugduebel(group_, i); }
  double MaxAchsAbstand(double limit) const { return calc::MaxAchsAbstand(group_, limit); }
  bool HatTorsion(int i) const { return calc::HatTorsion(group_, i); }

  // The concrete and the loads as both design libraries read them; raises
  // ECalculationError naming the first value that is not finite.
  void ReadMaterial(SharedMaterial& m) const;
  void ReadLoads(SharedLoads& l) const;

  // Writes what a design run collected into the result item, its
  // verification objects and the load item's option.
  void WriteResults(const DesignResults& results);

 protected:
  std::unique_ptr<TBelastung> FBelastung;
  std::unique_ptr<TGeometrie> FGeometrie;
  std::unique_ptr<TMaterial> FMaterial;
  std::unique_ptr<TErgebnisOld> FErgebnis;
  std::unique_ptr<TDuebelList> FDuebelList;
  GroupData group_;
};

// One design run of a calculation library on a parameter-list image: loads
// the list with the store raising on every error, lets run calculate on it
// and returns the list's image with the results. Raises on any failure.
std::vector<uint8_t> BemessenAufListe(const uint8_t* in, size_t in_size, void (*run)(TUniversalList& list));

// The anchor group of the views: positions, forces of combinations 0..2,
// edges, spacings and the pattern's edge admission of every anchor.
GroupData ReadGroup(const TGeometrie& geometrie, const TDuebelList& duebel, const TBelastung& belastung);

}  // namespace velta::calc
