/*
 * Runs one design from input bytes to output bytes. CalcetagcBemessen lets BemessenAufListe supply
 * the list, and a calculator built on that list does the work. Its Berechnung first gathers
 * product, material, loads and anchor group into one EtagInput, then lets EtagDesign fill a
 * DesignResults, and writes that back last. The design is handed only these two structs, not the
 * list.
 */
#include "calc/etag/etag_calc.h"

#include "calc/frame/calc_error.h"

namespace velta::calc {

// Copies the inputs into a plain struct. What is stored is the return value of CheckFinite, and
// the text beside each value is the accessor's name, not the field's: p.nrkpMaxN goes with
// "Nrkp_maxN". Keep the two in step when adding a value.
EtagInput TCCEuropa_Neu::ReadInput() const {
  EtagInput in;
  const TDuebelList& d = Duebellist();
  EtagProduct& p = in.p;
  p.nrks = CheckFinite(d.Nrks(), "Nrks");
  p.nrksfi30 = CheckFinite(d.Nrksfi30(), "Nrksfi30");
  p.nrksfi60 = CheckFinite(d.Nrksfi60(), "Nrksfi60");
  p.nrksfi90 = CheckFinite(d.Nrksfi90(), "Nrksfi90");
  p.nrksfi120 = CheckFinite(d.Nrksfi120(), "Nrksfi120");
  p.gammaMs = CheckFinite(d.GammaMs(), "GammaMs");
  p.gammaMp = CheckFinite(d.GammaMp(), "GammaMp");
  p.gammaMc = CheckFinite(d.GammaMc(), "GammaMc");
  p.nrkp = CheckFinite(d.Nrkp(), "Nrkp");
  p.nrkpMaxN = CheckFinite(d.Nrkp_maxN(), "Nrkp_maxN");
  p.nrkpMind = CheckFinite(d.Nrkp_mind(), "Nrkp_mind");
  p.nrkp72120 = CheckFinite(d.Nrkp_72_120(), "Nrkp_72_120");
  p.nrkp72120Mind = CheckFinite(d.Nrkp_72_120_mind(), "Nrkp_72_120_mind");
  p.nrkpfi30 = CheckFinite(d.Nrkpfi30(), "Nrkpfi30");
  p.nrkpfi60 = CheckFinite(d.Nrkpfi60(), "Nrkpfi60");
  p.nrkpfi90 = CheckFinite(d.Nrkpfi90(), "Nrkpfi90");
  p.nrkpfi120 = CheckFinite(d.Nrkpfi120(), "Nrkpfi120");
  p.mind = CheckFinite(d.mind(), "mind");
  p.mind2 = CheckFinite(d.mind2(), "mind2");
  p.hef = d.hef();
  p.scrn = CheckFinite(d.Scrn(), "Scrn");
  p.ccrn = CheckFinite(d.Ccrn(), "Ccrn");
  p.nrkc0fi30 = CheckFinite(d.Nrkc0fi30(), "Nrkc0fi30");
  p.nrkc0fi60 = CheckFinite(d.Nrkc0fi60(), "Nrkc0fi60");
  p.nrkc0fi90 = CheckFinite(d.Nrkc0fi90(), "Nrkc0fi90");
  p.nrkc0fi120 = CheckFinite(d.Nrkc0fi120(), "Nrkc0fi120");
  p.alternativBetonausbruch = d.AlternativBetonausbruch();
  p.scrsp = CheckFinite(d.Scrsp(), "Scrsp");
  p.ccrsp = CheckFinite(d.Ccrsp(), "Ccrsp");
  p.scrspMaxN = CheckFinite(d.scrsp_maxN(), "scrsp_maxN");
  p.ccrspMaxN = CheckFinite(d.ccrsp_maxN(), "ccrsp_maxN");
  p.scrspMind = CheckFinite(d.scrsp_mind(), "scrsp_mind");
  p.ccrspMind = CheckFinite(d.ccrsp_mind(), "ccrsp_mind");
  p.scrspMindMaxN = CheckFinite(d.scrsp_mind_maxN(), "scrsp_mind_maxN");
  p.ccrspMindMaxN = CheckFinite(d.ccrsp_mind_maxN(), "ccrsp_mind_maxN");
  p.nrksp0 = CheckFinite(d.Nrksp0(), "Nrksp0");
  p.nrksp0MaxN = CheckFinite(d.Nrksp0_maxN(), "Nrksp0_maxN");
  p.nrksp0Mind = CheckFinite(d.Nrksp0_mind(), "Nrksp0_mind");
  p.gammaMsp = CheckFinite(d.GammaMsp(), "GammaMsp");
  p.spaltenVI = d.SpaltenNachW_VI();
  p.spaltenFAZ = d.SpaltenNachW_FAZ();
  p.spaltenVIZ = d.SpaltenNachW_VIZ();
  p.vrks = CheckFinite(d.Vrks(), "Vrks");
  p.vrksfi30 = CheckFinite(d.Vrksfi30(), "Vrksfi30");
  p.vrksfi60 = CheckFinite(d.Vrksfi60(), "Vrksfi60");
  p.vrksfi90 = CheckFinite(d.Vrksfi90(), "Vrksfi90");
  p.vrksfi120 = CheckFinite(d.Vrksfi120(), "Vrksfi120");
  p.gammaMsq = CheckFinite(d.Gammamsq(), "Gammamsq");
  p.mrks0 = CheckFinite(d.Mrks0(), "Mrks0");
  p.mrks0fi30 = CheckFinite(d.Mrks0fi30(), "Mrks0fi30");
  p.mrks0fi60 = CheckFinite(d.Mrks0fi60(), "Mrks0fi60");
  p.mrks0fi90 = CheckFinite(d.Mrks0fi90(), "Mrks0fi90");
  p.mrks0fi120 = CheckFinite(d.Mrks0fi120(), "Mrks0fi120");
  p.gammaMsqm = CheckFinite(d.Gammamsqm(), "Gammamsqm");
  p.e1 = d.e1();
  p.klemmung = d.Klemmung();
  p.einspannstelle = CheckFinite(d.Einspannstelle(), "Einspannstelle");
  p.durchmesser = CheckFinite(d.Durchmesser(), "Durchmesser");
  p.alphaM = CheckFinite(d.alphaM(), "alphaM");
  p.k = CheckFinite(d.k(), "k");
  p.gammaMcpq = CheckFinite(d.Gammamcpq(), "Gammamcpq");
  p.dnom = CheckFinite(d.dnom(), "dnom");
  p.lf = d.lf();
  p.gammaMcq2 = CheckFinite(d.Gammamcq2(), "Gammamcq2");

  ReadMaterial(in.m);
  // Assigned after ReadMaterial, so the flag from Material() stands whatever that call left in the
  // field.
  in.m.feuer = Material().Feuer();

  const TBelastung& b = Belastung();
  // Both options are in place before ReadLoads receives in.l, so it can already see them; keep
  // this order.
  in.l.bemessungswerte = b.Bemessungswerte();
  in.l.optionMaxTragfaehigkeit = b.Option_MaxTragfaehigkeit();
  ReadLoads(in.l);
  in.g = Group();
  return in;
}

// The results stay in a local struct until the design has returned: if reading or designing
// throws, WriteResults is not reached. Input and results are declared before the design and so
// outlive it.
void TCCEuropa_Neu::Berechnung() {
  const EtagInput in = ReadInput();
  DesignResults results;
  EtagDesign design(in, results);
  design.Berechnung();
  WriteResults(results);
}

// Catches nothing itself; an exception that leaves it is turned into result 1 and a message by the
// exported Bemessen. The calculator lives only for the duration of the callback.
std::vector<uint8_t> CalcetagcBemessen(const uint8_t* in, size_t in_size) {
  return BemessenAufListe(in, in_size, [](TUniversalList& list) {
    TCCEuropa_Neu calc(&list);
    calc.Berechnung();
  });
}

}  // namespace velta::calc
