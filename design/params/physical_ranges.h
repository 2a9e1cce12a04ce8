// The physical ranges of every value a calculation library reads, in one
// place: the input record's range table (design/model/input_ranges.h), the
// catalogue loader's checks of the anchor, article and rod records
// (design/model/catalogue_ranges.h) and the entry of every calculation
// library (ListenWertAusserhalb below) take their bounds from the ranges
// here, so that the record accepts exactly what the libraries design and a
// catalogue value that reaches a library lies inside the range the library
// checks. A library may be called by any program: a plate 0 mm thick, a
// yield strength of -355 N/mm² or a concrete factor of 1e300 must never come
// out as "verified".
//
// Units as in the parameter list and the input record: mm, N, Nmm, N/mm²,
// minutes; the catalogue's resistances in kN and bending resistances in N·m.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "design/params/param_list.h"

namespace velta::design {

// ---- the bounds ---------------------------------------------------------------------------------

// The parameter list carries lengths as whole millimetres: no length of a
// fastening is shorter than 1 mm (a shorter one would be designed, and
// printed, as 0), none longer than 100 m.
inline constexpr double kMinLaenge = 1.0;
inline constexpr double kMaxLaenge = 100000.0;
// Both methods: the embedment depth search of TR 029 raises h_ef by 1 mm per
// step, so 10 m (10,000 steps) bounds every embedment depth.
inline constexpr double kMaxEinbindetiefe = 10000.0;
// No fastening carries more than 100 MN or 100 MNm (in N and Nmm).
inline constexpr double kMaxKraft = 1.0e8;
inline constexpr double kMaxMoment = 1.0e11;
// Yield strength of steel, N/mm²: no structural or fastener steel exceeds it.
inline constexpr double kMaxStreckgrenze = 2000.0;
// Modulus of elasticity of concrete or steel, N/mm².
inline constexpr double kMaxEModul = 1.0e6;
// No anchor, anchor rod or drill hole is wider than 100 mm.
inline constexpr double kMaxDurchmesser = 100.0;
// Characteristic resistance of one anchor, kN: above the steel resistance of
// the widest anchor (100 mm) of the strongest steel (2000 N/mm²): 15,708 kN.
inline constexpr double kMaxWiderstand = 20000.0;
// Characteristic bending resistance of one anchor, N·m: above
// 1.2·W_el·f_uk of that anchor (1.2·98,175 mm³·2000 N/mm² = 235,619 N·m).
inline constexpr double kMaxBiegewiderstand = 250000.0;
// Bond strength, N/mm²: below the cube strength of the strongest concrete
// both methods cover (C50/60).
inline constexpr double kMaxVerbundfestigkeit = 60.0;
// Increasing factor of the concrete class: (f_ck,cube / 25)^0.5 at C50/60.
inline constexpr double kMaxPsiC = 1.55;

// One physical range. A value is inside when it is a finite number and
//  - is one of `werte` when that list is not empty, else
//  - is 0 while `nullErlaubt` (where 0 means "none": no value, no check),
//    or lies between min (allowed when minErlaubt) and max (always allowed).
struct TBereich {
  double min = 0.0;
  bool minErlaubt = true;
  double max = 0.0;
  bool nullErlaubt = false;
  std::span<const double> werte{};
  const char* quelle = "";
};

bool ImBereich(const TBereich& b, double v);

// The range with the symbol in the libraries' messages (numbers with "."):
// "0 mm < h <= 100000 mm", "e1 = 0 mm or 1 mm <= e1 <= 100000 mm",
// "Feuer one of 0, 30, 60, 90, 120 min".
std::string BereichText(const TBereich& b, std::string_view symbol, std::string_view einheit);
// A number as the libraries' messages write it: "%.10g", with more digits
// where the value needs them to read back as itself ("100000.00000000001",
// "1e+300", "nan", "inf"), so that a value just outside a bound never reads
// as the bound.
std::string ZahlText(double v);

// The fire durations for which the methods' tables hold values. They stay a
// list: the characteristic fire resistances exist for R 30, 60, 90 and 120
// only, and the concrete cone takes its fire values at exactly these
// durations; another duration would keep the ordinary cone resistance with
// the fire's partial factor 1.0.
inline constexpr double kFeuerdauern[] = {0, 30, 60, 90, 120};
inline constexpr double kKeinFeuer[] = {0};
// The member temperatures the methods' temperature ranges cover, °C: from
// -40 °C up to the highest range, 120 °C short-term / 72 °C long-term.
inline constexpr double kMinTemperatur = -40.0;
inline constexpr double kMaxKurzzeitTemperatur = 120.0;
inline constexpr double kMaxLangzeitTemperatur = 72.0;

// ---- the ranges -----------------------------------------------------------------------------------

// Lengths of the fastening: member, plate, edge distances, spacings.
inline constexpr TBereich kBereichLaenge{
    kMinLaenge,
    true,
    kMaxLaenge,
    false,
    {},
    "physics: at least the whole millimetre the parameter list carries (a shorter length is designed and printed "
    "as 0), none above 100 m"};
// Member thickness h, the same in both methods.
inline constexpr TBereich kBereichBauteildicke{
    kMinLaenge, true, kMaxLaenge,
    false,      {},   "both methods: at least the whole millimetre of the parameter list, at most 100 m (physics)"};
// Lengths whose 0 means "none" (profile sizes, spacings of unused columns).
inline constexpr TBereich kBereichLaengeOderNull{0, true, kMaxLaenge, false, {}, "0: none; physics: none above 100 m"};
// The stand-off e1: 0 (none) or a length the list carries (0.4 mm would be
// designed as no stand-off).
inline constexpr TBereich kBereichAbstand{
    kMinLaenge,
    true,
    kMaxLaenge,
    true,
    {},
    "0: no stand-off; else at least the whole millimetre of the parameter list (a shorter one is designed as no "
    "stand-off), none above 100 m"};
// Positions on the plate.
inline constexpr TBereich kBereichLage{-kMaxLaenge, true, kMaxLaenge,
                                       false,       {},   "physics: a position within 100 m of the plate centre"};
// Embedment depths, the same in both methods.
inline constexpr TBereich kBereichEinbindetiefe{
    kMinLaenge,
    true,
    kMaxEinbindetiefe,
    false,
    {},
    "both methods: at least 1 mm; TR 029's search raises h_ef by 1 mm per step, so no depth exceeds 10 m"};
// Embedment depths that a library does not read (0: not given).
inline constexpr TBereich kBereichEinbindetiefeOderNull{0,     true, kMaxEinbindetiefe,
                                                        false, {},   "0: not given; both methods: none above 10 m"};
inline constexpr TBereich kBereichKraft{-kMaxKraft, true, kMaxKraft,
                                        false,      {},   "physics: no fastening carries more than 100 MN"};
inline constexpr TBereich kBereichMoment{-kMaxMoment, true, kMaxMoment,
                                         false,       {},   "physics: no fastening carries more than 100 MNm"};
inline constexpr TBereich kBereichLastfaktor{
    0, true, 10, false, {}, "EN 1990: a partial factor is not negative (0 for a favourable action); none above 10"};
// The fire durations of the methods.
inline constexpr TBereich kBereichFeuer{
    0,
    true,
    0,
    false,
    kFeuerdauern,
    "ETAG 001 Annex C with EOTA TR 020: characteristic values for R 30, R 60, R 90 and R 120 (0: no fire)"};
inline constexpr TBereich kBereichFeuerTr029{0, true, 0, false, kKeinFeuer, "TR 029 has no fire design"};
inline constexpr TBereich kBereichStreckgrenze{
    1,
    true,
    kMaxStreckgrenze,
    false,
    {},
    "physics: at least the whole N/mm² the parameter list carries (a lower one is designed as 0); no structural or "
    "fastener steel above 2000 N/mm²"};
inline constexpr TBereich kBereichEModul{1,     true, kMaxEModul,
                                         false, {},   "physics: positive, no concrete or steel above 10^6 N/mm²"};
inline constexpr TBereich kBereichWuerfelfestigkeit{
    25, true, 60, false, {}, "both methods cover the classes C20/25 to C50/60: f_ck,cube 25 to 60 N/mm²"};
inline constexpr TBereich kBereichPsiBeton{
    1,
    true,
    kMaxPsiC,
    false,
    {},
    "ETAG 001 Annex C 5.2.2.3: psi_c = (f_ck,cube/25)^0.5 at most, 1.0 at C20/25 up to 1.55 at C50/60 (TR 029's "
    "(f_ck,cube/25)^0.1 stays below); never below 1.0 (raised to 1.0)"};
inline constexpr TBereich kBereichPsiCKatalog{
    0,
    true,
    kMaxPsiC,
    false,
    {},
    "0: none (1.0); a factor below 1.0 is raised to 1.0; at most (60/25)^0.5 = 1.55 (ETAG 001 Annex C 5.2.2.3)"};
// Member temperatures: each method designs with the first of its temperature
// ranges that covers both temperatures (TR 029: the bond strength of the
// first row whose short-term and long-term limits are not exceeded; ETAG 001
// Annex C: the normal range up to 80/50 °C, else the raised range), so any
// temperature between -40 °C and the highest range has its design.
inline constexpr TBereich kBereichKurzzeitTemperatur{
    kMinTemperatur,
    true,
    kMaxKurzzeitTemperatur,
    false,
    {},
    "the temperature ranges of ETAG 001 and TR 029 begin at -40 °C; the highest ends at 120 °C short-term (TR 029 "
    "120/72 °C, ETAG's raised range): a member temperature between them is designed with the first range that "
    "covers it"};
inline constexpr TBereich kBereichLangzeitTemperatur{
    kMinTemperatur,
    true,
    kMaxLangzeitTemperatur,
    false,
    {},
    "the temperature ranges of ETAG 001 and TR 029 begin at -40 °C; the highest ends at 72 °C long-term (120/72 °C): "
    "a member temperature between them is designed with the first range that covers it"};
inline constexpr TBereich kBereichAlphaM{
    1, true, 2, false, {}, "ETAG 001 Annex C 5.2.3.2: 1 (free rotation) to 2 (full restraint)"};
inline constexpr TBereich kBereichEinspannstelle{
    0,  true,
    1,  false,
    {}, "ETAG 001 Annex C 5.2.3.2: a3 = 0.5·d; the clamping point lies between the surface and one diameter deep"};
inline constexpr TBereich kBereichDurchmesser{
    kMinLaenge,
    true,
    kMaxDurchmesser,
    false,
    {},
    "physics: at least 1 mm (a thinner anchor prints as 0), no anchor or drill hole wider than 100 mm"};
// The diameter of a catalogue item that may have none (accessories).
inline constexpr TBereich kBereichDurchmesserOderNull{0,     true, kMaxDurchmesser,
                                                      false, {},   "0: none; physics: nothing wider than 100 mm"};
inline constexpr TBereich kBereichWiderstand{
    0,
    true,
    kMaxWiderstand,
    false,
    {},
    "0: no value (the check is left out where the method says so, else the design is refused); physics: above the "
    "steel resistance of a 100 mm anchor of 2000 N/mm² steel (15,708 kN)"};
inline constexpr TBereich kBereichBiegewiderstand{
    0,
    true,
    kMaxBiegewiderstand,
    false,
    {},
    "0: no value (a design with a lever arm is refused); physics: above 1.2·W_el·f_uk of a 100 mm anchor of 2000 "
    "N/mm² steel (235,619 N·m)"};
inline constexpr TBereich kBereichVerbundfestigkeit{
    0,
    true,
    kMaxVerbundfestigkeit,
    false,
    {},
    "0: no value for the temperature range (TR 029 takes the next higher range); physics: below the cube strength "
    "of C50/60"};
inline constexpr TBereich kBereichTeilsicherheit{
    1,
    true,
    3,
    true,
    {},
    "0: not given (a check that needs it is refused, the pull-out check left out as ETAG 001 Annex C says); ETAG "
    "001 Annex C 3.2.2: no partial factor below 1.0, gamma_Mc = 1.5·gamma_2 <= 2.1, gamma_Ms = 1.2/(f_yk/f_uk) < 3"};
inline constexpr TBereich kBereichPryout{
    0,  true,
    2,  false,
    {}, "ETAG 001 Annex C and TR 029 5.2.3.3: k = 1 or 2 (0: no pry-out resistance, the check is left out or refused)"};
// Characteristic distances that a method divides by (s_cr,N, c_cr,N).
inline constexpr TBereich kBereichKritischerAbstand{
    kMinLaenge,
    true,
    kMaxLaenge,
    false,
    {},
    "ETAG 001 Annex C 5.2.2.4: s_cr,N and c_cr,N are positive lengths (the cone check divides by them); none above "
    "100 m"};
// Characteristic distances whose 0 means "no value" (splitting).
inline constexpr TBereich kBereichAbstandOderNull{
    0,
    true,
    kMaxLaenge,
    false,
    {},
    "0: no value (ETAG 001 Annex C: the splitting check is not relevant); none above "
    "100 m"};
// Minimum member thickness h_min of the ETAG method.
inline constexpr TBereich kBereichMindestdicke{
    kMinLaenge, true,
    kMaxLaenge, false,
    {},         "ETAG 001 Annex C 5.2.2.6: psi_h,sp = (h/h_min)^(2/3) divides by a positive h_min; none above 100 m"};
// Usable mortar of a cartridge, ml.
inline constexpr TBereich kBereichKartusche{0,     true, 100000,
                                            false, {},   "0: no cartridge size (no cartridge count); none above 100 l"};

// ---- the parameter list -------------------------------------------------------------------------

// The calculation libraries, as masks of the rows below.
enum TBibliothek : uint8_t {
  bibPlatte = 1,  // Platecalc
  bibEtag = 2,    // Calcetagc
  bibTr029 = 4,   // Calctr029
  bibAlle = bibPlatte | bibEtag | bibTr029,
  bibBemessung = bibEtag | bibTr029,
};

// One value of the parameter list that a library reads, with its range.
struct TListenWert {
  int32_t item;         // type id of its item (TypID_...)
  int32_t id;           // property id
  bool ganzzahl;        // Integer (LongInt) value, else Double
  double fallback;      // what the library reads when the value is missing
  const char* name;     // as the message names it ("member thickness", "value Nrks")
  const char* symbol;   // in the range text ("Dicke", "Nrks")
  const char* einheit;  // "mm", "kN", "N/mm2"; empty for none
  const TBereich* bereich;
  uint8_t bibliotheken;       // TBibliothek mask of the libraries that check it
  bool produkt;               // a value of the anchor's catalogue record
  bool ohnePlattenbemessung;  // only checked when the run does not design the plate
  // A value of every anchor (item TypID_Duebel, the children of the anchor
  // item), named with the anchor's number.
  bool jeAnker = false;
  // What a value outside the range would mean, added to the message; nullptr
  // when the range says enough.
  const char* grund = nullptr;
  // The id of a value of the same item (and the libraries of this row) that
  // this value never lies below; -1 for none.
  int32_t nichtUnter = -1;
};

// Every row, in the order of the checks: geometry, material, loads, profile,
// then the product values of the anchor item.
std::span<const TListenWert> ListenWerte();

// The first value of the list that a library reads and that lies outside its
// range: its row (nullptr when every value is inside), the value read (the
// row's fallback when it is missing or of another kind) and the message
// "the member thickness = 0 mm lies outside its physical range 1 mm <= Dicke
// <= 100000 mm". Items that the list lacks are skipped (the library refuses
// such a list itself). Once every value lies inside its range, a value below
// the one it never lies below is refused ("the short-term temperature = 29
// degrees C lies below the long-term temperature = 30 degrees C: ...").
struct TListenFehler {
  const TListenWert* wert = nullptr;
  double v = 0.0;
  std::string text;
  explicit operator bool() const { return wert != nullptr; }
};
TListenFehler ListenWertAusserhalb(const TUniversalList& list, TBibliothek bibliothek);

}  // namespace velta::design
