/*
 * Checks the numbers stored in a parameter list against physical ranges and words the message for
 * the first one that fails. A constant table holds one row per check: item, id, number kind,
 * fallback, range and the libraries concerned. ListenWertAusserhalb walks the table twice for the
 * requested library, first testing each value on its own through Pruefe, then comparing values
 * that must not lie below another one. Both passes read through Gelesen, so a missing value counts
 * as its fallback in either. The same range object drives the test in ImBereich and the wording in
 * BereichText, which keeps the two in step.
 */
#include "design/params/physical_ranges.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "design/params/param_list_store.h"
#include "objectstore/property.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::design {

// The tests run in a fixed precedence: a value that is not finite fails, a non-empty list of
// single values then decides alone, and only without such a list do the zero exemption and the
// bounds count. With min 40, max 100, nullErlaubt set and minErlaubt not set, 0 passes, 40 fails,
// 40.5 passes and 100 passes.
bool ImBereich(const TBereich& b, double v) {
  if (!std::isfinite(v)) return false;
  // The comparison is exact, without a tolerance, so a number that differs from a listed one by
  // rounding is rejected. min, max and nullErlaubt are not looked at in this case.
  if (!b.werte.empty()) return std::find(b.werte.begin(), b.werte.end(), v) != b.werte.end();
  // Has to come before the lower bound, which would otherwise reject 0 whenever min is above it.
  if (b.nullErlaubt && v == 0) return true;
  // minErlaubt only decides whether min itself belongs to the range; the upper bound is inclusive
  // in either case.
  if (b.minErlaubt ? v < b.min : v <= b.min) return false;
  return v <= b.max;
}

std::string ZahlText(double v) {
  // Values that are not finite do reach this function, since ImBereich rejects them and Pruefe
  // then prints them. They are handled first because the digit count below makes sense for finite
  // numbers only.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The digits of the shortest form that reads back as v, at least ten, in
  // printf's "%g" layout ("100000", "1e+300"); to_chars follows no locale.
  char buf[64];
  // Without a precision argument to_chars gives the shortest digits that read back as the same
  // double. The buffer has ample room: a long result such as -1.7976931348623157e+308 takes 24
  // characters.
  const std::to_chars_result kurz = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // Counts the digits in front of the 'e' only, so sign, point and exponent do not add to the
  // precision. 0.1 is written as "1e-01" and counts 1; 1234567.891234 is written as
  // "1.234567891234e+06" and counts 13.
  const int ziffern =
      static_cast<int>(std::count_if(buf, std::find(buf, kurz.ptr, 'e'), [](char c) { return c >= '0' && c <= '9'; }));
  // In the general format the precision means significant digits, and trailing zeros are dropped.
  // The minimum of ten keeps round numbers out of exponent form: 100000 counts one digit, and with
  // a precision of 1 it would come out as "1e+05". The call overwrites the first text in buf,
  // which is no longer needed once its digits are counted.
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::max(ziffern, 10));
  // to_chars writes no terminating zero, so the end pointer has to delimit the text.
  return std::string(buf, r.ptr);
}

// Follows the branches of ImBereich in the same order, so a change to the meaning of a range has
// to be made in both. Symbol "x", unit "mm", min 40, max 600 with nullErlaubt and minErlaubt set
// give "x = 0 mm or 40 mm <= x <= 600 mm".
std::string BereichText(const TBereich& b, std::string_view symbol, std::string_view einheit) {
  // The unit carries its own leading blank, so a value without a unit leaves no stray blank in the
  // text.
  const std::string u = einheit.empty() ? std::string() : " " + std::string(einheit);
  const std::string s(symbol);
  if (!b.werte.empty()) {
    std::string t = s + " one of ";
    // Listed values share one unit at the end: 1, 2 and 3 with "mm" read "x one of 1, 2, 3 mm".
    for (size_t i = 0; i < b.werte.size(); ++i) t += (i == 0 ? "" : ", ") + ZahlText(b.werte[i]);
    return t + u;
  }
  std::string t = b.nullErlaubt ? s + " = 0" + u + " or " : std::string();
  return t + ZahlText(b.min) + u + (b.minErlaubt ? " <= " : " < ") + s + " <= " + ZahlText(b.max) + u;
}

