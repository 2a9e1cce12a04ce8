/*
 * Tests the formula parser in its three forms: the TMathParser object, the one-call
 * EvaluateFormula, and TCompiledFormula, which is prepared once and evaluated for many values. A
 * TMathParser gets its variables and a formula, Parse does the work, and the result is read from
 * ParseValue and the error queries. MIN and MAX with several arguments are worked out first and
 * put back into the formula as text, which explains several of the odd-looking expectations. On
 * failure the value is zero, and the error queries tell syntax errors from math errors.
 */
#include "objectstore/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace velta::store {
namespace parser_test {
namespace {

std::u16string U(const std::string& s) { return platform::Utf8ToUtf16(s); }

struct ValueCase {
  const char* formula;
  double expected;
};

// The parser with the variables of a typical anchor.
TMathParser AnchorParser() {
  TMathParser p;
  p.AddVariable(u"HEF", 3, 100.0);
  p.AddVariable(u"DO", 3, 12.0);
  return p;
}

// Several expected values follow rules of this parser rather than common habit. Unary minus binds
// tighter than the power, so -2 ^ 2 is 4; powers group from the right, so 2 ^ 3 ^ 2 = 2 ^ 9 = 512;
// ROUND takes halves to the even neighbour, 2.5 to 2 and 3.5 to 4. INT and TRUNC cut towards zero,
// while FLOOR goes down. In the MIN case HEF/3 becomes the text 33.3333333333333, and three times
// that is 99.9999999999999, not 100.
TEST(Parser, EvaluatesFormulas) {
  const std::vector<ValueCase> cases = {
      // precedence and associativity
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"2 ^ 3 ^ 2", 512},
      {"-2 ^ 2", 4},
      {"2 ^ -2", 0.25},
      {"8 / 4 / 2", 1},
      {"10 - 2 - 3", 5},
      {"2 * 3 ^ 2", 18},
      {"-(-5)", 5},
      {"(-2) ^ 3", -8},
      {"(-2) ^ -2", 0.25},
      {"0 ^ 0", 1},
      {"0 ^ 2", 0},
      {"2 ^ 0.5", 1.4142135623730951},
      {"  1+2  ", 3},
      // numbers: the point whatever the locale
      {".5 + 1", 1.5},
      {"1.5E2", 150},
      {"2e-1 * 10", 2},
      {"1.", 1},
      // variables (identifiers are upper-cased)
      {"HEF + 2 * DO", 124},
      {"hef + 2 * do", 124},
      {"0.5 * HEF", 50},
      // functions
      {"ABS(-3)", 3},
      {"ATAN(0)", 0},
      {"COS(0)", 1},
      {"SIN(0)", 0},
      {"EXP(0)", 1},
      {"LN(1)", 0},
      {"SQRT(16)", 4},
      {"SQR(-3)", 9},
      {"ROUND(2.5)", 2},
      {"ROUND(3.5)", 4},
      {"ROUND(-2.5)", -2},
      {"FLOOR(-2.5)", -3},
      {"CEIL(2.1)", 3},
      {"INT(-2.7)", -2},
      {"FRAC(2.75)", 0.75},
      {"TRUNC(2.7)", 2},
      {"TRUNC(-2.7)", -2},
      {"2 * TRUNC(HEF / 30)", 6},
      // MIN and MAX lists
      {"MIN(3; 1 + 1; 5)", 2},
      {"MAX(2; MIN(4; 3))", 3},
      {"2 * MIN(-3; 1)", -6},
      {"MAX(HEF; 2 * DO) + MIN(1; 2)", 101},
      // A list's value stands in the formula with 15 significant digits.
      {"min(HEF/3; 50) * 3", 99.9999999999999},
      {"MAX(MIN(1; 2) * 4; (MIN(7; 8)))", 7},
      {"MIN (7)", 7},  // not a list call: the function of one argument
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    // A new parser for each formula, so no error state or variable can carry over between cases.
    TMathParser p = AnchorParser();
    p.SetParseString(U(c.formula));
    p.Parse();
    EXPECT_FALSE(p.ParseError());
    EXPECT_FALSE(p.MathError());
    EXPECT_EQ(p.TokenError(), kParseOk);
    // The parser calculates in long double; after narrowing, the comparison allows a few units in
    // the last place.
    EXPECT_DOUBLE_EQ(static_cast<double>(p.ParseValue()), c.expected);
  }
}

struct ErrorCase {
  const char* formula;
  int syntax_error;  // 0: a math error only
  bool math_error;
};

// ParseError is true for both kinds of failure, while TokenError stays at kParseOk, that is 0,
// when only the arithmetic failed. EXP(20000) and 2 ^ 20000 overflow even an 80-bit long double.
// The comma in 0,5 is no decimal sign, so the parser reads 0 and then misses an operator. A
// division by zero does not stop the parse, which is how one formula can report both kinds.
TEST(Parser, ReportsErrorsWithValueZero) {
  const std::vector<ErrorCase> cases = {
      // math errors
      {"10 / 0", 0, true},
      {"SQRT(-1)", 0, true},
      {"LN(0)", 0, true},
      {"EXP(20000)", 0, true},
      {"0 ^ -1", 0, true},
      {"(-8) ^ (1 / 3)", 0, true},
      {"2 ^ 20000", 0, true},
      {"ROUND(3E9)", 0, true},
      {"FLOOR(-3E9)", 0, true},
      {"SIN(1E19)", 0, true},
      {"1E + 1", 0, true},
      {"!", 0, true},
      {"1 + !", 0, true},
      // syntax errors
      {"", kParseOperandExpected, false},
      {".", kParseOperandExpected, false},
      {"- - 5", kParseOperandExpected, false},
      {"2 +", kParseOperandExpected, false},
      {"XMIN(1)", kParseOperandExpected, false},
      {"hef_lower", kParseOperandExpected, false},
      {"0,5 * HEF", kParseOperatorExpected, false},
      {"1 + 2)", kParseOperatorExpected, false},
      {"2 HEF", kParseOperatorExpected, false},
      {"ABS 3", kParseOpenParenExpected, false},
      {"(1 + 2", kParseCloseParenExpected, false},
      {"MIN(1; 2", kParseCloseParenExpected, false},
      {"((((((((((((((1))))))))))))))", kParseStackFull, false},
      // a list with a failing argument fails as a whole (the math error of the
      // argument makes the list's value unreadable)
      {"MIN(1; 1 / 0)", kParseOperandExpected, false},
      {"MAX(1; 2 +)", kParseOperandExpected, false},
      {"MIN(;1)", kParseOperandExpected, false},
      // both at once: the division goes on to the syntax error
      {"1 / 0 + )", kParseOperandExpected, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    TMathParser p = AnchorParser();
    p.SetParseString(U(c.formula));
    p.Parse();
    EXPECT_TRUE(p.ParseError());
    EXPECT_EQ(p.TokenError(), c.syntax_error);
    EXPECT_EQ(p.MathError(), c.math_error);
    // Zero is also a legitimate result, so callers have to ask ParseError before they use the
    // value.
    EXPECT_EQ(p.ParseValue(), 0.0L);
  }
}

TEST(Parser, TwelveNestedParenthesesFitThirteenDoNot) {
  // Runs across the border from both sides: 12 pairs of parentheses are the most that fit, and the
  // thirteenth fills the stack. The formula at depth 2 would read ((7)).
  for (int depth = 10; depth <= 14; ++depth) {
    SCOPED_TRACE(depth);
    TMathParser p;
    p.SetParseString(std::u16string(depth, u'(') + u"7" + std::u16string(depth, u')'));
    p.Parse();
    EXPECT_EQ(p.ParseError(), depth > 12);
    EXPECT_EQ(p.TokenError(), depth > 12 ? kParseStackFull : kParseOk);
    EXPECT_EQ(p.ParseValue(), depth > 12 ? 0.0L : 7.0L);
  }
}

TEST(Parser, RefusesOverlongAndTooDeepFormulas) {
  struct Case {
    const char* name;
    std::u16string formula;
    int code;
  };
  std::u16string nested_lists;
  // Nests 60 lists in the form MIN(0; MIN(1; MIN(2; ... 5))), repeating the digits 0 to 9, so the
  // smallest value is 0. That is far deeper than the 12 plain parentheses allowed.
  for (int i = 0; i < 60; ++i) nested_lists += u"MIN(" + std::u16string(1, u'0' + i % 10) + u"; ";
  nested_lists += u"5" + std::u16string(60, u')');
  // Every "+1" adds two characters to the single one at the start. The loop fills the formula up
  // to the limit, so that one further "+1" goes past it.
  std::u16string long_sum = u"1";
  while (long_sum.size() < kMaxFormulaLength - 1) long_sum += u"+1";

  // The million parentheses break the length limit and the nesting limit at once. The expected
  // code is the one for length, so that check has to come before any descent into the formula.
  const std::vector<Case> too_much = {
      {"parentheses beyond the limit", std::u16string(65, u'(') + u"1" + std::u16string(65, u')'), kParseStackFull},
      {"lists beyond the limit",
       [] {
         std::u16string s;
         for (int i = 0; i < kMaxFormulaNesting + 1; ++i) s += u"MAX(";
         return s + u"1" + std::u16string(kMaxFormulaNesting + 1, u')');
       }(),
       kParseStackFull},
      {"a million opening parentheses", std::u16string(1'000'000, u'('), kParseFormulaTooLong},
      {"one character too long", long_sum + u"+1", kParseFormulaTooLong},
  };
  for (const auto& c : too_much) {
    SCOPED_TRACE(c.name);
    // No case expects -1, so a missing notification shows up as a mismatch.
    int reported = -1;
    TMathParser p;
    p.OnParseError = [&](TMathParser&, int code) { reported = code; };
    p.SetParseString(c.formula);
    p.Parse();
    EXPECT_TRUE(p.ParseError());
    EXPECT_EQ(p.TokenError(), c.code);
    EXPECT_EQ(reported, c.code);
    EXPECT_EQ(p.ParseValue(), 0.0L);
  }

  // Within the limits both still evaluate: the lists flatten before the
  // parse, and a long flat formula is fine.
  TMathParser p;
  p.SetParseString(nested_lists);
  p.Parse();
  EXPECT_FALSE(p.ParseError());
  EXPECT_EQ(p.ParseValue(), 0.0L);  // the smallest of 0..9 and 5
  ASSERT_LE(long_sum.size(), kMaxFormulaLength);
  // The parser object is reused on purpose: the long sum must evaluate after the nested lists
  // without any reset in between.
  p.SetParseString(long_sum);
  p.Parse();
  EXPECT_FALSE(p.ParseError());
  // A sum of n characters holds (n + 1) / 2 ones; "1+1+1" has 5 characters and the value 3.
  EXPECT_EQ(p.ParseValue(), static_cast<long double>((long_sum.size() + 1) / 2));

  // Hundreds of lists in a formula of the longest length.
  std::u16string many_lists = u"0";
  while (many_lists.size() + 16 <= kMaxFormulaLength) many_lists += u"+MAX(1;MIN(2;3))";
  p.SetParseString(many_lists);
  p.Parse();
  EXPECT_FALSE(p.ParseError());
  // Each added piece is 16 characters long and worth 2, since MIN(2;3) is 2 and MAX(1;2) is 2. The
  // leading "0" accounts for the - 1.
  EXPECT_EQ(p.ParseValue(), static_cast<long double>((many_lists.size() - 1) / 16 * 2));
}

TEST(Parser, NotifiesFailuresAndPointsAtTheOffendingToken) {
  std::vector<int> parse_errors;
  int math_errors = 0;
  TMathParser p;
  // The handler receives the parser that failed, so one handler can serve several parsers. Both
  // counters live outside the lambdas and collect across the parses below.
  p.OnParseError = [&](TMathParser& sender, int code) {
    EXPECT_EQ(&sender, &p);
    parse_errors.push_back(code);
  };
  p.OnMathError = [&](TMathParser&) { ++math_errors; };

  p.SetParseString(u"1 + * 2");
  p.Parse();
  EXPECT_EQ(parse_errors, std::vector<int>{kParseOperandExpected});
  // Positions count from 1: in "1 + * 2" the star is the fifth character.
  EXPECT_EQ(p.ErrorPosition(), 5u);
  EXPECT_EQ(math_errors, 0);

  parse_errors.clear();
  p.SetParseString(u"1 / 0");
  p.Parse();
  // A math error makes ParseError true but calls only OnMathError, so someone listening to
  // OnParseError alone would miss the division by zero.
  EXPECT_TRUE(parse_errors.empty());
  EXPECT_EQ(math_errors, 1);

  p.SetParseString(u"3 * 4");
  p.Parse();
  // A successful parse clears the flags left by the failed one and notifies nobody, so math_errors
  // stays at 1.
  EXPECT_FALSE(p.ParseError());
  EXPECT_FALSE(p.MathError());
  EXPECT_EQ(p.ParseValue(), 12.0L);
  EXPECT_EQ(math_errors, 1);
}

TEST(Parser, VariablesStayForLaterParsesAndTheFirstEntryWins) {
  TMathParser p;
  p.AddVariable(u"HEF", 3, 80.0);
  p.AddVariable(u"D", 3, 12.0);
  p.AddVariable(u"H", 3, 200.0);
  p.SetParseString(u"1.5 * hef");
  p.Parse();
  EXPECT_EQ(static_cast<double>(p.ParseValue()), 120.0);
  p.SetParseString(u"2 * CCRSP");
  // The new formula is already set here, yet ParseValue still holds the 120 of the previous parse.
  // SetParseString must therefore leave the last result alone; chained formulas rely on it: CCRSP
  // becomes 120 and the parse gives 240.
  p.AddVariable(u"CCRSP", 3, static_cast<double>(p.ParseValue()));
  p.AddVariable(u"HEF", 3, 1.0);  // a second entry of a known name is never found
  p.Parse();
  EXPECT_EQ(static_cast<double>(p.ParseValue()), 240.0);
  p.SetParseString(u"HEF");
  p.Parse();
  // Still 80 and not the 1.0 of the second entry. To give a known name a new value, the variables
  // have to be cleared first.
  EXPECT_EQ(static_cast<double>(p.ParseValue()), 80.0);

  p.ClearVariables();
  // ClearVariables leaves the formula in place, so the second Parse works on "HEF" again and now
  // finds no such name.
  p.Parse();
  EXPECT_TRUE(p.ParseError());
  EXPECT_EQ(p.TokenError(), kParseOperandExpected);

  // Names are compared with the upper-cased formula: one registered in lower
  // case is never found, whatever case the formula uses.
  p.AddVariable(u"hef", 3, 80.0);
  for (const char16_t* formula : {u"hef", u"HEF"}) {
    p.SetParseString(formula);
    p.Parse();
    EXPECT_TRUE(p.ParseError());
  }
}

// ValueString writes the upper-cased formula with each known name replaced by its value and keeps
// the spacing. Names match as a whole, so HEFX, _HEF and HEF2 stay as they are; the unknown names
// make that parse fail, but the text is still produced.
TEST(Parser, ValueStringShowsTheValuesOfTheVariables) {
  struct Case {
    const char* formula;
    char16_t separator;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"hef + 2*do - HEFX + _HEF + HEF2", u'.', "100 + 2*12.50 - HEFX + _HEF + HEF2"},
      {"max(hef; do)", u',', "MAX(100; 12,50)"},
      {"PI * R^2", u'.', "3.142 * 1234.5680^2"},
      {"BIG + TINY + NEG", u'.', "1.234568E+7 + 0.00 + -2.500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    TMathParser p;
    // The second argument is the number of decimals shown. A whole number such as 100 appears
    // without any, while 12.5 with two becomes 12.50.
    p.AddVariable(u"HEF", 3, 100.0);
    p.AddVariable(u"DO", 2, 12.5);
    p.AddVariable(u"PI", 3, 3.14159265);
    // Values are cut to seven significant digits before the decimals are applied: 1234.56789
    // becomes 1234.568 and is padded to 1234.5680. BIG no longer fits that width as a plain number
    // and switches to the exponent form.
    p.AddVariable(u"R", 4, 1234.56789);
    p.AddVariable(u"BIG", 3, 12345678.5);
    p.AddVariable(u"TINY", 2, 0.001);
    p.AddVariable(u"NEG", 3, -2.5);
    p.SetDecimalSeparator(c.separator);
    p.SetParseString(U(c.formula));
    p.Parse();
    EXPECT_EQ(platform::Utf16ToUtf8(p.ValueString()), c.expected);
  }
}

TEST(Parser, OneCallForm) {
  const FormulaVariable vars[] = {{u"HEF", 100.0}, {u"DO", 12.0}};
  // The larger argument wins: 1.5 * 100 = 150 against 2 * 12 = 24.
  FormulaResult r = EvaluateFormula(u"max(1.5*hef; 2*do)", vars);
  EXPECT_FALSE(r.parse_error);
  EXPECT_EQ(r.value, 150.0L);
  // With DO at 12 the divisor is 0. The failure appears as a math error, and syntax_error stays at
  // kParseOk.
  r = EvaluateFormula(u"hef / (do - 12)", vars);
  EXPECT_TRUE(r.parse_error);
  EXPECT_TRUE(r.math_error);
  EXPECT_EQ(r.syntax_error, kParseOk);
  EXPECT_EQ(r.value, 0.0L);
  EXPECT_EQ(FormulaUpperCase(u"hef_ü1"), u"HEF_Ü1");
}

// A prepared formula gives what the parser gives, for every value of the
// variables: also where the text of a list's value joins the text around it
// or a negative value follows a unary minus.
TEST(Parser, PreparedFormulaGivesTheParsersValueAndFailure) {
  // The formulas cover cases where the text of a list's value changes the meaning. With HEF = 40,
  // MIN(HEF - 50; 3) is -10, so "2 MIN(...)" reads "2 -10" and is a subtraction; with HEF = 100 it
  // reads "2 3" and lacks an operator. Whether such a formula fails therefore depends on the
  // values, and a prepared formula cannot settle it in advance.
  const char* const formulas[] = {
      "1 + 2 * 3", "2 ^ 3 ^ 2", "-2 ^ 2", "2 ^ -2", "-(-5)", "(-2) ^ -2", "0 ^ 0", ".5 + 1", "1.5E2", "HEF + 2 * DO",
      "hef + 2 * do", "ABS(-3)", "ROUND(2.5)", "FLOOR(-2.5)", "2 * TRUNC(HEF / 30)", "MIN(3; 1 + 1; 5)",
      "MAX(2; MIN(4; 3))", "2 * MIN(-3; 1)", "MAX(HEF; 2 * DO) + MIN(1; 2)", "min(HEF/3; 50) * 3",
      "MAX(MIN(1; 2) * 4; (MIN(7; 8)))", "MIN (7)", "10 / 0", "HEF / (DO - 12)", "SQRT(DO - 20)", "LN(HEF)", "2 ^ HEF",
      "1E + 1", "!", "", "- - 5", "XMIN(1)", "0,5 * HEF", "2 HEF", "(1 + 2", "MIN(1; 2",
      "((((((((((((((1))))))))))))))", "MIN(1; 1 / 0)", "MIN(1; HEF / (DO - 12))", "MIN(;1)", "1 / 0 + )",
      // a negative value after a unary minus, or in the place of an operator
      "-MIN(HEF - 50; 3)", "2 MIN(HEF - 50; 3)", "MIN(HEF - 50; 3) ^ 2", "2 ^ MIN(DO - 13; 1)",
      // the value's text joins a number around it
      "MIN(HEF; 3)5", "MIN(HEF; 3).5", "MIN(HEF; 3)E2", ".MIN(HEF; 3)",
      // a value that is no number
      "MAX(2 ^ 16000; 1)", "MIN(HEF / 3; 1E300) * 3"};
  const std::u16string_view names[] = {u"HEF", u"DO"};
  for (const char* f : formulas) {
    // Prepared once, outside the loop over the values, so that nothing from one evaluation may
    // influence the next.
    const TCompiledFormula prepared(U(f), names);
    // The pairs are chosen to move formulas between success and failure: DO = 12 makes DO - 12
    // zero, DO = 20 brings SQRT(DO - 20) to its border, a HEF below 50 turns HEF - 50 negative,
    // and -7.25 is outside the range of LN.
    for (const auto& [hef, d0] : {std::pair{100.0, 12.0}, std::pair{40.0, 13.5}, std::pair{50.0, 20.0},
                                  std::pair{-7.25, 0.0}, std::pair{1e-3, 1e200}}) {
      SCOPED_TRACE(std::string(f) + " HEF=" + std::to_string(hef) + " DO=" + std::to_string(d0));
      TMathParser p;
      p.AddVariable(u"HEF", 3, hef);
      p.AddVariable(u"DO", 3, d0);
      p.SetParseString(U(f));
      p.Parse();
      // The values are matched to the names by position, so the order has to be that of the names
      // array: HEF, then DO.
      const double values[] = {hef, d0};
      const TCompiledFormula::Result r = prepared.Evaluate(values);
      EXPECT_EQ(r.failed, p.ParseError());
      // The comparison is exact, without tolerance: the prepared form has to reproduce the
      // 15-digit rounding of list values too, and must give zero where the parser fails.
      EXPECT_EQ(r.value, p.ParseValue());
    }
  }
}

}  // namespace
}  // namespace parser_test
}  // namespace velta::store
