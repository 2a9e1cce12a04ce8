// The physical range of every value of the project input record, in one
// table: the backend's input check, opening and saving a project and the
// input pages' fields all check a value against its row, so that a value the
// program cannot use is refused where it is typed or read and never reaches a
// saved project or a "verified".
//
// Bounds are in the record's units (mm, N, Nmm, N/mm², min, °). A row gives
// its lower and upper bound and whether the lower bound itself (for most
// lengths: 0) is allowed; a value that is not a finite number is outside
// every range. Enumerations are rows of their ordinals.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "design/model/eingabe.h"
#include "platform/number_format.h"

namespace velta::design {

struct TWertebereich {
  int32_t id;               // property id of the record (EingabeId)
  const char16_t* symbol;   // the name the input pages show ("h", "c_xp", "M_x,d")
  const char16_t* einheit;  // unit of the record value ("mm", "N"); empty for none
  double min;
  bool minErlaubt;     // whether min itself is allowed (false: value > min)
  double max;          // always allowed
  bool ordinal;        // stored as a LongInt ordinal
  const char* quelle;  // where the bounds come from
};

// Every row, in property-id order.
std::span<const TWertebereich> Wertebereiche();
// The row of a property id; nullptr for a value without a range (flags,
// texts, GUIDs, the slotted-hole type).
const TWertebereich* Wertebereich(int32_t id);

// A finite value within the row's bounds.
bool ImBereich(const TWertebereich& b, double v);

// The record's stored value of a row (an absent value reads 0).
double GespeicherterWert(const TEingabe& e, const TWertebereich& b);

// The first row whose stored value lies outside its range, in property-id
// order; nullptr when every value is in range.
const TWertebereich* ErsterWertAusserhalb(const TEingabe& e);

// "0 mm < h ≤ 100000 mm": the range with the symbol, in the given number
// format; `skala` divides the bounds and `einheit` replaces the row's unit
// (for a field that shows kN of a value held in N).
std::u16string BereichText(const TWertebereich& b, const platform::UniFormatSettings& settings, double skala = 1.0,
                           const std::u16string* einheit = nullptr);
// "h = -10 mm is outside the allowed range 0 mm < h ≤ 100000 mm." in the
// interface language (German without a language binding).
std::u16string AusserhalbText(const TWertebereich& b, double v,
                              const platform::UniFormatSettings& settings = platform::UniFormat());

}  // namespace velta::design
