// The physical range of every value of the project input record, in one
// table: the backend's input check, opening and saving a project and the
// input pages' fields all check a value against its row, so that a value the
// program cannot use is refused where it is typed or read and never reaches a
// saved project or a "verified".
//
// Each row takes its bounds from the ranges the calculation libraries check
// (design/params/physical_ranges.h): what the record accepts, the libraries
// design. Bounds are in the record's units (mm, N, Nmm, N/mm², min, °). A row
// gives its lower and upper bound and whether the lower bound itself is
// allowed, whether 0 is allowed beside them, or the values it allows; a value
// that is not a finite number is outside every range. Enumerations are rows
// of their ordinals.
//
// A value the record lacks reads as 0. A row checks its value when the record
// holds it or when the design reads it: a project that lacks a value the
// design does not read (alpha_M without a stand-off, h_ef without a fixed
// embedment, the edge distance of an edge that is not there) opens, one that
// lacks a value the design reads is refused naming it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "design/model/eingabe.h"
#include "design/params/physical_ranges.h"
#include "platform/number_format.h"

namespace velta::design {

struct TWertebereich : TBereich {
  int32_t id = 0;                 // property id of the record (EingabeId)
  const char16_t* symbol = u"";   // the name the input pages show ("h", "c_xp", "M_x,d")
  const char16_t* einheit = u"";  // unit of the record value ("mm", "N"); empty for none
  bool ordinal = false;           // stored as a LongInt ordinal
};

// Every row, in property-id order.
std::span<const TWertebereich> Wertebereiche();
// The row of a property id; nullptr for a value without a range (flags,
// texts, GUIDs, the slotted-hole type).
const TWertebereich* Wertebereich(int32_t id);

// The record's stored value of a row (an absent value reads 0).
double GespeicherterWert(const TEingabeLesen& e, const TWertebereich& b);
// Whether the record holds a value under the row's id (of any kind).
bool WertVorhanden(const TEingabeLesen& e, const TWertebereich& b);
// Whether the design reads the record's value of the row: the edge
// distance of an edge that is present, alpha_M with a stand-off that is not
// grouted, e1 with a stand-off, h_ef when it is fixed, a spacing of a
// pattern that has it; every other value always.
bool WertGenutzt(const TEingabeLesen& e, int32_t id);
// Whether the row's value is checked: the record holds it or the design
// reads it.
bool WertGeprueft(const TEingabeLesen& e, const TWertebereich& b);

// Whether the record holds the row's value as another kind than the row's
// (a text or an integer where a floating-point number belongs): it would read
// as 0, and a value written to it would be dropped.
bool WertAndererArt(const TEingabeLesen& e, const TWertebereich& b);
// Whether the row's value may stand: not checked, or of the row's kind and
// within its range.
bool WertGueltig(const TEingabeLesen& e, const TWertebereich& b);

// The first checked row whose value lies outside its range or is of another
// kind, in property-id order (a value the design reads and the record lacks
// reads 0 and is outside when 0 is); nullptr when every value is in range.
const TWertebereich* ErsterWertAusserhalb(const TEingabeLesen& e);

// Writes the start value of every row whose value the record lacks and the
// design does not read, so that a value the user switches on later starts
// where a new project starts. A missing value the design reads stays missing
// (it reads 0, as it always did, or the record is refused).
void FehlendeWerteErgaenzen(TEingabe e);

// "0 mm < h ≤ 100000 mm", "e_1 = 0 mm ∨ 1 mm ≤ e_1 ≤ 100000 mm",
// "R ∈ {0; 30; 60; 90; 120} min": the range with the symbol, in the given
// number format; `skala` divides the bounds and `einheit` replaces the row's
// unit (for a field that shows kN of a value held in N).
std::u16string BereichText(const TWertebereich& b, const platform::UniFormatSettings& settings, double skala = 1.0,
                           const std::u16string* einheit = nullptr);
// "h = -10 mm is outside the allowed range 0 mm < h ≤ 100000 mm." in the
// interface language (German without a language binding); the value with the
// digits it needs to read back as itself ("h = 100000,00000000001 mm").
std::u16string AusserhalbText(const TWertebereich& b, double v,
                              const platform::UniFormatSettings& settings = platform::UniFormat());

}  // namespace velta::design
