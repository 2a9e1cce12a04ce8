/*
 * Runs the calculation libraries on a parameter list and copies what they wrote there into the
 * plain result record. BerechneUndUebernehme does the run, reloads the result view and hands over
 * to UebernehmeErgebnis, which also works alone on a list that has already been run. That function
 * turns the summary percentages into fractions, takes the tension and shear maxima from them and
 * lets the two Kopiere overloads copy the single verifications unscaled. The reload has to come
 * between run and reading, since a run replaces the list's items.
 */
#include "design/model/result_mapping.h"

#include <algorithm>
#include <cmath>

#include "design/model/calc_binding.h"
#include "design/params/param_list.h"

namespace velta::design {

using namespace DLLDatenstruktur;

namespace {

// The larger of two utilisations; a value that is not a number wins, so that
// it reaches the maximum whatever the order and is never taken for verified.
double Groesser(double a, double b) {
  // std::max alone would depend on the order: std::max(0.8, NaN) tests 0.8 < NaN, which is false,
  // and returns 0.8, so the NaN would be lost.
  if (std::isnan(a)) return a;
  if (std::isnan(b)) return b;
  return std::max(a, b);
}

double Max4(double a, double b, double c, double d) { return Groesser(Groesser(Groesser(a, b), c), d); }

// The verification objects are read through readers: a verification the run
// did not write reads 0 and False and is not made.
void Kopiere(const CommonTypes::TZuglastLesen& z, TZuglast& r) {
  {
    const auto o = z.GetStahlversagen();
    auto& t = r.Stahlversagen;
    // Values go in by position, here and in the blocks below, so their order has to follow the
    // members of the record; two swapped doubles would still compile.
    t = {o.NRksh(), o.GammaMs(), o.NRdsh(), o.NSdh(), o.BetaN(), o.IsRelevant()};
  }
  {
    const auto o = z.GetHerausziehen();
    auto& t = r.Herausziehen;
    t = {o.NRkph(), o.Psic(), o.GammaMp(), o.NRdph(), o.NSdh(), o.BetaN(), o.IsRelevant()};
  }
  {
    const auto o = z.GetHerausziehenUndBetonausbruch();
    auto& t = r.HerausziehenUndBetonausbruch;
    t = {o.d(),       o.hef(),     o.TauRk(), o.NRkp0(),   o.ApN(),  o.ApN0(), o.PsiNp(), o.PsigNp(),
         o.PsiecNp(), o.PsireNp(), o.NRkp(),  o.GammaMp(), o.NRdp(), o.NSd(),  o.BetaN(), o.IsRelevant()};
  }
  {
    const auto o = z.GetBetonausbruch();
    auto& t = r.Betonausbruch;
    t = {o.k1(),     o.hef(),   o.fckcube(), o.NRkc0(), o.AcN(),   o.AcN0(),  o.PsisN(),     o.PsireN(),
         o.PsiecN(), o.NRkcg(), o.GammaMc(), o.NSdg(),  o.BetaN(), o.NRdcg(), o.IsRelevant()};
  }
  {
    const auto o = z.GetSpalten();
    auto& t = r.Spalten;
    t = {o.k1(),     o.hef(),     o.fckcube(), o.NRksp0(),   o.Acsp(), o.Acsp0(), o.Psissp(), o.Psiresp(),
         o.Psihsp(), o.Psiecsp(), o.NRkspg(),  o.GammaMsp(), o.NSdg(), o.BetaN(), o.NRdspg(), o.IsRelevant()};
  }
}

void Kopiere(const CommonTypes::TQuerlastLesen& q, TQuerlast& r) {
  {
    const auto o = q.GetStahlversageOhneHebelarm();
    r.StahlversagenOhneHebelarm = {o.VRks(), o.GammaMs(), o.VRds(), o.VSdh(), o.BetaV(), o.IsRelevant()};
  }
  {
    const auto o = q.GetStahlversageMitHebelarm();
    r.StahlversagenMitHebelarm = {o.MRks0(), o.NSd(),  o.NRds(), o.MRks(),  o.alphaM(),  o.l(),
                                  o.VRks(),  o.VRds(), o.VSd(),  o.BetaV(), o.GammaMs(), o.IsRelevant()};
  }
  {
    const auto o = q.GetBetonkantenbruch();
    auto& t = r.Betonkantenbruch;
    t.k1 = o.k1();
    t.dnom = o.dnom();
    t.hef = o.hef();
    t.fckcube = o.fckcube();
    t.GammaMc = o.GammaMc();
    t.PsireV = o.PsireV();
// Pastes the edge name onto 14 getters and the target member: for links it reads o.c1_links() to
// o.BetaV_links() into t.links.
#define VELTA_KANTE(edge)                                                                             \
  t.edge = {o.c1_##edge(),   o.Alpha_##edge(), o.Beta_##edge(),  o.VRkc0_##edge(), o.AcV_##edge(),    \
            o.AcV0_##edge(), o.PsisV_##edge(), o.PsihV_##edge(), o.PsiaV_##edge(), o.PsiecV_##edge(), \
            o.VRkc_##edge(), o.VRdc_##edge(),  o.VSd_##edge(),   o.BetaV_##edge()};
    VELTA_KANTE(links)
    VELTA_KANTE(rechts)
    VELTA_KANTE(unten)
    VELTA_KANTE(oben)
#undef VELTA_KANTE
    t.IsRelevant_links = o.IsRelevant_links();
    t.IsRelevant_rechts = o.IsRelevant_rechts();
    t.IsRelevant_unten = o.IsRelevant_unten();
    t.IsRelevant_oben = o.IsRelevant_oben();
  }
  {
    const auto o = q.GetPryoutD();
    r.PryoutD = {o.NRkc0(), o.AcN(), o.AcN0(), o.PsisN(),    o.PsireN(), o.PsiecN(), o.NRkc(),
                 o.VRkcp(), o.k(),   o.VSdh(), o.GammaMcp(), o.VRdcp(),  o.BetaV(),  o.IsRelevant()};
  }
  {
    const auto o = q.GetPryoutG();
    // Laid out like PryoutD, except that the load is VSdg instead of VSdh.
    r.PryoutG = {o.NRkc0(), o.AcN(), o.AcN0(), o.PsisN(),    o.PsireN(), o.PsiecN(), o.NRkc(),
                 o.VRkcp(), o.k(),   o.VSdg(), o.GammaMcp(), o.VRdcp(),  o.BetaV(),  o.IsRelevant()};
  }
}

}  // namespace

void UebernehmeErgebnis(const TDuebelLesen& duebel, store::TUniversalList& list, TErgebnis& ergebnis,
                        const TErgebnisOld& eo) {
  TGeometrie geo(&list);
  geo.LoadGeometrieFromUniList(&list);
  // The depth the design used: for TR 029 the one the library ended with (it
  // may have raised it), otherwise the catalogue value.
  ergebnis.hef = duebel.Bemessungsverfahren() == bvTR029 ? static_cast<double>(geo.hef()) : duebel.hef();

  // Nothing below fills this part; clearing it keeps a reused record from showing values of an
  // earlier design.
  ergebnis.Kartusche = {};

  // The view gives percentages: 85 is stored as 0.85.
  ergebnis.betaN_Stahlversagen = eo.MaxAuslastung_Stahlversagen() / 100.0;
  ergebnis.betaN_Herausziehen = eo.MaxAuslastung_Herausziehen() / 100.0;
  ergebnis.betaN_Betonausbruch = eo.MaxAuslastung_Betonausbruch() / 100.0;
  ergebnis.betaN_Spalten = eo.MaxAuslastung_Spalten() / 100.0;
  ergebnis.betaN_Max = Max4(ergebnis.betaN_Stahlversagen, ergebnis.betaN_Herausziehen, ergebnis.betaN_Betonausbruch,
                            ergebnis.betaN_Spalten);

  ergebnis.betaV_Stahlversagen = eo.MaxAuslastung_StahlversagenQ() / 100.0;
  ergebnis.betaV_Stahlversagen_Hebelarm = eo.MaxAuslastung_StahlversagenQH() / 100.0;
  // Two shear values share this field and the larger counts: 60 and 75 give 0.75. A NaN in either
  // one carries through to betaV_Max.
  ergebnis.betaV_Betonausbruch =
      Groesser(eo.MaxAuslastung_BetonausbruchQ(), eo.MaxAuslastung_BetonausbruchQDuebel()) / 100.0;
  ergebnis.betaV_Betonkantenbruch = eo.MaxAuslastung_BetonkantenbruchQ() / 100.0;
  ergebnis.betaV_Max = Max4(ergebnis.betaV_Stahlversagen, ergebnis.betaV_Stahlversagen_Hebelarm,
                            ergebnis.betaV_Betonausbruch, ergebnis.betaV_Betonkantenbruch);

  // Enters neither betaN_Max nor betaV_Max, so code that looks only at the maxima misses it.
  ergebnis.Interaktion = eo.Interaktion() / 100.0;

  Kopiere(eo.Zuglast(), ergebnis.Zuglast);
  Kopiere(eo.Querlast(), ergebnis.Querlast);
  ergebnis.Querlast.PryoutAusgang = {eo.NrkcPryoutKegel(), eo.NrkpPryout(), eo.ApnPryout(),
                                     eo.NachweisPryoutEinzelduebel()};
  // Has to follow Kopiere, which assigns StahlversagenMitHebelarm as a whole and would reset this
  // member and the next one.
  ergebnis.Querlast.StahlversagenMitHebelarm.Hebelarm = eo.Hebelarm();
  ergebnis.Querlast.StahlversagenMitHebelarm.MRks0Bemessung = eo.Mrks0_Bemessung();
  // These values are taken as they stand, without the division by 100.
  const auto ia = eo.Interaktion_();
  ergebnis.Interaktion_ = {ia.MaxBetaN(), ia.MaxBetaV(), ia.Alpha(),
                           ia.Beta(),     ia.Beta2(),    ia.StahlversagenMassgebend()};
}

// An exception from the run leaves before the record or the thickness is written, but the list may
// already hold the plate library's results if only the design library failed.
void BerechneUndUebernehme(const TDuebelLesen& duebel, store::TUniversalList& list, TErgebnis& ergebnis,
                           TErgebnisOld& eo, const TEingabeLesen& eingabe, double* berechnete_dicke) {
  BerechnungsBibliothekenAusfuehren(list, eo.VerfahrenInx());
  eo.LoadErgebnisFromUniList(&list);
  // When no thickness is asked for, the target is not written and keeps the value the caller gave
  // it.
  if (berechnete_dicke != nullptr && eingabe.BerechneAnkerplattenDicke()) {
    TGeometrie geo(&list);
    geo.LoadGeometrieFromUniList(&list);
    *berechnete_dicke = geo.h();
  }
  UebernehmeErgebnis(duebel, list, ergebnis, eo);
}

}  // namespace velta::design
