// The check of the report's relations: every formula the report prints is
// evaluated with the values printed beside it, and a relation that does not
// hold is named.
//
// A relation is what one verification step prints: its formula in the
// report's brace markup (formel_parser.h), "left = right" with a symbol on the
// left, and the values of its tables, each under its column's label in the
// short notation of the report's tables ("N^0_Rk,c [kN]": the symbol with "^"
// before a superscript run and "_" before a subscript run, a blank, the unit
// in brackets). A symbol of the formula is found among the labels by the same
// notation, so "{{{N}^{0}}_{Rk,c}}" is the column "N^0_Rk,c". A superscript
// that names no column is a power ("{{h}_{ef}}^{1,5}", "{d}^{α}"); numbers in
// the formula are written with a decimal comma or point ("1,5"); π is the
// column "π" where one is printed, else the number.
//
// Each printed value stands for every number that prints as it: "61.12" for
// 61.115 to 61.125, "1.0" for 0.95 to 1.05, "2" for 1.5 to 2.5. The right
// side is evaluated over those intervals (interval arithmetic, each step
// widened outward by a few units in the last place), and the relation holds
// when the interval of the printed left side meets it. Values are taken in
// one system of units before they meet: kN and kNm as N and N·mm, N·m as
// N·mm, cm² as mm², percent as a fraction; so "N^0_Rk,c [kN] = k_1 ·
// h_ef^1,5 · √f_ck,cube" compares newtons, and "β_V [%] = V_Sd [kN] / V_Rd
// [kN]" compares fractions.
//
// The printed numbers are read in the report's number format: its decimal
// separator, and its thousands separator between groups of three digits
// where it differs from the decimal separator ("1.447,88" in German).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/number_format.h"

namespace velta::print {

// One printed value: its column's label in the short notation and the text
// printed under it.
struct PrintedValue {
  std::u16string label;
  std::u16string text;
  friend bool operator==(const PrintedValue&, const PrintedValue&) = default;
};

// One printed relation: the headings it stands under (for messages), its
// formula as typeset and the values printed beside it.
struct PrintedRelation {
  std::u16string heading;
  std::u16string formula;
  std::vector<PrintedValue> values;
  friend bool operator==(const PrintedRelation&, const PrintedRelation&) = default;
};

// A closed interval of real numbers.
struct Interval {
  double lo = 0, hi = 0;
  bool Contains(double v) const { return lo <= v && v <= hi; }
};

// The numbers that print as `text` in the format: the value read with the
// format's separators, widened by half a unit of its last printed digit.
// Empty when the text is no number of that format.
std::optional<Interval> PrintedInterval(std::u16string_view text, const platform::UniFormatSettings& format);

struct RelationVerdict {
  enum class Kind {
    Holds,       // the printed values satisfy the formula
    Fails,       // they do not
    NoRelation,  // the formula states no relation (a note, a text)
    Unreadable   // a symbol of the formula is not printed, a value or unit is not understood
  };
  Kind kind = Kind::NoRelation;
  std::u16string message;  // what was compared, or why it could not be
  Interval left, right;    // the printed left side and what the right side gives, in base units
};

RelationVerdict CheckRelation(const PrintedRelation& relation, const platform::UniFormatSettings& format);

// The outcome of a whole report's relations.
struct ReportCheck {
  int relations = 0;  // relations that were evaluated (held or failed)
  int notes = 0;      // formulas that state no relation
  // One line per relation that failed or could not be read: its heading,
  // its formula and the verdict's message.
  std::vector<std::u16string> faults;
  bool Holds() const { return faults.empty(); }
};

ReportCheck CheckReport(const std::vector<PrintedRelation>& relations, const platform::UniFormatSettings& format);

}  // namespace velta::print
