/*
 * Evaluates arithmetic formulas with named variables, either straight from the text or from a
 * recorded program. Both ways replace MIN and MAX calls first, because the grammar has no argument
 * lists, and then run Machine, a shift-reduce parser that computes values while it reduces.
 * TMathParser writes a call's value back into the text; TCompiledFormula puts a numbered mark
 * there, lets Machine record postfix operations once and replays them in Evaluate. PowerOf,
 * ApplyFunction and FindCall serve both ways, but the two ReduceMinMax methods have to be kept in
 * step by hand. A failure gives the value 0 and an error flag.
 */
#include "objectstore/parser.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/number_text.h"

namespace velta::store {
namespace {

// ---------------------------------------------------------------------------
// Characters. Letters and upper case follow Unicode (the same for every
// locale of the user); one UTF-16 unit maps to one.

locale_t UnicodeCType() {
  // Created once and kept for the life of the process. newlocale gives null when it cannot provide
  // the locale, and the callers then fall back to fixed Latin-1 ranges.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

// The noncharacters U+FDD0 .. U+FDEF are no letters and have no case.
bool IsNoncharacter(char16_t c) { return c >= 0xFDD0 && c <= 0xFDEF; }

bool IsLetter(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  // Half of a surrogate pair is no letter on its own, so a character beyond U+FFFF cannot be part
  // of an identifier.
  if ((c >= 0xD800 && c <= 0xDFFF) || IsNoncharacter(c)) return false;
  if (const locale_t loc = UnicodeCType()) return iswalpha_l(static_cast<wint_t>(c), loc) != 0;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsIdentChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_'; }

char16_t UpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if ((c >= 0xD800 && c <= 0xDFFF) || IsNoncharacter(c)) return c;
  if (const locale_t loc = UnicodeCType()) {
    const wint_t u = towupper_l(static_cast<wint_t>(c), loc);
    // A capital beyond 16 bits would not fit one unit. Keeping c leaves the length unchanged, so
    // positions in the upper-cased text match the original.
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
  }
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
  return c;
}

// ---------------------------------------------------------------------------
// Number texts.

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Decimal digits and exponent of v rounded to `digits` significant digits:
// v = 0.d1d2d3... * 10^(exponent + 1). Trailing zeros are dropped.
struct Decimal {
  bool negative = false;
  std::string digits;  // at least one digit, "0" for zero
  int exponent = 0;    // the power of ten of the first digit
};

// Lets to_chars do the rounding and takes its text apart: 1234.5 at 7 digits prints as
// 1.234500e+03 and becomes the digits "12345" with exponent 3.
Decimal ToDecimal(long double v, int digits) {
  Decimal d;
  d.negative = std::signbit(v) && v != 0;
  if (v == 0) {
    d.digits = "0";
    return d;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, digits - 1);
  // d.ddddde[+-]x
  const std::string s(buf, res.ptr);
  const size_t e = s.find('e');
  d.digits = s.substr(0, 1) + (digits > 1 ? s.substr(2, e - 2) : std::string());
  d.exponent = std::stoi(s.substr(e + 1));
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string NonFinite(long double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// The general number format with 15 significant digits: plain notation for
// values from 1E-5 to below 1E15, otherwise "1.5E20" / "1E-7".
std::string FormatGeneral(long double v) { return platform::FormatGeneralNumber(v); }

// Fixed notation with `decimals` places after the value is rounded to 7
// significant digits; values with more than 7 whole digits in the
// scientific form.
std::string FormatFixed7(long double v, int decimals) {
  if (!std::isfinite(v)) return NonFinite(v);
  const Decimal d = ToDecimal(v, 7);
  // Seven digits cannot fill eight whole places, so 12345678.9 comes out as 1.234568E+7 and
  // decimals plays no part.
  if (d.exponent >= 7) {
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += "E+";
    out += std::to_string(d.exponent);
    return out;
  }
  // Reads the rounded digits back as a whole number with an exponent, so that the places are cut
  // from the rounded value: 3.14159265 becomes 3141593e-6, and two places then show 3.14.
  const std::string text =
      (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1);
  long double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  char buf[64];
  // With at most 7 whole digits here, the cap of 18 places keeps the text inside buf.
  const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, std::min(decimals, 18));
  std::string out(buf, res.ptr);
  // A value that rounds to zero at these places shows without a sign.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

// ---------------------------------------------------------------------------
// Tokens and the shift-reduce machine.

enum class TokenType { Plus, Minus, Times, Divide, Expo, OParen, CParen, Num, Func, EOL, Bad, ERR };

// Recorded operations store these values as uint8_t and Run casts them back, so the list must fit
// into 256 entries.
enum class Function { Abs, Atan, Cos, Exp, Ln, Round, Sin, Sqrt, Sqr, Floor, Ceil, Int, Frac, Min, Max, Trunc };

struct FunctionName {
  std::u16string_view name;
  Function function;
};

// Names are compared as whole words, so SQR and SQRT do not clash whatever their order.
constexpr FunctionName kFunctions[] = {
    {u"ABS", Function::Abs},   {u"ATAN", Function::Atan},   {u"COS", Function::Cos},   {u"EXP", Function::Exp},
    {u"LN", Function::Ln},     {u"ROUND", Function::Round}, {u"SIN", Function::Sin},   {u"SQRT", Function::Sqrt},
    {u"SQR", Function::Sqr},   {u"FLOOR", Function::Floor}, {u"CEIL", Function::Ceil}, {u"INT", Function::Int},
    {u"FRAC", Function::Frac}, {u"MIN", Function::Min},     {u"MAX", Function::Max},   {u"TRUNC", Function::Trunc},
};

// Serves both as the current token and as a stack entry. For a number token, -1 in both variable
// and call means a literal; the two fields matter while a program is recorded.
struct TokenRec {
  int state = 0;
  long double value = 0;
  Function function = Function::Abs;
  int variable = -1;  // the variable a number token stands for
  int call = -1;      // the MIN or MAX call a number token stands for
};

// Largest argument of EXP and product ln(base) * exponent of a power: the
// range of the 80-bit extended type.
constexpr long double kExpLimit = 11356.0L;

// Squares and multiplies, keeping result * b^y equal to base^|exponent|. For exponent 10, y goes
// 10, 5, 4, 2, 1, 0 and result collects base^2 and then base^8. Exponent 0 gives 1, and a negative
// exponent takes the reciprocal at the end. The exponent must not be the smallest long long, whose
// negation overflows; PowerOf keeps it within 2147483647 either way.
long double IntPower(long double base, long long exponent) {
  unsigned long long y =
      exponent < 0 ? static_cast<unsigned long long>(-exponent) : static_cast<unsigned long long>(exponent);
  long double b = base;
  long double result = 1.0L;
  while (y > 0) {
    while ((y & 1) == 0) {
      y >>= 1;
      b *= b;
    }
    --y;
    result *= b;
  }
  return exponent < 0 ? 1.0L / result : result;
}

// Sets math_error on a failure and leaves it alone otherwise, so one flag can gather the errors of
// a whole formula.
long double PowerOf(long double base, long double exponent, bool& math_error) {
  if (base > 0) {
    const long double product = std::log(base) * exponent;
    // The test is written in the negative so that a NaN product, which fails both comparisons,
    // counts as an error too.
    if (!(product >= -kExpLimit && product <= kExpLimit)) {
      math_error = true;
      return 0;
    }
    return std::exp(product);
  }
  // Stands before the test for base 0, so 0^0 gives 1.
  if (exponent == 0) return 1;
  if (base == 0) {
    if (exponent > 0) return 0;
    math_error = true;  // 0 to a negative power
    return 0;
  }
  if (std::trunc(exponent) != exponent) {
    math_error = true;  // a negative base needs a whole exponent
    return 0;
  }
  // Repeated multiplication keeps the sign right for a negative base: (-2)^3 gives -8, where the
  // logarithm used above has no value.
  if (std::fabs(exponent) <= 2147483647.0L) return IntPower(base, static_cast<long long>(exponent));
  return std::pow(base, exponent);
}

long double ApplyFunction(Function f, long double x, bool& math_error) {
  // Checks the argument before the function runs; a NaN fails both comparisons and is an error as
  // well.
  auto in = [&](long double lo, long double hi) {
    if (x >= lo && x <= hi) return true;
    math_error = true;
    return false;
  };
  switch (f) {
    case Function::Abs: return std::fabs(x);
    case Function::Atan: return std::atan(x);
    // Cuts toward zero, so -2.7 gives -2, while FLOOR gives -3.
    case Function::Int: return std::trunc(x);
    case Function::Frac: return x - std::trunc(x);
    case Function::Cos: return in(-9e18L, 9e18L) ? std::cos(x) : 0;
    case Function::Sin: return in(-9e18L, 9e18L) ? std::sin(x) : 0;
    case Function::Exp: return in(-kExpLimit, kExpLimit) ? std::exp(x) : 0;
    case Function::Ln:
      if (x > 0) return std::log(x);
      math_error = true;
      return 0;
    case Function::Sqrt:
      if (x >= 0) return std::sqrt(x);
      math_error = true;
      return 0;
    // The bound keeps the square at 1E4932 or less, still inside the 80-bit range.
    case Function::Sqr: return in(-1E2466L, 1E2466L) ? x * x : 0;
    // nearbyint follows the current rounding mode; in the default mode halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    case Function::Round: return in(-2147483647.0L, 2147483647.0L) ? std::nearbyint(x) : 0;
    case Function::Floor: return in(-2147483647.0L, 2147483647.0L) ? std::floor(x) : 0;
    case Function::Ceil: return in(-2147483647.0L, 2147483647.0L) ? std::ceil(x) : 0;
    case Function::Trunc: return std::trunc(x);
    case Function::Min:
    case Function::Max: return x;  // a list of one (written with a blank before "(")
  }
  return x;
}

// The character that marks the value of a MIN or MAX call in a prepared
// formula (a noncharacter, never part of a formula of the catalogue).
constexpr char16_t kCallMark = 0xFDD0;

// The stack holds parser states together with their values, so the result is ready when the parse
// ends. An arithmetic error sets math_error_ and goes on with 0, which means a syntax error
// further on is still found and both errors can be set. A syntax error stops at once.
class Machine {
 public:
  // Keeps references to the text and the variables, so both must outlive the machine and stay
  // unchanged while it runs.
  Machine(const std::u16string& text, const std::vector<Tname_wert_NK>& variables)
      : text_(text), variables_(variables) {}

  // Runs the parse; afterwards value(), math_error(), token_error().
  void Run() {
    Push(TokenRec{0});
    NextToken();
    while (!done_) Step();
  }

  // Records the operations of the parse into `program` (a prepared
  // formula): the variables and the marked calls become operands.
  void Record(TCompiledFormula::Program* program) { program_ = program; }
  // A failure that no value of a variable changes (a number that cannot be
  // read, the "!" token).
  bool fixed_math_error() const { return fixed_math_error_; }
  // The parse failed at a call's value, where the text of a negative value
  // would have parsed differently.
  bool value_dependent() const { return value_dependent_; }

  // Stays 0 unless the parse reached the end of the text; after a math error it may hold a number
  // without meaning, which CoreParse replaces with 0.
  long double value() const { return value_; }
  bool math_error() const { return math_error_; }
  int token_error() const { return token_error_; }
  // Counts from 1 and points at the token that stopped the parse, behind the blanks before it.
  size_t error_position() const { return token_start_ + 1; }

 private:
  // Acts on the state on top of the stack and the waiting token. The grammar is E: E+T, E-T, T; T:
  // T*F, T/F, F; F: D^F, D; D: -G, G; G: H; H: (E), a number, a function with (E). The power
  // therefore groups to the right, 2^3^2 being 2^9 = 512, and a sign binds tighter than the power,
  // so -2^2 gives 4.
  void Step() {
    const int state = stack_[top_ - 1].state;
    switch (state) {
      case 0:
      case 9:
      case 12:
      case 13:
      case 14:
      case 15:
      case 16:
      case 20:
        switch (token_) {
          case TokenType::Minus: Shift(5); break;
          case TokenType::OParen: Shift(9); break;
          case TokenType::Num: ShiftNumber(); break;
          case TokenType::Func: Shift(11); break;
          case TokenType::ERR:
            math_error_ = fixed_math_error_ = true;
            done_ = true;
            break;
          default: Fail(kParseOperandExpected);
        }
        break;
      // Behind a sign a second minus is refused: "2--3" is 2 less -3, but "--3" is an error.
      case 5:
        switch (token_) {
          case TokenType::OParen: Shift(9); break;
          case TokenType::Num: ShiftNumber(); break;
          case TokenType::Func: Shift(11); break;
          default: Fail(kParseOperandExpected);
        }
        break;
      case 1:
        switch (token_) {
          case TokenType::EOL:
            value_ = stack_[top_ - 1].value;
            done_ = true;
            break;
          case TokenType::Plus: Shift(12); break;
          case TokenType::Minus: Shift(13); break;
          default: Fail(kParseOperatorExpected);
        }
        break;
      case 2:
      case 21:
      case 22:
        // A finished term waits for a following * or / before it joins a sum, which makes 1+2*3
        // come out as 7.
        if (token_ == TokenType::Times) {
          Shift(14);
        } else if (token_ == TokenType::Divide) {
          Shift(15);
        } else {
          Reduce(state == 2 ? 3 : state == 21 ? 1 : 2);
        }
        break;
      // States with a single possible reduction do not look at the token. In "2 3" the 2 is
      // reduced up to state 1 before the second number is refused there.
      case 3: Reduce(6); break;
      case 4:
        if (token_ == TokenType::Expo) {
          Shift(16);
        } else {
          Reduce(8);
        }
        break;
      case 6: Reduce(10); break;
      case 8: Reduce(12); break;
      case 10: Reduce(15); break;
      case 17: Reduce(9); break;
      case 23: Reduce(4); break;
      case 24: Reduce(5); break;
      case 25: Reduce(7); break;
      case 27: Reduce(14); break;
      case 29: Reduce(16); break;
      case 11:
        if (token_ == TokenType::OParen) {
          Shift(20);
        } else {
          Fail(kParseOpenParenExpected);
        }
        break;
      case 19:
      case 28:
        switch (token_) {
          case TokenType::Plus: Shift(12); break;
          case TokenType::Minus: Shift(13); break;
          // State 19 stands behind "(" and state 28 behind a function's "(", so the closing
          // parenthesis leads to different reductions.
          case TokenType::CParen: Shift(state == 19 ? 27 : 29); break;
          default: Fail(kParseCloseParenExpected);
        }
        break;
      default: throw std::logic_error("formula parser: bad token state");
    }
  }

  void Fail(int code) {
    token_error_ = code;
    done_ = true;
    // A call's value can be the failing token and still parse as text: "2 MIN(X;3)" becomes "2 -5"
    // for X = -5, which gives -3, but "2 1" for X = 1, which fails. No fixed program covers both
    // cases, so such a formula goes to the parser.
    if (program_ != nullptr && token_ == TokenType::Num && current_.call >= 0) value_dependent_ = true;
  }

  void ShiftNumber() {
    if (program_ != nullptr) {
      using Op = TCompiledFormula::Op;
      Op op;
      if (current_.call >= 0) {
        op.kind = Op::Slot;
        op.index = static_cast<uint32_t>(current_.call);
        // The state below the number shows whether a sign stands directly before it; Run needs
        // this because the text of a negative value would then give "--".
        op.after_unary_minus = stack_[top_ - 1].state == 5;
      } else if (current_.variable >= 0) {
        op.kind = Op::Var;
        op.index = static_cast<uint32_t>(current_.variable);
      } else {
        op.value = current_.value;
      }
      program_->ops.push_back(op);
    }
    Shift(10);
  }

  // Runs at the moment of reduction, when the operands are already recorded, so the program comes
  // out in postfix order: "1+2*X" gives 1, 2, X, Mul, Add. Productions that merely pass a value
  // on, parentheses among them, record nothing.
  void RecordReduction(int p, Function f) {
    using Op = TCompiledFormula::Op;
    Op op;
    switch (p) {
      case 1: op.kind = Op::Add; break;
      case 2: op.kind = Op::Sub; break;
      case 4: op.kind = Op::Mul; break;
      case 5: op.kind = Op::Div; break;
      case 7: op.kind = Op::Pow; break;
      case 9: op.kind = Op::Neg; break;
      case 16:
        op.kind = Op::Func;
        op.function = static_cast<uint8_t>(f);
        break;
      default: return;
    }
    program_->ops.push_back(op);
  }

  bool Push(const TokenRec& rec) {
    // Can be true for a shift only, because Reduce takes at least one entry off before it pushes.
    if (top_ == stack_.size()) {
      Fail(kParseStackFull);
      return false;
    }
    stack_[top_++] = rec;
    return true;
  }

  void Shift(int state) {
    current_.state = state;
    // The next token is read only after a successful push, so a full stack reports the position of
    // the token that found no room.
    if (Push(current_)) NextToken();
  }

  // Pops the right-hand side of production p, computes its value and pushes
  // the result with the goto state of p.
  void Reduce(int p) {
    const TokenRec* s = stack_.data();
    const size_t t = top_ - 1;  // index of the top entry
    long double v = 0;
    size_t pop = 1;
    switch (p) {
      case 1:
        v = s[t - 2].value + s[t].value;
        pop = 3;
        break;
      case 2:
        v = s[t - 2].value - s[t].value;
        pop = 3;
        break;
      case 4:
        v = s[t - 2].value * s[t].value;
        pop = 3;
        break;
      case 5:
        // v stays 0 and the parse goes on; the flag makes the whole result fail at the end.
        if (s[t].value == 0) {
          math_error_ = true;
        } else {
          v = s[t - 2].value / s[t].value;
        }
        pop = 3;
        break;
      case 7:
        v = Power(s[t - 2].value, s[t].value);
        pop = 3;
        break;
      case 9:
        v = -s[t].value;
        pop = 2;
        break;
      case 14:
        v = s[t - 1].value;
        pop = 3;
        break;
      case 16:
        // The function sits in the entry of its name, three below the closing parenthesis, and the
        // argument one below it.
        v = Apply(s[t - 3].function, s[t - 1].value);
        pop = 4;
        break;
      case 3:
      case 6:
      case 8:
      case 10:
      case 12:
      case 15: v = s[t].value; break;
      default: throw std::logic_error("formula parser: invalid reduction");
    }
    // Has to come before the push below, which overwrites the entry that holds the function.
    if (program_ != nullptr) RecordReduction(p, p == 16 ? s[t - 3].function : Function::Abs);
    top_ -= pop;
    TokenRec rec;
    rec.value = v;
    // The next state depends on the entry uncovered by the pop, so top_ must be lowered first.
    rec.state = Goto(p, stack_[top_ - 1].state);
    Push(rec);
  }

  // Productions are numbered in groups by their left-hand side, which is why ranges of p are
  // enough here. A pair without an entry cannot come from the tables in Step and throws.
  static int Goto(int p, int from) {
    const bool operand_state = from == 0 || from == 9 || from == 20;
    const bool after_operator = from >= 12 && from <= 16;
    if (p <= 3) {  // E
      if (from == 0) return 1;
      if (from == 9) return 19;
      if (from == 20) return 28;
    } else if (p <= 6) {  // T
      if (operand_state) return 2;
      if (from == 12) return 21;
      if (from == 13) return 22;
    } else if (p <= 8) {  // F
      if (operand_state || from == 12 || from == 13) return 3;
      if (from == 14) return 23;
      if (from == 15) return 24;
      if (from == 16) return 25;
    } else if (p <= 10) {  // D
      if (operand_state || after_operator) return 4;
    } else if (p <= 12) {  // G
      if (operand_state || after_operator) return 6;
      if (from == 5) return 17;
    } else {  // H
      if (operand_state || after_operator || from == 5) return 8;
    }
    throw std::logic_error("formula parser: bad token state");
  }

  long double Power(long double base, long double exponent) { return PowerOf(base, exponent, math_error_); }

  long double Apply(Function f, long double x) { return ApplyFunction(f, x, math_error_); }

  void NextToken() {
    const size_t n = text_.size();
    while (pos_ < n && text_[pos_] == u' ') ++pos_;
    token_start_ = pos_;
    // Clears the fields of the previous token, so a literal does not inherit its variable or call
    // number.
    current_ = TokenRec{};
    if (pos_ >= n) {
      token_ = TokenType::EOL;
      return;
    }
    // Marks count only while recording. In a plain parse the character falls through to Bad, being
    // neither letter nor digit.
    if (program_ != nullptr && text_[pos_] == kCallMark) {
      // A marked call: its number up to the closing mark.
      size_t k = pos_ + 1;
      int call = 0;
      while (k < n && IsDigit(text_[k])) call = call * 10 + (text_[k++] - u'0');
      pos_ = k < n ? k + 1 : k;
      token_ = TokenType::Num;
      current_.call = call;
      return;
    }
    const char16_t c = UpperChar(text_[pos_]);
    if (c == u'!') {
      token_ = TokenType::ERR;
      // pos_ stays on the "!", which does not matter because no state shifts this token and the
      // parse ends.
      return;
    }
    if (IsDigit(c) || c == u'.') {
      ReadNumber();
      return;
    }
    if (IsLetter(c) || c == u'_') {
      ReadIdentifier();
      return;
    }
    ++pos_;
    switch (c) {
      case u'(': token_ = TokenType::OParen; break;
      case u')': token_ = TokenType::CParen; break;
      case u'*': token_ = TokenType::Times; break;
      case u'+': token_ = TokenType::Plus; break;
      case u'-': token_ = TokenType::Minus; break;
      case u'/': token_ = TokenType::Divide; break;
      case u'^': token_ = TokenType::Expo; break;
      default: --pos_; token_ = TokenType::Bad;
    }
  }

  void ReadNumber() {
    const size_t n = text_.size();
    std::string number;
    bool point = false;
    // A second point ends the number: "1.2.3" reads as 1.2 followed by .3, and the parse then
    // misses an operator.
    while (pos_ < n && (IsDigit(text_[pos_]) || (text_[pos_] == u'.' && !point))) {
      if (text_[pos_] == u'.') point = true;
      number += static_cast<char>(text_[pos_++]);
    }
    if (number == ".") {
      token_ = TokenType::Bad;
      return;
    }
    if (pos_ < n && (text_[pos_] == u'E' || text_[pos_] == u'e')) {
      number += 'E';
      ++pos_;
      if (pos_ < n && (text_[pos_] == u'+' || text_[pos_] == u'-')) number += static_cast<char>(text_[pos_++]);
      // Takes at most four exponent digits, so "1E12345" reads as 1E1234 followed by the number 5.
      for (int k = 0; k < 4 && pos_ < n && IsDigit(text_[pos_]); ++k) number += static_cast<char>(text_[pos_++]);
    }
    if (number[0] == '.') number.insert(number.begin(), '0');
    token_ = TokenType::Num;
    long double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // Catches both an exponent without digits, such as "2E+", and a value out of range, such as
    // 1E5000. This is a math error and a fixed one, as no variable can change it.
    if (ec != std::errc() || end != number.data() + number.size()) {
      math_error_ = fixed_math_error_ = true;
      v = 0;
    }
    current_.value = v;
  }

  void ReadIdentifier() {
    const size_t n = text_.size();
    std::u16string name;
    while (pos_ < n && IsIdentChar(text_[pos_])) name += UpperChar(text_[pos_++]);
    // Functions are looked up first, so a variable named like a function is not reached.
    for (const auto& f : kFunctions) {
      if (name == f.name) {
        token_ = TokenType::Func;
        current_.function = f.function;
        return;
      }
    }
    for (size_t k = 0; k < variables_.size(); ++k) {
      // Compares the stored name with an upper-cased word, so a variable is found only if its name
      // was added in upper case. Among equal names the first one added counts.
      if (variables_[k].FName == name) {
        token_ = TokenType::Num;
        current_.value = variables_[k].FWert;
        current_.variable = static_cast<int>(k);
        return;
      }
    }
    token_ = TokenType::Bad;
  }

  const std::u16string& text_;
  const std::vector<Tname_wert_NK>& variables_;
  // The start entry, thirteen open parentheses and one number fill the stack exactly; a fourteenth
  // parenthesis leaves no room for the number and gives kParseStackFull.
  std::array<TokenRec, 15> stack_{};
  size_t top_ = 0;
  size_t pos_ = 0;
  size_t token_start_ = 0;
  TokenType token_ = TokenType::EOL;
  TokenRec current_;
  long double value_ = 0;
  bool math_error_ = false;
  int token_error_ = kParseOk;
  bool done_ = false;
  TCompiledFormula::Program* program_ = nullptr;
  bool fixed_math_error_ = false;
  bool value_dependent_ = false;
};

// Deepest nesting of parentheses in the text.
int NestingDepth(std::u16string_view text) {
  int depth = 0;
  int deepest = 0;
  for (char16_t c : text) {
    // Counts open parentheses, not pairs: "(a)(b)" has depth 1 and "((a))" depth 2. A closing one
    // without an opening one is passed over and left for the parse to report.
    if (c == u'(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == u')' && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// Position of a MIN( or MAX( call in the upper-cased text: only the first
// occurrence of the text counts, and only when no identifier character stands
// directly before it.
size_t FindCall(const std::u16string& up, std::u16string_view call) {
  const size_t at = up.find(call);
  if (at == std::u16string::npos) return at;
  if (at > 0 && IsIdentChar(up[at - 1])) return std::u16string::npos;
  return at;
}

}  // namespace

std::u16string FormulaUpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperChar(c);
  return out;
}

// Handed back by value because the parser's own result members are overwritten by the parses of
// MIN and MAX arguments.
struct TMathParser::Outcome {
  long double value = 0;
  bool math_error = false;
  int token_error = kParseOk;
};

void TMathParser::AddVariable(std::u16string_view name, uint8_t decimal_places, double value) {
  variables_.push_back(Tname_wert_NK{decimal_places, std::u16string(name), value});
}

void TMathParser::Parse() {
  // Comes before the limits are checked, so the value string exists for a refused formula too.
  BuildValueString();
  if (input_.size() > kMaxFormulaLength || NestingDepth(input_) > kMaxFormulaNesting) {
    const int code = input_.size() > kMaxFormulaLength ? kParseFormulaTooLong : kParseStackFull;
    parse_value_ = 0;
    parse_error_ = true;
    math_error_ = false;
    token_error_ = code;
    error_position_ = 1;
    // The members are set before the handler is called, so it can read the final state from the
    // parser.
    if (OnParseError) OnParseError(*this, code);
    return;
  }
  CoreParse(input_, 0);
}

// Calls itself through ReduceMinMax for the arguments of MIN and MAX. Every level writes the
// result members and fires the handlers, but only after its arguments are done, so the outermost
// result is the one that remains. A failing argument thus reaches the handlers before the formula
// around it does.
TMathParser::Outcome TMathParser::CoreParse(std::u16string formula, int depth) {
  Outcome out;
  size_t error_position = 0;
  if (depth > kMaxFormulaNesting) {
    out.token_error = kParseStackFull;  // cannot happen after the check in Parse
  } else {
    formula = ReduceMinMax(std::move(formula), depth);
    Machine machine(formula, variables_);
    machine.Run();
    out.value = machine.value();
    out.math_error = machine.math_error();
    out.token_error = machine.token_error();
    // The position counts in the reduced text, after the calls have been replaced by their values.
    if (out.token_error != kParseOk) error_position = machine.error_position();
  }
  const bool failed = out.math_error || out.token_error != kParseOk;
  if (failed) out.value = 0;
  parse_value_ = out.value;
  parse_error_ = failed;
  math_error_ = out.math_error;
  token_error_ = out.token_error;
  error_position_ = error_position;
  if (out.token_error != kParseOk && OnParseError) OnParseError(*this, out.token_error);
  if (out.math_error && OnMathError) OnMathError(*this);
  return out;
}

// Replaces one call per round by the text of its value until none is found. MIN goes first even
// inside a MAX: "MAX(1;MIN(2;3))" becomes "MAX(1;2)" and then "2". Calls left inside an argument
// are resolved by the CoreParse of that argument.
std::u16string TMathParser::ReduceMinMax(std::u16string formula, int depth) {
  for (;;) {
    std::u16string up = FormulaUpperCase(formula);
    const size_t min_at = FindCall(up, u"MIN(");
    const size_t max_at = FindCall(up, u"MAX(");
    const bool is_min = min_at != std::u16string::npos;
    const size_t at = is_min ? min_at : max_at;
    if (at == std::u16string::npos) return formula;

    // The argument text up to the matching closing parenthesis.
    const size_t args_begin = at + 4;
    size_t close = args_begin;
    for (int level = 1; close < up.size(); ++close) {
      if (up[close] == u'(') {
        ++level;
      } else if (up[close] == u')' && --level == 0) {
        break;
      }
    }
    if (close >= up.size()) return up;  // unbalanced: the parse reports it

    // Arguments between the semicolons outside parentheses.
    std::vector<std::u16string> arguments;
    size_t arg_begin = args_begin;
    // Runs up to and including the closing parenthesis, which ends the last argument. "MIN()"
    // therefore has one empty argument, and that fails as a missing operand.
    for (size_t k = args_begin, level = 0; k <= close; ++k) {
      if (up[k] == u'(') {
        ++level;
      } else if (up[k] == u')' && level > 0) {
        --level;
      } else if ((up[k] == u';' && level == 0) || k == close) {
        arguments.push_back(up.substr(arg_begin, k - arg_begin));
        arg_begin = k + 1;
      }
    }

    bool syntax_error = false;
    bool math_error = false;
    long double result = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
      const Outcome o = CoreParse(std::move(arguments[i]), depth + 1);
      syntax_error = syntax_error || o.token_error != kParseOk;
      math_error = math_error || o.math_error;
      if (i == 0 || (is_min ? o.value < result : o.value > result)) result = o.value;
    }
    std::string text;
    // The word spoils the text on purpose: "Parse_error0" reads as an unknown identifier, so the
    // formula around the call fails with a token error. A math error in an argument also reaches
    // the outer formula in this way.
    if (syntax_error) text += "Parse_error";
    if (math_error) text += "Math_error";
    text += FormatGeneral(result);
    up.replace(at, close + 1 - at, Ascii(text));
    formula = std::move(up);
  }
}

// Builds the formula with values in place of names for display. With X = 3.14159 at two places and
// a comma as separator, "2*X" becomes "2*3,14". Points written in the formula itself stay as they
// are, and unknown words are copied in upper case.
void TMathParser::BuildValueString() {
  const std::u16string up = FormulaUpperCase(input_);
  std::u16string out;
  out.reserve(up.size());
  size_t k = 0;
  while (k < up.size()) {
    if (!IsIdentChar(up[k])) {
      out += up[k++];
      continue;
    }
    size_t end = k;
    while (end < up.size() && IsIdentChar(up[end])) ++end;
    const std::u16string_view word(up.data() + k, end - k);
    const Tname_wert_NK* hit = nullptr;
    for (const auto& var : variables_) {
      if (var.FName == word) {
        hit = &var;
        break;
      }
    }
    if (hit == nullptr) {
      out += word;
    } else {
      const long double v = hit->FWert;
      std::u16string text =
          Ascii(std::trunc(v) != v && std::isfinite(v) ? FormatFixed7(v, hit->FNK) : FormatGeneral(v));
      for (char16_t& c : text) {
        if (c == u'.') c = decimal_separator_;
      }
      out += text;
    }
    k = end;
  }
  value_string_ = std::move(out);
}

// ---------------------------------------------------------------------------
// Prepared formulas.

namespace {

struct Evaluation {
  long double value = 0;
  bool failed = false;
};

// The state of a call's value for the formula that reads it: its value, and
// whether its text is negative (a "-" token) or no number at all.
struct CallValue {
  long double value = 0;
  bool negative = false;
  bool failed = false;
};

// Replays a recorded program on a value stack. It relies on a program from a successful parse,
// where operands precede their operator, and on values holding one entry for each name in the
// order given to the constructor, as the indexes are not checked here.
Evaluation Run(const TCompiledFormula::Program& program, std::span<const double> values,
               std::span<const CallValue> calls) {
  using Op = TCompiledFormula::Op;
  if (program.fails) return {0, true};
  std::vector<long double> stack;
  stack.reserve(16);
  bool math_error = false;
  for (const Op& op : program.ops) {
    switch (op.kind) {
      case Op::Const: stack.push_back(op.value); break;
      case Op::Var: stack.push_back(static_cast<long double>(values[op.index])); break;
      case Op::Slot: {
        const CallValue& c = calls[op.index];
        // The text of a failed call is no number, and "--" is no operand.
        if (c.failed || (c.negative && op.after_unary_minus)) return {0, true};
        stack.push_back(c.value);
        break;
      }
      case Op::Neg: stack.back() = -stack.back(); break;
      case Op::Func: stack.back() = ApplyFunction(static_cast<Function>(op.function), stack.back(), math_error); break;
      default: {
        const long double b = stack.back();
        stack.pop_back();
        long double& a = stack.back();
        switch (op.kind) {
          case Op::Add: a = a + b; break;
          case Op::Sub: a = a - b; break;
          case Op::Mul: a = a * b; break;
          case Op::Div:
            // Goes on with 0 as Reduce does; the flag turns the result into a failure after the
            // loop.
            if (b == 0) {
              math_error = true;
              a = 0;
            } else {
              a = a / b;
            }
            break;
          case Op::Pow: a = PowerOf(a, b, math_error); break;
          default: break;
        }
      }
    }
  }
  if (math_error || stack.size() != 1) return {0, true};
  return {stack.back(), false};
}

}  // namespace

TCompiledFormula::TCompiledFormula(std::u16string_view formula, std::span<const std::u16string_view> names)
    : formula_(formula) {
  for (std::u16string_view n : names) names_.emplace_back(n);
  interpret_ = false;
  // A mark character in the formula itself would be taken for a call number, so such a text is
  // left to the parser, which rejects it.
  if (formula_.find(kCallMark) != std::u16string::npos) {
    interpret_ = true;
  } else if (formula_.size() > kMaxFormulaLength || NestingDepth(formula_) > kMaxFormulaNesting) {
    // These are the limits that Parse applies, and the formula fails in Evaluate without being
    // run.
    top_.fails = true;
  } else {
    // CompileText switches to the parser where a call's value would join the
    // text around it, or where the parse failed at a call's value.
    top_ = CompileText(formula_, 0);
  }
}

TCompiledFormula::Program TCompiledFormula::CompileText(std::u16string formula, int depth) {
  Program program;
  if (depth > kMaxFormulaNesting) {
    program.fails = true;
    return program;
  }
  bool interpret = false;
  formula = ReduceMinMax(std::move(formula), depth, interpret);
  if (interpret) {
    // Switches the whole formula to the parser, even when found deep in an argument; the calls
    // collected so far are then not used.
    interpret_ = true;
    return program;
  }
  std::vector<Tname_wert_NK> variables;
  // The values are placeholders, since Machine computes while it records and its result is
  // dropped. The order of names_ gives the indexes that Run uses for values.
  for (const std::u16string& n : names_) variables.push_back(Tname_wert_NK{3, n, 0.0});
  Machine machine(formula, variables);
  machine.Record(&program);
  machine.Run();
  if (machine.value_dependent()) interpret_ = true;
  // A plain math_error is left out on purpose: "1/X" divides by zero here because X is 0, yet it
  // is valid for other values. Run finds such errors with the real ones.
  if (machine.token_error() != kParseOk || machine.fixed_math_error()) {
    program.ops.clear();
    program.fails = true;
  }
  return program;
}

std::u16string TCompiledFormula::ReduceMinMax(std::u16string formula, int depth, bool& interpret) {
  // The same steps as the parser's, but the call's value stands as a marked
  // call number instead of its text.
  for (;;) {
    std::u16string up = FormulaUpperCase(formula);
    const size_t min_at = FindCall(up, u"MIN(");
    const size_t max_at = FindCall(up, u"MAX(");
    const bool is_min = min_at != std::u16string::npos;
    const size_t at = is_min ? min_at : max_at;
    if (at == std::u16string::npos) return formula;

    const size_t args_begin = at + 4;
    size_t close = args_begin;
    for (int level = 1; close < up.size(); ++close) {
      if (up[close] == u'(') {
        ++level;
      } else if (up[close] == u')' && --level == 0) {
        break;
      }
    }
    if (close >= up.size()) return up;

    // The value's text joins a "." before it, or digits, "." or an exponent
    // after it, into another number.
    const char16_t after = close + 1 < up.size() ? up[close + 1] : u' ';
    // "MIN(1;2)5" would read as 15 and ".MIN(2;3)" as .2, which a marked operand cannot reproduce.
    // A digit directly before the call needs no test, because FindCall does not accept the call
    // then.
    if ((at > 0 && up[at - 1] == u'.') || IsDigit(after) || after == u'.' || after == u'E') {
      interpret = true;
      return up;
    }

    Call call;
    call.is_min = is_min;
    size_t arg_begin = args_begin;
    for (size_t k = args_begin, level = 0; k <= close; ++k) {
      if (up[k] == u'(') {
        ++level;
      } else if (up[k] == u')' && level > 0) {
        --level;
      } else if ((up[k] == u';' && level == 0) || k == close) {
        call.arguments.push_back(CompileText(up.substr(arg_begin, k - arg_begin), depth + 1));
        arg_begin = k + 1;
      }
    }
    // Added after its arguments are compiled, so nested calls have lower numbers than the call
    // that uses them. Evaluate depends on this order.
    calls_.push_back(std::move(call));
    std::u16string mark(1, kCallMark);
    mark += Ascii(std::to_string(calls_.size() - 1));
    mark += kCallMark;
    up.replace(at, close + 1 - at, mark);
    formula = std::move(up);
  }
}

// Safe to repeat with new values, as nothing in the object changes. On the parser path a fresh
// TMathParser does the whole work again for each evaluation.
TCompiledFormula::Result TCompiledFormula::Evaluate(std::span<const double> values) const {
  if (interpret_) {
    TMathParser parser;
    for (size_t k = 0; k < names_.size() && k < values.size(); ++k) {
      parser.AddVariable(names_[k], 3, values[k]);
    }
    parser.SetParseString(formula_);
    parser.Parse();
    return {parser.ParseValue(), parser.ParseError()};
  }
  std::vector<CallValue> calls(calls_.size());
  // Ascending order makes the values of nested calls ready before the call that reads them.
  for (size_t k = 0; k < calls_.size(); ++k) {
    const Call& c = calls_[k];
    bool failed = false;
    long double result = 0;
    for (size_t i = 0; i < c.arguments.size(); ++i) {
      const Evaluation e = Run(c.arguments[i], values, calls);
      failed = failed || e.failed;
      if (i == 0 || (c.is_min ? e.value < result : e.value > result)) result = e.value;
    }
    CallValue& v = calls[k];
    if (failed || !std::isfinite(result)) {
      v.failed = true;
      continue;
    }
    // The value as the parser reads the text that stands for it.
    std::string text = FormatGeneral(result);
    // Going through the text keeps its rounding to 15 digits: MIN(1/3;1)*3 multiplies
    // 0.333333333333333 and does not give exactly 1. The sign is split off because the parser
    // reads it as a token of its own.
    v.negative = !text.empty() && text[0] == '-';
    if (v.negative) text.erase(0, 1);
    long double read = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (ec != std::errc() || end != text.data() + text.size()) {
      v.failed = true;
      continue;
    }
    v.value = v.negative ? -read : read;
  }
  // Runs last because the formula itself may read the value of any call.
  const Evaluation e = Run(top_, values, calls);
  return {e.value, e.failed};
}

// Parses from the text on every call. The 3 sets the decimal places of the value string, which is
// not handed back, so it has no effect on the result.
FormulaResult EvaluateFormula(std::u16string_view formula, std::span<const FormulaVariable> variables) {
  TMathParser parser;
  for (const auto& v : variables) parser.AddVariable(v.name, 3, v.value);
  parser.SetParseString(formula);
  parser.Parse();
  return FormulaResult{parser.ParseValue(), parser.ParseError(), parser.MathError(), parser.TokenError()};
}

}  // namespace velta::store
