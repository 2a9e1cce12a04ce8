#include "calc/etag/etag_calc.h"

#include "calc/etag/calc_error.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"

namespace velta::calc {

EtagInput TCCEuropa_Neu::ReadInput() const {
  EtagInput in;
  const TDuebelList& d = Duebellist();
  EtagProduct& p = in.p;
  p.nrks = d.Nrks();
  p.nrksfi30 = d.Nrksfi30();
  p.nrksfi60 = d.Nrksfi60();
  p.nrksfi90 = d.Nrksfi90();
  p.nrksfi120 = d.Nrksfi120();
  p.gammaMs = d.GammaMs();
  p.gammaMp = d.GammaMp();
  p.gammaMc = d.GammaMc();
  p.nrkp = d.Nrkp();
  p.nrkpMaxN = d.Nrkp_maxN();
  p.nrkpMind = d.Nrkp_mind();
  p.nrkp72120 = d.Nrkp_72_120();
  p.nrkp72120Mind = d.Nrkp_72_120_mind();
  p.nrkpfi30 = d.Nrkpfi30();
  p.nrkpfi60 = d.Nrkpfi60();
  p.nrkpfi90 = d.Nrkpfi90();
  p.nrkpfi120 = d.Nrkpfi120();
  p.mind = d.mind();
  p.mind2 = d.mind2();
  p.hef = d.hef();
  p.scrn = d.Scrn();
  p.ccrn = d.Ccrn();
  p.nrkc0fi30 = d.Nrkc0fi30();
  p.nrkc0fi60 = d.Nrkc0fi60();
  p.nrkc0fi90 = d.Nrkc0fi90();
  p.nrkc0fi120 = d.Nrkc0fi120();
  p.alternativBetonausbruch = d.AlternativBetonausbruch();
  p.scrsp = d.Scrsp();
  p.ccrsp = d.Ccrsp();
  p.scrspMaxN = d.scrsp_maxN();
  p.ccrspMaxN = d.ccrsp_maxN();
  p.scrspMind = d.scrsp_mind();
  p.ccrspMind = d.ccrsp_mind();
  p.scrspMindMaxN = d.scrsp_mind_maxN();
  p.ccrspMindMaxN = d.ccrsp_mind_maxN();
  p.nrksp0 = d.Nrksp0();
  p.nrksp0MaxN = d.Nrksp0_maxN();
  p.nrksp0Mind = d.Nrksp0_mind();
  p.gammaMsp = d.GammaMsp();
  p.spaltenVI = d.SpaltenNachW_VI();
  p.spaltenFAZ = d.SpaltenNachW_FAZ();
  p.spaltenVIZ = d.SpaltenNachW_VIZ();
  p.vrks = d.Vrks();
  p.vrksfi30 = d.Vrksfi30();
  p.vrksfi60 = d.Vrksfi60();
  p.vrksfi90 = d.Vrksfi90();
  p.vrksfi120 = d.Vrksfi120();
  p.gammaMsq = d.Gammamsq();
  p.mrks0 = d.Mrks0();
  p.mrks0fi30 = d.Mrks0fi30();
  p.mrks0fi60 = d.Mrks0fi60();
  p.mrks0fi90 = d.Mrks0fi90();
  p.mrks0fi120 = d.Mrks0fi120();
  p.gammaMsqm = d.Gammamsqm();
  p.e1 = d.e1();
  p.klemmung = d.Klemmung();
  p.einspannstelle = d.Einspannstelle();
  p.durchmesser = d.Durchmesser();
  p.alphaM = d.alphaM();
  p.k = d.k();
  p.gammaMcpq = d.Gammamcpq();
  p.dnom = d.dnom();
  p.lf = d.lf();
  p.gammaMcq2 = d.Gammamcq2();

  const TMaterial& m = Material();
  in.m.fckCube = m.fck_cube();
  in.m.psiBeton = m.PsiBeton();
  in.m.feuer = m.Feuer();
  in.m.gerissen = m.Gerissen();
  in.m.geradeBewehrung = m.GeradeBewehrung();
  in.m.engmaschigeBewehrung = m.EngmaschigeBewehrung();
  in.m.dicht = m.Dicht();
  in.m.bewehrungRBO3 = m.BewehrungRBO3vorh();

  const TBelastung& b = Belastung();
  in.l.bemessungswerte = b.Bemessungswerte();
  in.l.optionMaxTragfaehigkeit = b.Option_MaxTragfaehigkeit();
  in.l.shortTimeTemperature = b.ShortTimeTemperature();
  in.l.longTimeTemperature = b.LongTimeTemperature();
  for (int i = 0; i < kMaxCombinations; ++i) {
    in.l.qy[i] = b.GetQy_Kombination(i);
    in.l.qz[i] = b.GetQz_Kombination(i);
    in.l.mx[i] = b.GetMx_Kombination(i);
  }
  in.g = Group();
  return in;
}

void TCCEuropa_Neu::Berechnung() {
  const EtagInput in = ReadInput();
  DesignResults results;
  EtagDesign design(in, results);
  design.Berechnung();
  WriteResults(results);
}

std::vector<uint8_t> CalcetagcBemessen(const uint8_t* in, size_t in_size) {
  // The library's own copy of the store raises on every error while it runs.
  store::UniExceptionModeGuard guard;
  store::TUniversalList list(nullptr);
  if (list.LoadFrom_OleVariant(std::span<const uint8_t>(in, in_size), u"") != 0) {
    throw ECalculationError("the parameter list cannot be read");
  }
  {
    TCCEuropa_Neu calc(&list);
    calc.Berechnung();
  }
  return list.SaveTo_OleVariant(false, u"", 0);
}

}  // namespace velta::calc