namespace {

namespace G = GeometrieId;
namespace M = MaterialId;
namespace B = BelastungId;
namespace P = AnschlussprofilId;
namespace D = DuebelListId;

constexpr int32_t kG = TypID_Geometrie, kM = TypID_Material, kB = TypID_Belastung, kP = TypID_Anschlussprofil,
                  kD = TypID_DuebelList;

// A geometry, material, load or profile value.
constexpr TListenWert W(int32_t item, int32_t id, bool ganzzahl, const char* name, const char* symbol,
                        const char* einheit, const TBereich& b, uint8_t bib, double fallback = 0.0) {
  // The row keeps the address of the range, not a copy, so b has to be an object of static storage
  // duration; the constexpr table would not compile with a temporary. The last flag stays false
  // here: only the plate thickness row sets it, to be left out when the run designs the plate.
  return {item, id, ganzzahl, fallback, name, symbol, einheit, &b, bib, false, false};
}
// A product value of the anchor item.
constexpr TListenWert Pr(int32_t id, bool ganzzahl, const char* name, const char* symbol, const char* einheit,
                         const TBereich& b, uint8_t bib) {
  // The fallback is fixed at 0, so a product value that is missing from the anchor item passes
  // only if its range admits 0.
  return {kD, id, ganzzahl, 0.0, name, symbol, einheit, &b, bib, true, false};
}

// A value of every anchor of the anchor item.
constexpr TListenWert Anker(int32_t id, const char* name, const char* symbol, const TBereich& b, uint8_t bib) {
  // jeAnker sends the first pass through the children of the anchor item instead of looking up
  // w.item. The second pass does not look at jeAnker, so a row built here is not suited to a
  // nichtUnter partner.
  TListenWert w{TypID_Duebel, id, false, 0.0, name, symbol, "mm", &b, bib, false, false};
  w.jeAnker = true;
  return w;
}
// A row whose message says what a value outside it would mean, and which
// value of its item it never lies below.
constexpr TListenWert MitGrund(TListenWert w, const char* grund, int32_t nichtUnter = -1) {
  // Works on a copy of the row, which lets it wrap a call of W inside the table. nichtUnter is the
  // id of another value of the same item; the default -1 means there is none, and the second pass
  // skips such rows.
  w.grund = grund;
  w.nichtUnter = nichtUnter;
  return w;
}

constexpr const char* kKeinTemperaturbereich = "no temperature range of the design methods covers it";

// Readable names for the ganzzahl argument. The choice matters twice: it selects the getter in
// Gelesen and the stored kind that Pruefe insists on.
constexpr bool I = true, Dbl = false;

// The order of the rows is the order of the checks, and the first failure is the one reported. An
// id may occur more than once: Feuer has one row for bibEtag and another for bibTr029, each with
// its own range, so a row is identified only together with its libraries. The two temperatures
// fall back to 20 instead of 0, and as both do, a list without either passes the comparison
// between them.
constexpr std::array kListe = std::to_array<TListenWert>({
    // Geometry. The embedment depths first: they bound TR 029's search.
    W(kG, G::hef, I, "embedment depth hef", "hef", "mm", kBereichEinbindetiefeOderNull, bibAlle),
    W(kG, G::hefmax, I, "largest embedment depth hefmax", "hefmax", "mm", kBereichEinbindetiefeOderNull, bibAlle),
    W(kG, G::Dicke, I, "member thickness", "Dicke", "mm", kBereichBauteildicke, bibAlle),
    W(kG, G::b, I, "plate width", "b", "mm", kBereichLaenge, bibAlle),
    W(kG, G::d, I, "plate length", "d", "mm", kBereichLaenge, bibAlle),
    W(kG, G::c1, I, "edge distance c1", "c1", "mm", kBereichLaenge, bibAlle),
    W(kG, G::c2, I, "edge distance c2", "c2", "mm", kBereichLaenge, bibAlle),
    W(kG, G::c3, I, "edge distance c3", "c3", "mm", kBereichLaenge, bibAlle),
    W(kG, G::c4, I, "edge distance c4", "c4", "mm", kBereichLaenge, bibAlle),
    W(kG, G::b1, I, "spacing b1", "b1", "mm", kBereichLaengeOderNull, bibAlle),
    W(kG, G::b4, I, "spacing b4", "b4", "mm", kBereichLaengeOderNull, bibAlle),
    W(kG, G::b5, I, "spacing b5", "b5", "mm", kBereichLaengeOderNull, bibAlle),
    W(kG, G::d1, I, "spacing d1", "d1", "mm", kBereichLaengeOderNull, bibAlle),
    W(kG, G::d4, I, "spacing d4", "d4", "mm", kBereichLaengeOderNull, bibAlle),
    W(kG, G::d5, I, "spacing d5", "d5", "mm", kBereichLaengeOderNull, bibAlle),
    W(kG, G::ey, I, "load point ey", "ey", "mm", kBereichLage, bibPlatte),
    W(kG, G::ez, I, "load point ez", "ez", "mm", kBereichLage, bibPlatte),
    // The anchors: every library reads their positions.
    Anker(DuebelId::DPoint_x, "position x", "x", kBereichLage, bibAlle),
    Anker(DuebelId::DPoint_y, "position y", "y", kBereichLage, bibAlle),
    // Material.
    W(kM, M::fyk, I, "yield strength fyk", "fyk", "N/mm2", kBereichStreckgrenze, bibAlle),
    W(kM, M::Eb, I, "modulus of elasticity Eb", "Eb", "N/mm2", kBereichEModul, bibAlle),
    W(kM, M::Es, I, "modulus of elasticity Es", "Es", "N/mm2", kBereichEModul, bibAlle),
    W(kM, M::fck_cube, Dbl, "cube strength fck_cube", "fck_cube", "N/mm2", kBereichWuerfelfestigkeit, bibBemessung),
    W(kM, M::PsiBeton, Dbl, "concrete factor PsiBeton", "PsiBeton", "", kBereichPsiBeton, bibBemessung),
    W(kM, M::Feuer, I, "fire duration Feuer", "Feuer", "min", kBereichFeuer, bibEtag),
    W(kM, M::Feuer, I, "fire duration Feuer", "Feuer", "min", kBereichFeuerTr029, bibTr029),
    // The plate thickness (its own getter: 1.0 when missing), unless the run
    // designs the plate.
    {kG, GeometrieId::h, false, 1.0, "plate thickness", "h", "mm", &kBereichLaenge, bibAlle, false, true},
    // Loads.
    MitGrund(W(kB, B::ShortTimeTemperature, I, "short-term temperature", "ShortTimeTemperature", "degrees C",
               kBereichKurzzeitTemperatur, bibBemessung, 20),
             kKeinTemperaturbereich, B::LongTimeTemperature),
    MitGrund(W(kB, B::LongTimeTemperature, I, "long-term temperature", "LongTimeTemperature", "degrees C",
               kBereichLangzeitTemperatur, bibBemessung, 20),
             kKeinTemperaturbereich),
    W(kB, B::N, Dbl, "load N", "N", "N", kBereichKraft, bibAlle),
    W(kB, B::Qy, Dbl, "load Qy", "Qy", "N", kBereichKraft, bibAlle),
    W(kB, B::Qz, Dbl, "load Qz", "Qz", "N", kBereichKraft, bibAlle),
    W(kB, B::Mx, Dbl, "load Mx", "Mx", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::My, Dbl, "load My", "My", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::Mz, Dbl, "load Mz", "Mz", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::Ng, Dbl, "load Ng", "Ng", "N", kBereichKraft, bibAlle),
    W(kB, B::Qyg, Dbl, "load Qyg", "Qyg", "N", kBereichKraft, bibAlle),
    W(kB, B::Qzg, Dbl, "load Qzg", "Qzg", "N", kBereichKraft, bibAlle),
    W(kB, B::Mxg, Dbl, "load Mxg", "Mxg", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::Myg, Dbl, "load Myg", "Myg", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::Mzg, Dbl, "load Mzg", "Mzg", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::Nq, Dbl, "load Nq", "Nq", "N", kBereichKraft, bibAlle),
    W(kB, B::Qyq, Dbl, "load Qyq", "Qyq", "N", kBereichKraft, bibAlle),
    W(kB, B::Qzq, Dbl, "load Qzq", "Qzq", "N", kBereichKraft, bibAlle),
    W(kB, B::Mxq, Dbl, "load Mxq", "Mxq", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::Myq, Dbl, "load Myq", "Myq", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::Mzq, Dbl, "load Mzq", "Mzq", "Nmm", kBereichMoment, bibAlle),
    W(kB, B::gammag, Dbl, "partial factor gammag", "gammag", "", kBereichLastfaktor, bibAlle),
    W(kB, B::gammaq, Dbl, "partial factor gammaq", "gammaq", "", kBereichLastfaktor, bibAlle),
    // Profile.
    W(kP, P::hp, Dbl, "profile height hp", "hp", "mm", kBereichLaengeOderNull, bibPlatte),
    W(kP, P::bp, Dbl, "profile width bp", "bp", "mm", kBereichLaengeOderNull, bibPlatte),
    // The anchor: stand-off and restraint.
    Pr(D::Durchmesser, Dbl, "anchor diameter Durchmesser", "Durchmesser", "mm", kBereichDurchmesser, bibAlle),
    Pr(D::e1, I, "stand-off e1", "e1", "mm", kBereichAbstand, bibAlle),
    Pr(D::alphaM, Dbl, "value alphaM", "alphaM", "", kBereichAlphaM, bibAlle),
    Pr(D::Einspannstelle, Dbl, "value Einspannstelle", "Einspannstelle", "", kBereichEinspannstelle,
       bibPlatte | bibEtag),
    // Embedment depths of the product.
    Pr(D::hef, I, "embedment depth hef of the anchor", "hef", "mm", kBereichEinbindetiefe, bibBemessung),
    Pr(D::hefmax, I, "largest embedment depth hefmax of the anchor", "hefmax", "mm", kBereichEinbindetiefe, bibTr029),
    // Steel.
    Pr(D::Nrks, Dbl, "value Nrks", "Nrks", "kN", kBereichWiderstand, bibBemessung),
    Pr(D::GammaMs, Dbl, "value GammaMs", "GammaMs", "", kBereichTeilsicherheit, bibBemessung),
    Pr(D::Vrks, Dbl, "value Vrks (V_Rk,s)", "Vrks", "kN", kBereichWiderstand, bibBemessung),
    Pr(D::Gammamsq, Dbl, "value Gammamsq", "Gammamsq", "", kBereichTeilsicherheit, bibBemessung),
    Pr(D::Mrks0, Dbl, "value Mrks0", "Mrks0", "N m", kBereichBiegewiderstand, bibBemessung),
    Pr(D::Gammamsqm, Dbl, "value Gammamsqm", "Gammamsqm", "", kBereichTeilsicherheit, bibBemessung),
    // Concrete.
    Pr(D::GammaMp, Dbl, "value GammaMp", "GammaMp", "", kBereichTeilsicherheit, bibBemessung),
    Pr(D::GammaMc, Dbl, "value GammaMc", "GammaMc", "", kBereichTeilsicherheit, bibBemessung),
    Pr(D::GammaMsp, Dbl, "value GammaMsp", "GammaMsp", "", kBereichTeilsicherheit, bibBemessung),
    Pr(D::k, Dbl, "value k", "k", "", kBereichPryout, bibBemessung),
    Pr(D::Gammamcpq, Dbl, "value Gammamcpq", "Gammamcpq", "", kBereichTeilsicherheit, bibBemessung),
    Pr(D::Gammamcq2, Dbl, "value Gammamcq2", "Gammamcq2", "", kBereichTeilsicherheit, bibBemessung),
    // ETAG 001 Annex C.
    Pr(D::Scrn, Dbl, "value Scrn", "Scrn", "mm", kBereichKritischerAbstand, bibEtag),
    Pr(D::Ccrn, Dbl, "value Ccrn", "Ccrn", "mm", kBereichKritischerAbstand, bibEtag),
    Pr(D::mind, Dbl, "value mind", "mind", "mm", kBereichMindestdicke, bibEtag),
    Pr(D::mind2, Dbl, "value mind2", "mind2", "mm", kBereichLaengeOderNull, bibEtag),
    Pr(D::dnom, Dbl, "value dnom", "dnom", "mm", kBereichDurchmesser, bibEtag),
    Pr(D::lf, I, "value lf", "lf", "mm", kBereichEinbindetiefe, bibEtag),
    Pr(D::Nrkp, Dbl, "value Nrkp", "Nrkp", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkp_maxN, Dbl, "value Nrkp_maxN", "Nrkp_maxN", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkp_mind, Dbl, "value Nrkp_mind", "Nrkp_mind", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkp_72_120, Dbl, "value Nrkp_72_120", "Nrkp_72_120", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkp_72_120_mind, Dbl, "value Nrkp_72_120_mind", "Nrkp_72_120_mind", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrksp0, Dbl, "value Nrksp0", "Nrksp0", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrksp0_maxN, Dbl, "value Nrksp0_maxN", "Nrksp0_maxN", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrksp0_mind, Dbl, "value Nrksp0_mind", "Nrksp0_mind", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Scrsp, Dbl, "value Scrsp", "Scrsp", "mm", kBereichAbstandOderNull, bibEtag),
    Pr(D::Ccrsp, Dbl, "value Ccrsp", "Ccrsp", "mm", kBereichAbstandOderNull, bibEtag),
    Pr(D::scrsp_maxN, Dbl, "value scrsp_maxN", "scrsp_maxN", "mm", kBereichAbstandOderNull, bibEtag),
    Pr(D::ccrsp_maxN, Dbl, "value ccrsp_maxN", "ccrsp_maxN", "mm", kBereichAbstandOderNull, bibEtag),
    Pr(D::scrsp_mind, Dbl, "value scrsp_mind", "scrsp_mind", "mm", kBereichAbstandOderNull, bibEtag),
    Pr(D::ccrsp_mind, Dbl, "value ccrsp_mind", "ccrsp_mind", "mm", kBereichAbstandOderNull, bibEtag),
    Pr(D::scrsp_mind_maxN, Dbl, "value scrsp_mind_maxN", "scrsp_mind_maxN", "mm", kBereichAbstandOderNull, bibEtag),
    Pr(D::ccrsp_mind_maxN, Dbl, "value ccrsp_mind_maxN", "ccrsp_mind_maxN", "mm", kBereichAbstandOderNull, bibEtag),
    // ETAG 001 Annex C under fire.
    Pr(D::Nrksfi30, Dbl, "value Nrksfi30", "Nrksfi30", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkpfi30, Dbl, "value Nrkpfi30", "Nrkpfi30", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkc0fi30, Dbl, "value Nrkc0fi30", "Nrkc0fi30", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Vrksfi30, Dbl, "value Vrksfi30", "Vrksfi30", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Mrks0fi30, Dbl, "value Mrks0fi30", "Mrks0fi30", "N m", kBereichBiegewiderstand, bibEtag),
    Pr(D::Nrksfi60, Dbl, "value Nrksfi60", "Nrksfi60", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkpfi60, Dbl, "value Nrkpfi60", "Nrkpfi60", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkc0fi60, Dbl, "value Nrkc0fi60", "Nrkc0fi60", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Vrksfi60, Dbl, "value Vrksfi60", "Vrksfi60", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Mrks0fi60, Dbl, "value Mrks0fi60", "Mrks0fi60", "N m", kBereichBiegewiderstand, bibEtag),
    Pr(D::Nrksfi90, Dbl, "value Nrksfi90", "Nrksfi90", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkpfi90, Dbl, "value Nrkpfi90", "Nrkpfi90", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkc0fi90, Dbl, "value Nrkc0fi90", "Nrkc0fi90", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Vrksfi90, Dbl, "value Vrksfi90", "Vrksfi90", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Mrks0fi90, Dbl, "value Mrks0fi90", "Mrks0fi90", "N m", kBereichBiegewiderstand, bibEtag),
    Pr(D::Nrksfi120, Dbl, "value Nrksfi120", "Nrksfi120", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkpfi120, Dbl, "value Nrkpfi120", "Nrkpfi120", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Nrkc0fi120, Dbl, "value Nrkc0fi120", "Nrkc0fi120", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Vrksfi120, Dbl, "value Vrksfi120", "Vrksfi120", "kN", kBereichWiderstand, bibEtag),
    Pr(D::Mrks0fi120, Dbl, "value Mrks0fi120", "Mrks0fi120", "N m", kBereichBiegewiderstand, bibEtag),
    // TR 029.
    Pr(D::Bohrernenndurchmesser, Dbl, "value Bohrernenndurchmesser", "Bohrernenndurchmesser", "mm", kBereichDurchmesser,
       bibTr029),
    Pr(D::GammaMp_Wasser, Dbl, "value GammaMp_Wasser", "GammaMp_Wasser", "", kBereichTeilsicherheit, bibTr029),
    Pr(D::GammaMc_Wasser, Dbl, "value GammaMc_Wasser", "GammaMc_Wasser", "", kBereichTeilsicherheit, bibTr029),
    Pr(D::GammaMsp_Wasser, Dbl, "value GammaMsp_Wasser", "GammaMsp_Wasser", "", kBereichTeilsicherheit, bibTr029),
#define VELTA_TAU(name) Pr(D::name, Dbl, "value " #name, #name, "N/mm2", kBereichVerbundfestigkeit, bibTr029)
    VELTA_TAU(TauRk_40_24_Trocken_cr),
    VELTA_TAU(TauRk_40_24_Wasser_cr),
    VELTA_TAU(TauRk_40_24_Trocken_ucr),
    VELTA_TAU(TauRk_40_24_Wasser_ucr),
    VELTA_TAU(TauRk_60_43_Trocken_cr),
    VELTA_TAU(TauRk_60_43_Wasser_cr),
    VELTA_TAU(TauRk_60_43_Trocken_ucr),
    VELTA_TAU(TauRk_60_43_Wasser_ucr),
    VELTA_TAU(TauRk_72_43_Trocken_cr),
    VELTA_TAU(TauRk_72_43_Wasser_cr),
    VELTA_TAU(TauRk_72_43_Trocken_ucr),
    VELTA_TAU(TauRk_72_43_Wasser_ucr),
    VELTA_TAU(TauRk_80_50_Trocken_cr),
    VELTA_TAU(TauRk_80_50_Wasser_cr),
    VELTA_TAU(TauRk_80_50_Trocken_ucr),
    VELTA_TAU(TauRk_80_50_Wasser_ucr),
    VELTA_TAU(TauRk_120_72_Trocken_cr),
    VELTA_TAU(TauRk_120_72_Wasser_cr),
    VELTA_TAU(TauRk_120_72_Trocken_ucr),
    VELTA_TAU(TauRk_120_72_Wasser_ucr),
#undef VELTA_TAU
});

// Returns both kinds as double so that one range test serves all rows; each int32_t converts to
// double exactly. A missing value gives the fallback of the row.
double Gelesen(const store::TUniversalObject* o, const TListenWert& w) {
  // The cast cuts off decimals, so a whole-number row needs a whole-number fallback.
  if (w.ganzzahl) return static_cast<double>(detail::ReadInteger(o, w.id, static_cast<int32_t>(w.fallback)));
  return detail::ReadDouble(o, w.id, w.fallback);
}

// Joins number and unit for the messages. einheit is dereferenced to see whether it is empty, so a
// row without a unit needs "" and not a null pointer.
std::string Mit(double v, const TListenWert& w) {
  return ZahlText(v) + (*w.einheit ? std::string(" ") + w.einheit : "");
}

// The value of row w in item o ("of anchor 2" in `wo` for a value of an
// anchor), or the error when it lies outside its range or is stored as
// another kind: a value of another kind would read as the fallback, a
// number that is not the one stored.
TListenFehler Pruefe(const store::TUniversalObject* o, const TListenWert& w, const std::string& wo) {
  const store::TPropertyObject_Short* p = store::FindShortProp(o, w.id);
  // No property at this id is not an error here; the fallback is then checked further down. A
  // stored property has to match the kind exactly, with no conversion: even a whole number such as
  // 5 is reported when it is stored as pkLongInt in a row that expects a double.
  if (p != nullptr && p->PropertyKind() != (w.ganzzahl ? store::pkLongInt : store::pkDouble)) {
    // NaN stands in for the value, because there is no number of the expected kind to hand back.
    // The pointer to w stays valid after the return, as the callers in this code pass rows of the
    // constant table.
    return {&w, std::numeric_limits<double>::quiet_NaN(),
            std::string("the ") + w.name + wo + " is not stored as a " +
                (w.ganzzahl ? "whole number" : "floating-point number") + " (kind " +
                std::to_string(static_cast<int>(p->PropertyKind())) + ")"};
  }
  // Past the kind test, a fallback can only mean that the value is missing. It is checked like a
  // stored number: a missing plate thickness is tested as 1.0.
  const double v = Gelesen(o, w);
  // The empty result counts as false in the conditions of ListenWertAusserhalb, which then moves
  // on to the next value.
  if (ImBereich(*w.bereich, v)) return {};
  // wo brings its own leading blank and is empty for values that are not per anchor. A failing x
  // of 12000 at anchor 2 would begin "the position x of anchor 2 = 12000 mm lies outside its
  // physical range".
  std::string text = std::string("the ") + w.name + wo + " = " + Mit(v, w) + " lies outside its physical range " +
                     BereichText(*w.bereich, w.symbol, w.einheit);
  if (w.grund != nullptr) text += std::string(": ") + w.grund;
  return {&w, v, std::move(text)};
}

// The row of the value that row w never lies below.
const TListenWert* Untergrenze(const TListenWert& w) {
  for (const TListenWert& u : kListe) {
    // An id has meaning only within its item, so both must match. The shared library bit picks the
    // fitting row when a value has several with different ranges.
    if (u.item == w.item && u.id == w.nichtUnter && (u.bibliotheken & w.bibliotheken) != 0) return &u;
  }
  // Reached when w names no partner or the partner has no row for a common library; the caller
  // then skips the comparison.
  return nullptr;
}

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run of the
// program.
std::span<const TListenWert> ListenWerte() { return kListe; }

// Returns the first error in table order, or an empty result when nothing was found. Range errors
// come before ordering errors, because the second pass starts only after the first has gone
// through the entire table.
TListenFehler ListenWertAusserhalb(const TUniversalList& list, TBibliothek bibliothek) {
  const auto objekt = [&list](int32_t typ) { return list.SearchObjectByID(typ, 0, false); };
  const store::TUniversalObject* material = objekt(kM);
  // Without a material item this is false, so the plate thickness is checked.
  const bool plattenbemessung = material != nullptr && detail::ReadBoolean(material, MaterialId::MitBemessungAP);
  // Used by both passes, so a row that does not concern the library, or is dropped because the run
  // designs the plate, takes part in neither.
  const auto geprueft = [&](const TListenWert& w) {
    return (w.bibliotheken & bibliothek) != 0 && !(w.ohnePlattenbemessung && plattenbemessung);
  };
  for (const TListenWert& w : kListe) {
    if (!geprueft(w)) continue;
    if (w.jeAnker) {
      // Every child the libraries may bind as an anchor: of n children,
      // anchor k is the one with the ID k (1..n) and ID2 0 (one that is
      // missing reads as 0, inside every range). One pass over the children,
      // whatever their number.
      const store::TUniversalObject* anker = objekt(kD);
      // The anchor item may be absent or have no child list; n is then 0 and the row passes
      // without a check.
      const TUniversalList* kinder = anker != nullptr ? anker->ChildList() : nullptr;
      const int32_t n = kinder != nullptr ? kinder->Count() : 0;
      for (int32_t i = 0; i < n; ++i) {
        const store::TUniversalObject* kind = kinder->GetItem(i);
        // Of 4 children, those with the IDs 1 to 4 are checked and one with the ID 5 is passed
        // over. The children come in stored order, not by ID, so the first failing one in the list
        // is reported even if an anchor with a lower ID fails too.
        if (kind == nullptr || kind->ID2() != 0 || kind->ID() < 1 || kind->ID() > n) continue;
        if (TListenFehler f = Pruefe(kind, w, " of anchor " + std::to_string(kind->ID()))) return f;
      }
      // The children were the whole check for this row; the lookup below is for values stored
      // directly in an item.
      continue;
    }
    const store::TUniversalObject* o = objekt(w.item);
    // A missing item skips its rows without an error, whereas a value missing inside an existing
    // item is checked with its fallback.
    if (o == nullptr) continue;
    if (TListenFehler f = Pruefe(o, w, "")) return f;
  }
  // Every value lies inside its range: now the values that never lie below
  // another one of their item.
  for (const TListenWert& w : kListe) {
    // Rows without a partner have nichtUnter at -1 and drop out here. In this table only
    // ShortTimeTemperature names one, namely LongTimeTemperature.
    if (!geprueft(w) || w.nichtUnter < 0) continue;
    const TListenWert* u = Untergrenze(w);
    const store::TUniversalObject* o = objekt(w.item);
    if (u == nullptr || o == nullptr) continue;
    // Either value may be a fallback: a stored short-term temperature of 40 without a long-term
    // one is compared with 20 and passes.
    const double v = Gelesen(o, w), unten = Gelesen(o, *u);
    // Equal values are allowed.
    if (v < unten) {
      // A short-term temperature of 30 and a long-term one of 50, each inside its own range, give
      // "the short-term temperature = 30 degrees C lies below the long-term temperature = 50
      // degrees C" followed by the rule. The error refers to the row of the lower value, not to
      // its partner.
      return {&w, v,
              std::string("the ") + w.name + " = " + Mit(v, w) + " lies below the " + u->name + " = " + Mit(unten, *u) +
                  ": the " + w.name + " is never below the " + u->name};
    }
  }
  return {};
}

}  // namespace velta::design
