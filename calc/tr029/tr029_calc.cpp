/*
 * Carries a TR 029 design between the parameter list and the design class. Every value is first
 * read into one input struct, where numbers pass a finiteness check together with their names; the
 * design then works on that struct and fills a separate result container. Nothing goes back into
 * the list until the design has returned, so an exception leaves the writing steps unreached. A
 * byte-image entry point wraps the same run for callers that hold a serialised list.
 */
#include "calc/tr029/tr029_calc.h"

#include "calc/frame/calc_error.h"

namespace velta::calc {

// The load's return value is kept because the settings object exists either way; ReadInput
// consults the flag before it asks for a setting.
TTR029::TTR029(TUniversalList* parameterlist) : TCustomCalc(parameterlist, design::bibTr029) {
  FProgrammeinstellungen = std::make_unique<TProgrammeinstellungen>(parameterlist);
  settingsBound_ = FProgrammeinstellungen->LoadProgrammeinstellungenFromUniList(parameterlist);
}

TTR029::~TTR029() = default;

Tr029Input TTR029::ReadInput() const {
  Tr029Input in;
  const TDuebelList& d = Duebellist();
  Tr029Product& p = in.p;
  p.nrks = CheckFinite(d.Nrks(), "Nrks");
  p.gammaMs = CheckFinite(d.GammaMs(), "GammaMs");
  p.gammaMp = CheckFinite(d.GammaMp(), "GammaMp");
  p.gammaMpWasser = CheckFinite(d.GammaMp_Wasser(), "GammaMp_Wasser");
  p.gammaMc = CheckFinite(d.GammaMc(), "GammaMc");
  p.gammaMcWasser = CheckFinite(d.GammaMc_Wasser(), "GammaMc_Wasser");
  p.gammaMsp = CheckFinite(d.GammaMsp(), "GammaMsp");
  p.gammaMspWasser = CheckFinite(d.GammaMsp_Wasser(), "GammaMsp_Wasser");
  p.durchmesser = CheckFinite(d.Durchmesser(), "Durchmesser");
  p.bohrernenndurchmesser = CheckFinite(d.Bohrernenndurchmesser(), "Bohrernenndurchmesser");
  // Position carries the meaning here: rows run from the lowest temperature range to the highest,
  // columns are cracked dry, cracked flooded, uncracked dry, uncracked flooded. The lookup takes
  // the first row that covers both temperatures and has a value, so swapped rows or columns would
  // give a wrong bond strength without any error.
  p.tauRk[0] = {CheckFinite(d.TauRk_40_24_Trocken_cr(), "TauRk_40_24_Trocken_cr"),
                CheckFinite(d.TauRk_40_24_Wasser_cr(), "TauRk_40_24_Wasser_cr"),
                CheckFinite(d.TauRk_40_24_Trocken_ucr(), "TauRk_40_24_Trocken_ucr"),
                CheckFinite(d.TauRk_40_24_Wasser_ucr(), "TauRk_40_24_Wasser_ucr")};
  p.tauRk[1] = {CheckFinite(d.TauRk_60_43_Trocken_cr(), "TauRk_60_43_Trocken_cr"),
                CheckFinite(d.TauRk_60_43_Wasser_cr(), "TauRk_60_43_Wasser_cr"),
                CheckFinite(d.TauRk_60_43_Trocken_ucr(), "TauRk_60_43_Trocken_ucr"),
                CheckFinite(d.TauRk_60_43_Wasser_ucr(), "TauRk_60_43_Wasser_ucr")};
  p.tauRk[2] = {CheckFinite(d.TauRk_72_43_Trocken_cr(), "TauRk_72_43_Trocken_cr"),
                CheckFinite(d.TauRk_72_43_Wasser_cr(), "TauRk_72_43_Wasser_cr"),
                CheckFinite(d.TauRk_72_43_Trocken_ucr(), "TauRk_72_43_Trocken_ucr"),
                CheckFinite(d.TauRk_72_43_Wasser_ucr(), "TauRk_72_43_Wasser_ucr")};
  p.tauRk[3] = {CheckFinite(d.TauRk_80_50_Trocken_cr(), "TauRk_80_50_Trocken_cr"),
                CheckFinite(d.TauRk_80_50_Wasser_cr(), "TauRk_80_50_Wasser_cr"),
                CheckFinite(d.TauRk_80_50_Trocken_ucr(), "TauRk_80_50_Trocken_ucr"),
                CheckFinite(d.TauRk_80_50_Wasser_ucr(), "TauRk_80_50_Wasser_ucr")};
  p.tauRk[4] = {CheckFinite(d.TauRk_120_72_Trocken_cr(), "TauRk_120_72_Trocken_cr"),
                CheckFinite(d.TauRk_120_72_Wasser_cr(), "TauRk_120_72_Wasser_cr"),
                CheckFinite(d.TauRk_120_72_Trocken_ucr(), "TauRk_120_72_Trocken_ucr"),
                CheckFinite(d.TauRk_120_72_Wasser_ucr(), "TauRk_120_72_Wasser_ucr")};
  // These are formula texts, not numbers, so they skip the finiteness check; they are evaluated in
  // the splitting check for each depth.
  p.splitting = {d.Ccrsp_TR029_h1(), d.Ccrsp_TR029_h2(), d.Scrsp_TR029_h()};
  p.vrks = CheckFinite(d.Vrks(), "Vrks");
  p.gammaMsq = CheckFinite(d.Gammamsq(), "Gammamsq");
  p.mrks0 = CheckFinite(d.Mrks0(), "Mrks0");
  p.gammaMsqm = CheckFinite(d.Gammamsqm(), "Gammamsqm");
  p.alphaM = CheckFinite(d.alphaM(), "alphaM");
  p.e1 = d.e1();
  p.klemmung = d.Klemmung();
  p.k = CheckFinite(d.k(), "k");
  p.gammaMcpq = CheckFinite(d.Gammamcpq(), "Gammamcpq");
  p.gammaMcq2 = CheckFinite(d.Gammamcq2(), "Gammamcq2");
  p.hef = d.hef();
  p.hefmax = d.hefmax();

  ReadMaterial(in.m);
  in.m.flooded = Material().FloodedBoreHole();
  ReadLoads(in.l);
  in.g = Group();
  // The short circuit keeps AnnexC() from being asked when no settings were loaded.
  in.annexC = !settingsBound_ || FProgrammeinstellungen->AnnexC();
  // Not the same pair as p.hef and p.hefmax: equal values here mean a fixed depth, while the
  // anchor's pair bounds the search.
  in.hef = Geometrie().hef();
  in.hefmax = Geometrie().hefmax();
  in.nsdh = MaxZugkraft();
  in.vsdh = MaxQuerkraft();
  in.psireV = PsireV();
  return in;
}

Tr029Outcome TTR029::Berechnung() {
  const Tr029Input in = ReadInput();
  DesignResults results;
  Tr029Design design(in, results);
  const Tr029Outcome o = design.Berechnung();
  WriteResults(results);
  // With a fixed depth the list already holds the depth as both values, so there is nothing to
  // write back.
  if (!o.fixed) {
    Geometrie().Sethef(o.hef);
    Geometrie().Sethefmax(o.hefmax);
  }
  return o;
}

// The outcome is dropped here; a depth that was searched for reaches the caller through the list
// image.
std::vector<uint8_t> Calctr029Bemessen(const uint8_t* in, size_t in_size) {
  return BemessenAufListe(in, in_size, [](TUniversalList& list) {
    TTR029 calc(&list);
    calc.Berechnung();
  });
}

}  // namespace velta::calc
