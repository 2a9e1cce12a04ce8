// The ETAG 001 Annex C verifications of mechanical anchors on a plain copy of
// the design run's input: steel, pull-out, concrete cone and splitting under
// tension; steel with and without lever arm, pry-out of the group and of the
// single anchor and concrete edge failure under shear; the interaction.
#pragma once

#include <cstdint>

#include "calc/frame/design_results.h"
#include "calc/frame/group_geometry.h"
#include "calc/frame/shared_checks.h"

namespace velta::calc {

// Catalogue values of the chosen anchor: resistances in kN, bending
// resistances in N·m, lengths in mm.
struct EtagProduct {
  double nrks = 0, nrksfi30 = 0, nrksfi60 = 0, nrksfi90 = 0, nrksfi120 = 0;
  double gammaMs = 0, gammaMp = 0, gammaMc = 0;
  double nrkp = 0, nrkpMaxN = 0, nrkpMind = 0, nrkp72120 = 0, nrkp72120Mind = 0;
  double nrkpfi30 = 0, nrkpfi60 = 0, nrkpfi90 = 0, nrkpfi120 = 0;
  double mind = 0, mind2 = 0;
  int32_t hef = 0;
  double scrn = 0, ccrn = 0;
  double nrkc0fi30 = 0, nrkc0fi60 = 0, nrkc0fi90 = 0, nrkc0fi120 = 0;
  bool alternativBetonausbruch = false;
  // Splitting.
  double scrsp = 0, ccrsp = 0, scrspMaxN = 0, ccrspMaxN = 0;
  double scrspMind = 0, ccrspMind = 0, scrspMindMaxN = 0, ccrspMindMaxN = 0;
  double nrksp0 = 0, nrksp0MaxN = 0, nrksp0Mind = 0, gammaMsp = 0;
  bool spaltenVI = false, spaltenFAZ = false, spaltenVIZ = false;
  // Shear.
  double vrks = 0, vrksfi30 = 0, vrksfi60 = 0, vrksfi90 = 0, vrksfi120 = 0, gammaMsq = 0;
  double mrks0 = 0, mrks0fi30 = 0, mrks0fi60 = 0, mrks0fi90 = 0, mrks0fi120 = 0, gammaMsqm = 0;
  int32_t e1 = 0;
  bool klemmung = false;
  double einspannstelle = 0, durchmesser = 0, alphaM = 0;
  double k = 0, gammaMcpq = 0;
  double dnom = 0;
  int32_t lf = 0;
  double gammaMcq2 = 0;
};

struct EtagMaterial : SharedMaterial {
  int32_t feuer = 0;  // fire duration in minutes, 0 = none
};

struct EtagLoads : SharedLoads {
  bool bemessungswerte = false;  // design values given: one combination
  bool optionMaxTragfaehigkeit = false;
};

struct EtagInput {
  EtagProduct p;
  EtagMaterial m;
  EtagLoads l;
  GroupData g;
};

// Raises ECalculationError unless the fire duration is 0, 30, 60, 90 or 120.
void CheckFireDuration(int32_t feuer);

class EtagDesign {
 public:
  EtagDesign(const EtagInput& in, DesignResults& out);

  // The whole verification sequence.
  void Berechnung();

  int AnzahlKombinationen() const { return in_.l.bemessungswerte ? 1 : 3; }
  double MaxZugkraft() const;
  double MaxQuerkraft() const;
  double ResultierendeQuerkraft(int i) const;

  // Catalogue value selections.
  double GetNrkp(int32_t feuer) const;
  struct SpaltKennwerte {
    double s = 0, c = 0, hMin = 0;
  };
  SpaltKennwerte GetSpaltKennwerte() const;
  double GetNrksp0() const;

  // Tension.
  void NachweisStahlversagenZug();
  void NachweisHerausziehen();
  void NachweisBetonausbruch();
  double BetonausbruchKombination(int i);
  double BetonausbruchAlternativKombination(int i);
  void NachweisSpalten();
  double SpaltenKombination(int i);
  double SpaltenKombination_W_VI(int i);
  double SpaltenKombination_W_FAZ(int i, bool option);
  double SpaltenKombination_W_VIZ(int i, bool option);
  // Shear.
  void NachweisStahlversagenOhneHebelarm();
  void NachweisStahlversagenMitHebelarm();
  void NachweisPryoutGruppe();
  double PryoutGruppeKombination(int i);
  void NachweisPryoutEinzelduebel();
  double PryoutEinzelduebelKombination(int i);
  void NachweisBetonkantenbruch();
  double BetonkantenbruchKombination(int i);
  // Interaction and overall utilisation.
  void NachweisInteraktion();

  bool OptionMaxTragfaehigkeit() const { return option_; }

 private:
  // Runs the routine for every combination and once more for the first one
  // with the largest utilisation; returns the last run's value.
  template <typename Routine>
  double Decisive(Routine&& routine);
  // The partial factor of a check: 1.0 with fire, else the catalogue value,
  // which must be positive (ECatalogueDataError naming it otherwise).
  double Gamma(double g, const char* name) const;
  double K1Cone() const { return in_.m.gerissen ? 7.2 : 10.1; }
  // The fire-dependent catalogue value.
  double FireValue(double v0, double v30, double v60, double v90, double v120) const;
  // Writes the values of one concrete cone resistance and the utilisation
  // into the result item and the cone object.
  double StoreCone(const KegelWerte& v);
  // Reduced embedment depth of a narrow member.
  double NarrowHef(double cmax) const;
  // Common part of the splitting routines.
  double SpaltenCommon(int i, double s, double c, double n0, double psiH);
  void SetOption(bool v);

  const EtagInput& in_;
  DesignResults& out_;
  bool option_ = false;
  // Selection of the splitting driver (s, c, h_min).
  SpaltKennwerte spalt_{};
  AreaCache areas_;
};

}  // namespace velta::calc
