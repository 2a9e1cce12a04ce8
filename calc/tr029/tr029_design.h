// The EOTA TR 029 verifications of bonded anchors on a plain copy of the
// design run's input: steel, combined pull-out and concrete cone, concrete
// cone and splitting under tension; steel with and without lever arm,
// pry-out and concrete edge failure under shear; the interaction; and the
// search for the embedment depth.
#pragma once

#include <cstdint>

#include "calc/frame/design_results.h"
#include "calc/frame/group_geometry.h"
#include "calc/frame/shared_checks.h"
#include "calc/tr029/tr029_equations.h"

namespace velta::calc {

// Catalogue values of the chosen anchor: resistances in kN, bending
// resistances in N·m, lengths in mm, bond strengths in N/mm².
struct Tr029Product {
  double nrks = 0, gammaMs = 0;
  double gammaMp = 0, gammaMpWasser = 0;
  double gammaMc = 0, gammaMcWasser = 0;
  double gammaMsp = 0, gammaMspWasser = 0;
  double durchmesser = 0;            // d
  double bohrernenndurchmesser = 0;  // d0
  BondStrengthTable tauRk{};
  SplittingFormulas splitting;
  // Shear.
  double vrks = 0, gammaMsq = 0;
  double mrks0 = 0, gammaMsqm = 0, alphaM = 0;
  int32_t e1 = 0;
  bool klemmung = false;
  double k = 0, gammaMcpq = 0;
  double gammaMcq2 = 0;
  // Smallest and largest embedment depth of the anchor.
  int32_t hef = 0, hefmax = 0;
};

struct Tr029Material : SharedMaterial {
  bool flooded = false;  // water-filled drill hole
};

using Tr029Loads = SharedLoads;

struct Tr029Input {
  Tr029Product p;
  Tr029Material m;
  Tr029Loads l;
  GroupData g;
  bool annexC = true;  // edge limits of the largest depth
  // The depths handed in with the geometry: equal values fix the depth.
  int32_t hef = 0, hefmax = 0;
  // Supplied by the verification frame: the largest anchor tension and shear
  // (N) and the edge reinforcement factor psi_re,V.
  double nsdh = 0, vsdh = 0;
  double psireV = 1.0;
};

// Where a design run ended.
struct Tr029Outcome {
  int32_t hef = 0;     // the depth of the last run, the depth of the design
  int32_t hefmax = 0;  // the largest permitted depth (as handed in when fixed)
  int runs = 0;        // how many times every verification ran
  bool fixed = false;
};

class Tr029Design {
 public:
  Tr029Design(const Tr029Input& in, DesignResults& out);

  // The whole design run: one run at a fixed depth, else the search from the
  // anchor's smallest depth in steps of 1 mm until the overall utilisation
  // is at most 100 % or the largest permitted depth is reached.
  Tr029Outcome Berechnung();
  // Every verification once at the depth h_ef.
  void AlleNachweise(int32_t hef);
  // What limits the embedment depth, and the largest permitted depth.
  DepthLimitInput GrenzeEingabe() const;
  int32_t MaxVerankerungstiefe() const;

  // Tension.
  void NachweisStahlversagenZug();
  void NachweisHerausziehenUndBetonausbruch();
  double HerausziehenUndBetonausbruchKombination(int i);
  void NachweisBetonausbruch();
  double BetonausbruchKombination(int i);
  void NachweisSpalten();
  double SpaltenKombination(int i);
  // Shear.
  void NachweisStahlversagenOhneHebelarm();
  void NachweisStahlversagenMitHebelarm();
  void NachweisPryoutGruppe();
  double PryoutGruppeKombination(int i);
  void NachweisBetonkantenbruch();
  double BetonkantenbruchKombination(int i);
  // Interaction and overall utilisation.
  void NachweisInteraktion();

  int32_t Hef() const { return hef_; }
  void SetHef(int32_t hef) { hef_ = hef; }
  double ResultierendeQuerkraft(int i) const;

 private:
  // Runs the routine for combinations 0, 1, 2 and reruns the first with the
  // largest utilisation unless it ran last; returns the largest utilisation.
  template <typename Routine>
  double Decisive(Routine routine);
  // The common start of the tension routines of combination i: the group
  // tension, both centroids and the eccentricity of tension.
  Point2 CommonStart(int i);
  // The reduction for three or more near edges.
  struct Reduced {
    double hef = 0, scr = 0, ccr = 0;
  };
  Reduced ReduceForNearEdges(int i, double scr) const;
  double GammaMc() const;

  const Tr029Input& in_;
  DesignResults& out_;
  int32_t hef_ = 0;
  // Pry-out values that the pry-out routine reads; set by the pull-out and
  // cone checks for their decisive combination.
  double psisnOfCone_ = 0, psisnpOfBond_ = 0;
  // The group resistances from which every pry-out combination starts.
  double pryoutNc_ = 0, pryoutNp_ = 0;
  // The splitting formulas, prepared once for the whole search.
  SplittingEvaluator splitting_;
  // Splitting values of the current run.
  SplittingDistances split_{};
  int32_t hMin_ = 0;
};

}  // namespace velta::calc
