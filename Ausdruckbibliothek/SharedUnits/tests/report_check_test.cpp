// The relation check on the report's own formulas, with values as the report
// prints them: what a number stands for, which relations hold within their
// rounding and which do not, in English and German number formats.
#include "Ausdruckbibliothek/SharedUnits/report_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace velta::print {
namespace {

using Kind = RelationVerdict::Kind;
using platform::Utf16ToUtf8;

platform::UniFormatSettings English() {
  platform::UniFormatSettings f;
  f.DecimalSeparator = u'.';
  f.ThousandSeparator = u',';
  return f;
}
platform::UniFormatSettings German() {
  platform::UniFormatSettings f;
  f.DecimalSeparator = u',';
  f.ThousandSeparator = u'.';
  return f;
}

// A printed number stands for every number that prints as it.
TEST(PrintedInterval, HalfAUnitOfTheLastDigitEitherSide) {
  struct Case {
    const char16_t* text;
    bool german;
    std::optional<double> lo, hi;
  };
  const Case cases[] = {
      {u"61.12", false, 61.115, 61.125},
      {u"0.9", false, 0.85, 0.95},
      {u"2", false, 1.5, 2.5},
      {u"-1.05", false, -1.055, -1.045},
      {u"0.00", false, -0.005, 0.005},
      {u"3.142", false, 3.1415, 3.1425},
      {u"1,447.88", false, 1447.875, 1447.885},
      {u"1447.88", false, 1447.875, 1447.885},
      {u"1.447,88", true, 1447.875, 1447.885},
      {u"1447,88", true, 1447.875, 1447.885},
      {u"1.447", true, 1446.5, 1447.5},  // German thousands point: 1447
      {u"2.000.000", true, 1999999.5, 2000000.5},
      {u"12,5", true, 12.45, 12.55},
      {u" 0,5 ", true, 0.45, 0.55},
      // Not numbers of the format: a thousands separator out of its groups,
      // the other format's decimal separator, text.
      {u"1.44", true, std::nullopt, std::nullopt},
      {u"1,44", false, std::nullopt, std::nullopt},
      {u"14.47,5", true, std::nullopt, std::nullopt},
      {u"1.4470,5", true, std::nullopt, std::nullopt},
      {u"-", false, std::nullopt, std::nullopt},
      {u"not relevant", false, std::nullopt, std::nullopt},
      {u"", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    const auto v = PrintedInterval(c.text, c.german ? German() : English());
    ASSERT_EQ(v.has_value(), c.lo.has_value());
    if (!v) continue;
    EXPECT_NEAR(v->lo, *c.lo, 1e-9 * std::max(1.0, std::abs(*c.lo)));
    EXPECT_NEAR(v->hi, *c.hi, 1e-9 * std::max(1.0, std::abs(*c.hi)));
    EXPECT_LE(v->lo, *c.lo);  // never narrower than the rounding
    EXPECT_GE(v->hi, *c.hi);
  }
}

// Where the decimal and thousands separators are one character, the
// character is the decimal separator.
TEST(PrintedInterval, OneSeparatorForBoth) {
  platform::UniFormatSettings f;
  f.DecimalSeparator = u'.';
  f.ThousandSeparator = u'.';
  const auto v = PrintedInterval(u"1.505", f);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->Contains(1.505));
  EXPECT_FALSE(v->Contains(1505));
}

PrintedRelation R(std::u16string formula, std::vector<PrintedValue> values) {
  return PrintedRelation{u"test", std::move(formula), std::move(values)};
}

constexpr char16_t kPryout[] =
    u"{{N}_{Rk,c}}={{{{N}^{0}}_{Rk,c}}.{{{{A}_{c,N}}over{{{A}^{0}}_{c,N}}}.{{{ψ}_{s,N}}.{{{ψ}_{re,N}}."
    u"{{ψ}_{ec,N}}}}}}";

struct Case {
  const char* name;
  PrintedRelation relation;
  bool german;
  Kind expected;
};

// The report's formulas with printed values, each worked by hand.
TEST(CheckRelation, TheReportsFormulasWithTheirPrintedValues) {
  const Case cases[] = {
      // Mechanical pry-out as printed with one decimal of ψ:
      //   30.90 · 1447.88 / 650.25 = 68.80; ψ_s,N 0.9 stands for 0.85 .. 0.95,
      //   so the product lies in 58.48 .. 65.36 and 61.12 is in it.
      {"pry-out within the print's rounding",
       R(kPryout, {{u"N^0_Rk,c [kN]", u"30.90"},
                   {u"A_c,N [cm²]", u"1447.88"},
                   {u"A^0_c,N [cm²]", u"650.25"},
                   {u"ψ_s,N", u"0.9"},
                   {u"ψ_re,N", u"1.0"},
                   {u"ψ_ec,N", u"1.0"},
                   {u"N_Rk,c [kN]", u"61.12"}}),
       false, Kind::Holds},
      // The bonded pry-out block as it was printed: 52.93 · 1505 / 441 · 1 ·
      // 1 · 1 = 180.6 kN (even at the ends of every rounding 180.0 .. 181.2),
      // printed 96.97 kN.
      {"bonded pry-out as printed before",
       R(kPryout, {{u"N^0_Rk,c [kN]", u"52.93"},
                   {u"A_c,N [cm²]", u"1505.00"},
                   {u"A^0_c,N [cm²]", u"441.00"},
                   {u"ψ_s,N", u"1.0"},
                   {u"ψ_re,N", u"1.0"},
                   {u"ψ_ec,N", u"1.0"},
                   {u"N_Rk,c [kN]", u"96.97"}}),
       false, Kind::Fails},
      // The same in German: 52,93 · 1.505,00 / 441,00 = 180,6 kN.
      {"German, thousands point",
       R(kPryout, {{u"N^0_Rk,c [kN]", u"52,93"},
                   {u"A_c,N [cm²]", u"1.505,00"},
                   {u"A^0_c,N [cm²]", u"441,00"},
                   {u"ψ_s,N", u"1,000"},
                   {u"ψ_re,N", u"1,000"},
                   {u"ψ_ec,N", u"1,000"},
                   {u"N_Rk,c [kN]", u"180,63"}}),
       true, Kind::Holds},
      // Units: N0_Rk,c = 7.2 · 70^1.5 · √25 = 7.2 · 585.66 · 5 = 21084 N
      // = 21.08 kN. k_1 printed 7.2 stands for 7.15 .. 7.25, so the formula
      // gives 20.94 .. 21.23 kN: printed 21.38 kN it fails.
      {"cone base value in newtons, printed in kN",
       R(u"{{{N}^{0}}_{Rk,c}}={{{k}_{1}}.{{{{h}_{ef}}^{1,5}}.{sqrt{{f}_{ck,cube}}}}}",
         {{u"k_1", u"7.2"}, {u"h_ef [mm]", u"70.00"}, {u"f_ck,cube [N/mm²]", u"25.00"}, {u"N^0_Rk,c [kN]", u"21.08"}}),
       false, Kind::Holds},
      {"cone base value one digit off",
       R(u"{{{N}^{0}}_{Rk,c}}={{{k}_{1}}.{{{{h}_{ef}}^{1,5}}.{sqrt{{f}_{ck,cube}}}}}",
         {{u"k_1", u"7.2"}, {u"h_ef [mm]", u"70.00"}, {u"f_ck,cube [N/mm²]", u"25.00"}, {u"N^0_Rk,c [kN]", u"21.38"}}),
       false, Kind::Fails},
      // N0_Rk,p = π · 12 · 70 · 10 = 26389.4 N = 26.39 kN, π printed 3.142.
      {"pull-out with pi printed",
       R(u"{{{N}^{0}}_{Rk,p}}={{π}.{{d}.{{{h}_{ef}}.{{τ}_{Rk}}}}}", {{u"π", u"3.142"},
                                                                     {u"d [mm]", u"12"},
                                                                     {u"h_ef [mm]", u"70"},
                                                                     {u"τ_Rk [N/mm²]", u"10.00"},
                                                                     {u"N^0_Rk,p [kN]", u"26.39"}}),
       false, Kind::Holds},
      // A utilisation in percent: 9.75 / 19.60 = 0.4974 = 49.74 %.
      {"utilisation in percent",
       R(u"{{β}_{N}}={{{{N}^{h}}_{Sd}}over{{{N}^{h}}_{Rd,s}}}",
         {{u"N^h_Sd [kN]", u"9.75"}, {u"N^h_Rd,s [kN]", u"19.60"}, {u"β_N [%]", u"49.74"}}),
       false, Kind::Holds},
      {"utilisation printed as a fraction",
       R(u"{{β}_{N}}={{{{N}^{h}}_{Sd}}over{{{N}^{h}}_{Rd,s}}}",
         {{u"N^h_Sd [kN]", u"9.75"}, {u"N^h_Rd,s [kN]", u"19.60"}, {u"β_N [%]", u"0.50"}}),
       false, Kind::Fails},
      // Interaction with exponent: 0.5^1.5 + 0.5^1.5 = 0.7071 = 70.71 %.
      {"interaction, exponent 1.5",
       R(u"{{β}_{{N},{{V}_{1}}}}={{{{β}_{N,max}}^{α}}+{{{β}_{V,max}}^{α}}}",
         {{u"β_N,max [%]", u"50.00"}, {u"β_V,max [%]", u"50.00"}, {u"α", u"1.5"}, {u"β_N,V_1 [%]", u"70.71"}}),
       false, Kind::Holds},
      // The linear interaction: Max((80 + 10) / 1.2; 80; 10) = Max(75; 80; 10)
      // = 80 %; the formula without the Max gives 75 %.
      {"linear interaction with its lower bound",
       R(u"{{β}_{{N},{{V}_{2}}}}={Max({{{({{{β}_{N,max}}+{{β}_{V,max}}}}over{1,2}};{{{β}_{N,max}};{{β}_{V,max}}}}}",
         {{u"β_N,max [%]", u"80.00"}, {u"β_V,max [%]", u"10.00"}, {u"β_N,V_2 [%]", u"80.00"}}),
       false, Kind::Holds},
      {"linear interaction without its lower bound",
       R(u"{{β}_{{N},{{V}_{2}}}}={{({{{β}_{N,max}}+{{β}_{V,max}}}}over{1,2}}",
         {{u"β_N,max [%]", u"80.00"}, {u"β_V,max [%]", u"10.00"}, {u"β_N,V_2 [%]", u"80.00"}}),
       false, Kind::Fails},
      // Min of the two: Min(96.97; 120.00) = 96.97.
      {"the smaller of two",
       R(u"{{{N}^{g}}_{Rk}}={Min({{{{N}^{g}}_{Rk,c}};{{{N}^{g}}_{Rk,p}}}}",
         {{u"N^g_Rk,c [kN]", u"120.00"}, {u"N^g_Rk,p [kN]", u"96.97"}, {u"N^g_Rk [kN]", u"96.97"}}),
       false, Kind::Holds},
      {"the larger of two taken for the smaller",
       R(u"{{{N}^{g}}_{Rk}}={Min({{{{N}^{g}}_{Rk,c}};{{{N}^{g}}_{Rk,p}}}}",
         {{u"N^g_Rk,c [kN]", u"120.00"}, {u"N^g_Rk,p [kN]", u"96.97"}, {u"N^g_Rk [kN]", u"120.00"}}),
       false, Kind::Fails},
      // M_Rk,s = 105 · (1 - 9.75 / 44.93) = 105 · 0.78300 = 82.22 N·m and
      // V_Rk,s = 1.0 · 82.22 N·m / 26 mm = 3.162 kN (N·m / mm = kN).
      {"bending moment in N·m",
       R(u"{{M}_{Rk,s}}={{{{M}^{0}}_{Rk,s}}.{({{1}-{{{N}_{Sd}}over{{N}_{Rd,s}}}}}}", {{u"M^0_Rk,s [Nm]", u"105.00"},
                                                                                      {u"N_Sd [kN]", u"9.75"},
                                                                                      {u"N_Rd,s [kN]", u"44.93"},
                                                                                      {u"M_Rk,s [Nm]", u"82.21"}}),
       false, Kind::Holds},
      {"lever arm",
       R(u"{{V}_{Rk,s}}={{{α}_{M}}.{{{M}_{Rk,s}}over{l}}}",
         {{u"α_M", u"1.0"}, {u"M_Rk,s [Nm]", u"82.21"}, {u"l [mm]", u"26"}, {u"V_Rk,s [kN]", u"3.16"}}),
       false, Kind::Holds},
      {"lever arm of the free length where the formula took more",
       R(u"{{V}_{Rk,s}}={{{α}_{M}}.{{{M}_{Rk,s}}over{l}}}",
         {{u"α_M", u"1.0"}, {u"M_Rk,s [Nm]", u"82.21"}, {u"l [mm]", u"20"}, {u"V_Rk,s [kN]", u"3.16"}}),
       false, Kind::Fails},
      // A load combination in words: 1.35 · 10.00 + 1.50 · 4.00 = 19.50 kN.
      {"load combination",
       R(u"{Load case combination 1}={{{{γ}_{g}}.{Permanent load}}+{{{γ}_{q}}.{Variable load}}}",
         {{u"γ_g", u"1.35"},
          {u"γ_q", u"1.50"},
          {u"Permanent load [kN]", u"10.00"},
          {u"Variable load [kN]", u"4.00"},
          {u"Load case combination 1 [kN]", u"19.50"}}),
       false, Kind::Holds},
      // A divisor printed as 0 leaves any quotient possible.
      {"divisor printed as zero",
       R(u"{{β}_{V}}={{{{V}^{g}}_{Sd}}over{{V}_{Rd,cp}}}",
         {{u"V^g_Sd [kN]", u"1.45"}, {u"V_Rd,cp [kN]", u"0.00"}, {u"β_V [%]", u"12.00"}}),
       false, Kind::Holds},
      // A value printed twice in one step must read alike.
      {"one symbol printed twice alike",
       R(u"{{V}_{Rd,c}}={{{V}_{Rk,c}}over{{γ}_{M,c}}}",
         {{u"V_Rk,c [kN]", u"15.00"}, {u"V_Rk,c [kN]", u"15.00"}, {u"γ_M,c", u"1.50"}, {u"V_Rd,c [kN]", u"10.00"}}),
       false, Kind::Holds},
      {"one symbol printed twice differently",
       R(u"{{V}_{Rd,c}}={{{V}_{Rk,c}}over{{γ}_{M,c}}}",
         {{u"V_Rk,c [kN]", u"15.00"}, {u"V_Rk,c [kN]", u"16.00"}, {u"γ_M,c", u"1.50"}, {u"V_Rd,c [kN]", u"10.00"}}),
       false, Kind::Fails},
      // A formula whose symbol is not printed, or printed under another name,
      // cannot be checked: it is named, not passed.
      {"a symbol of the formula not printed",
       R(u"{{{V}^{g}}_{Rd,c}}={{{{V}^{g}}_{Rk,c}}over{{γ}_{M,c}}}",
         {{u"V_Rk,c [kN]", u"15.00"}, {u"γ_M,c", u"1.50"}, {u"V_Rd,c [kN]", u"10.00"}}),
       false, Kind::Unreadable},
      {"a value that is no number",
       R(u"{{V}_{Rd,c}}={{{V}_{Rk,c}}over{{γ}_{M,c}}}",
         {{u"V_Rk,c [kN]", u"-"}, {u"γ_M,c", u"1.50"}, {u"V_Rd,c [kN]", u"10.00"}}),
       false, Kind::Unreadable},
      {"a unit that is not known",
       R(u"{{V}_{Rd,c}}={{{V}_{Rk,c}}over{{γ}_{M,c}}}",
         {{u"V_Rk,c [lbf]", u"15.00"}, {u"γ_M,c", u"1.50"}, {u"V_Rd,c [kN]", u"10.00"}}),
       false, Kind::Unreadable},
      // A note typeset as a formula states no relation.
      {"a note",
       R(u"According to 5.2.2.6 a), b) calculation of the characteristic splitting resistance is not necessary.", {}),
       false, Kind::NoRelation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RelationVerdict v = CheckRelation(c.relation, c.german ? German() : English());
    EXPECT_EQ(v.kind, c.expected) << Utf16ToUtf8(v.message);
  }
}

// The edge formula with all its factors and its exponents taken from the
// table: c_1 = 150 mm, d = 12 mm, h_ef = 70 mm, f_ck,cube = 25 N/mm²,
//   α = 0.1 · (70 / 150)^0.5 = 0.06831, β = 0.1 · (12 / 150)^0.2 = 0.06034,
//   V0 = 1.7 · 12^0.06831 · 70^0.06034 · 5 · 150^1.5
//      = 1.7 · 1.18501 · 1.29221 · 5 · 1837.117 = 23912 N = 23.91 kN.
// Printed with two decimals, α 0.07 and β 0.06 stand for 0.065 .. 0.075 and
// 0.055 .. 0.065, so the formula gives 23.18 .. 24.80 kN: 23.91 kN and not
// 25 kN.
TEST(CheckRelation, ExponentsThatAreColumnsOfTheTable) {
  const std::u16string formel =
      u"{{{V}^{0}}_{Rk,c}}={{{k}_{1}}.{{{d}^{α}}.{{{{h}_{ef}}^{β}}.{{sqrt{{f}_{ck,cube}}}.{{{c}_{1}}^{1,5}}}}}}";
  auto werte = [](const char16_t* v0) {
    return std::vector<PrintedValue>{{u"k_1", u"1.70"},        {u"d [mm]", u"12.00"}, {u"α", u"0.07"},
                                     {u"h_ef [mm]", u"70.00"}, {u"β", u"0.06"},       {u"f_ck,cube [N/mm²]", u"25.00"},
                                     {u"c_1 [mm]", u"150.00"}, {u"V^0_Rk,c [kN]", v0}};
  };
  EXPECT_EQ(CheckRelation(R(formel, werte(u"23.91")), English()).kind, Kind::Holds);
  EXPECT_EQ(CheckRelation(R(formel, werte(u"25.00")), English()).kind, Kind::Fails);
}

// A whole report's relations counted, and each fault named once with its
// heading and formula.
TEST(CheckReport, CountsAndNamesTheFaults) {
  std::vector<PrintedRelation> relations = {
      R(u"{{β}_{N}}={{{{N}^{h}}_{Sd}}over{{{N}^{h}}_{Rd,s}}}",
        {{u"N^h_Sd [kN]", u"9.75"}, {u"N^h_Rd,s [kN]", u"19.60"}, {u"β_N [%]", u"49.74"}}),
      R(u"{{β}_{N}}={{{{N}^{h}}_{Sd}}over{{{N}^{h}}_{Rd,s}}}",
        {{u"N^h_Sd [kN]", u"9.75"}, {u"N^h_Rd,s [kN]", u"19.60"}, {u"β_N [%]", u"59.74"}}),
      R(u"plain text", {}),
      R(u"{{V}_{Rd,c}}={{{V}_{Rk,c}}over{{γ}_{M,c}}}", {{u"γ_M,c", u"1.50"}, {u"V_Rd,c [kN]", u"10.00"}}),
  };
  relations[1].heading = u"Tensile force / Steel failure";
  const ReportCheck c = CheckReport(relations, English());
  EXPECT_EQ(c.relations, 2);
  EXPECT_EQ(c.notes, 1);
  ASSERT_EQ(c.faults.size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(c.faults[0]).rfind("Tensile force / Steel failure: {{β}_{N}}=", 0), 0u)
      << Utf16ToUtf8(c.faults[0]);
  EXPECT_NE(c.faults[0].find(u"59.74"), std::u16string::npos);
  EXPECT_NE(c.faults[1].find(u"V_Rk,c"), std::u16string::npos) << Utf16ToUtf8(c.faults[1]);
  EXPECT_FALSE(c.Holds());
}

}  // namespace
}  // namespace velta::print
