// Formula evaluator: a formula string with named variables evaluates to one
// number. The anchor catalogue keeps some product values as formulas in the
// anchor's variables ("0.5*HEF+2*DO"), and the TR 029 design evaluates the
// splitting formulas of the anchor data with it.
//
// Syntax: numbers with "." as the decimal separator whatever the locale
// (".5", "1.5E-3"), variables, + - * / and ^ (power, right-associative),
// unary minus on one operand (-2^2 is 4), parentheses, the functions ABS,
// ATAN, COS, EXP, LN, ROUND, SIN, SQRT, SQR, FLOOR, CEIL, INT, FRAC, TRUNC and
// the lists MIN(a; b; ...) and MAX(a; b; ...). Identifiers are upper-cased
// before they are compared, so variables are registered in upper case.
//
// A failed parse leaves ParseValue() at 0 and ParseError() true; the caller
// decides what that means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velta::store {

// Syntax error codes (TMathParser::TokenError).
inline constexpr int kParseOk = 0;
inline constexpr int kParseStackFull = 1;  // nested too deeply
inline constexpr int kParseOperandExpected = 3;
inline constexpr int kParseOperatorExpected = 4;    // an operator or the end
inline constexpr int kParseOpenParenExpected = 5;   // after a function name
inline constexpr int kParseCloseParenExpected = 6;  // an operator or ")"
inline constexpr int kParseFormulaTooLong = 7;

// Limits for formulas from outside (catalogue files): longer formulas, or
// formulas whose parentheses nest deeper, are refused with a syntax error
// (kParseFormulaTooLong, kParseStackFull) before anything is evaluated.
inline constexpr size_t kMaxFormulaLength = 4096;
inline constexpr int kMaxFormulaNesting = 64;

// One variable: its name, the decimal places with which its value stands in
// for the name in ValueString(), its value.
struct Tname_wert_NK {
  uint8_t FNK = 0;
  std::u16string FName;
  double FWert = 0.0;
};

class TMathParser {
 public:
  using ParseErrorHandler = std::function<void(TMathParser& sender, int error_code)>;
  using MathErrorHandler = std::function<void(TMathParser& sender)>;

  TMathParser() = default;

  // Appends a variable. A name registered twice is found at its first entry;
  // a name with lower-case letters is never found.
  void AddVariable(std::u16string_view name, uint8_t decimal_places, double value);
  void ClearVariables() { variables_.clear(); }
  const std::vector<Tname_wert_NK>& Variables() const { return variables_; }

  const std::u16string& ParseString() const { return input_; }
  void SetParseString(std::u16string_view formula) { input_.assign(formula); }

  // Builds ValueString(), then evaluates the formula. Never throws for any
  // formula; the outcome is in ParseValue(), ParseError(), MathError().
  void Parse();

  long double ParseValue() const { return parse_value_; }
  bool ParseError() const { return parse_error_; }
  bool MathError() const { return math_error_; }
  // The syntax error code of the last parse (0: none) and the 1-based
  // position of the offending token in the formula that was evaluated (the
  // formula after the MIN/MAX lists were replaced by their values).
  int TokenError() const { return token_error_; }
  size_t ErrorPosition() const { return error_position_; }

  // The upper-cased formula with every variable name replaced by its value
  // (for display).
  const std::u16string& ValueString() const { return value_string_; }
  // The decimal separator of ValueString() (the user's; '.' until set).
  void SetDecimalSeparator(char16_t separator) { decimal_separator_ = separator; }

  // Optional notifications at the end of a failed parse: a syntax error with
  // its code, a math error (division by 0, a value out of a function's range,
  // a number that cannot be read, the "!" token).
  ParseErrorHandler OnParseError;
  MathErrorHandler OnMathError;

 private:
  struct Outcome;
  Outcome CoreParse(std::u16string formula, int depth);
  std::u16string ReduceMinMax(std::u16string formula, int depth);
  void BuildValueString();

  std::u16string input_;
  std::vector<Tname_wert_NK> variables_;
  std::u16string value_string_;
  char16_t decimal_separator_ = u'.';
  long double parse_value_ = 0;
  bool parse_error_ = false;
  bool math_error_ = false;
  int token_error_ = kParseOk;
  size_t error_position_ = 0;
};

// One-call form: evaluates `formula` with the given variables (names as
// registered, so in upper case).
struct FormulaVariable {
  std::u16string_view name;
  double value = 0.0;
};
struct FormulaResult {
  long double value = 0;  // 0 after any failure
  bool parse_error = false;
  bool math_error = false;
  int syntax_error = kParseOk;
};
FormulaResult EvaluateFormula(std::u16string_view formula, std::span<const FormulaVariable> variables);

// A formula prepared once for many evaluations with changing values of its
// variables (the TR 029 design evaluates the catalogue's splitting formulas
// at every step of its depth search). Evaluate gives the value and the
// failure that TMathParser::Parse gives for the same formula with the
// variables registered in the same order; it builds no ValueString and calls
// no handler.
class TCompiledFormula {
 public:
  TCompiledFormula() = default;
  // names: the variables in registration order, in upper case.
  TCompiledFormula(std::u16string_view formula, std::span<const std::u16string_view> names);

  struct Result {
    long double value = 0;  // 0 after any failure
    bool failed = false;    // a syntax or a math error
  };
  // values: one per name, in the same order.
  Result Evaluate(std::span<const double> values) const;

  // One step of a prepared formula on a value stack.
  struct Op {
    enum Kind : uint8_t { Const, Var, Slot, Add, Sub, Mul, Div, Pow, Neg, Func } kind = Const;
    uint8_t function = 0;            // Func: the function
    bool after_unary_minus = false;  // Slot: its text follows a unary minus
    uint32_t index = 0;              // Var, Slot
    long double value = 0;           // Const
  };
  struct Program {
    std::vector<Op> ops;
    bool fails = false;  // a failure that no value changes
  };
  // A MIN or MAX call: its value stands in the text of the formula.
  struct Call {
    bool is_min = false;
    std::vector<Program> arguments;
  };

 private:
  Program CompileText(std::u16string formula, int depth);
  std::u16string ReduceMinMax(std::u16string formula, int depth, bool& interpret);

  std::u16string formula_;
  std::vector<std::u16string> names_;
  std::vector<Call> calls_;
  Program top_;
  // A formula whose meaning depends on the values beyond what the program
  // records is evaluated by the parser each time.
  bool interpret_ = true;
};

// The upper-casing that identifiers get (one UTF-16 unit to one, the same for
// every locale): callers upper-case their variable names with it.
std::u16string FormulaUpperCase(std::u16string_view text);

}  // namespace velta::store
