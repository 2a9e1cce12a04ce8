// The relation check: the formula parsed by the report's own scanner into a
// small tree, evaluated over the intervals of the printed values.
#include "Ausdruckbibliothek/SharedUnits/report_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>

#include "Ausdruckbibliothek/SharedUnits/formel_parser.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velta::print {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The report's formulas nest a dozen levels; a deeper one is not ours.
constexpr int kMaxDepth = 64;

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00a0' || c == u'\u202f'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string Number(double v) { return platform::Utf8ToUtf16(platform::FormatGeneralNumber(v)); }

// ---- intervals ----------------------------------------------------------------------------------

// A few units in the last place outward: the rounding of the steps never
// makes a relation fail.
Interval Outward(double lo, double hi) {
  // Infinite outer bounds stay infinite. Bounds that both start at 1 become about 1 - 4.4e-16 and
  // 1 + 8.9e-16.
  for (int i = 0; i < 4; ++i) {
    lo = std::nextafter(lo, -kInf);
    hi = std::nextafter(hi, kInf);
  }
  return {lo, hi};
}

Interval Add(Interval a, Interval b) { return Outward(a.lo + b.lo, a.hi + b.hi); }
// The bounds cross: the least difference takes the largest subtrahend, so 5..6 minus 1..2 gives
// 3..5 before the widening.
Interval Sub(Interval a, Interval b) { return Outward(a.lo - b.hi, a.hi - b.lo); }
Interval Neg(Interval a) { return {-a.hi, -a.lo}; }

Interval Corners(double p1, double p2, double p3, double p4) {
  // A product of 0 and an infinite bound reads as 0.
  auto clean = [](double v) { return std::isnan(v) ? 0.0 : v; };
  // NaN has to go before std::min and std::max, whose comparisons with it are false and would make
  // the result depend on the order of the corners.
  p1 = clean(p1), p2 = clean(p2), p3 = clean(p3), p4 = clean(p4);
  return Outward(std::min({p1, p2, p3, p4}), std::max({p1, p2, p3, p4}));
}

// The signs decide which corner is the extreme, so all four are tried: -2..3 times 4..5 has the
// corners -8, -10, 12 and 15 and gives -10..15.
Interval Mul(Interval a, Interval b) { return Corners(a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi); }

// A divisor that may be 0 (it printed as 0) leaves every quotient possible.
Interval Div(Interval a, Interval b) {
  if (b.lo <= 0 && b.hi >= 0) return {-kInf, kInf};
  // The divisor has one sign here, so the extremes lie at the bounds: 1..2 over 4..5 gives
  // 0.2..0.5.
  return Corners(a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi);
}

// Base and exponent as printed: a base that printed as 0 may be a little
// below; the formulas raise lengths and ratios, which are never negative.
std::optional<Interval> Pow(Interval b, Interval e) {
  if (b.hi < 0) return std::nullopt;
  // A base printed "0" spans -0.5..0.5 and is cut to 0..0.5, because std::pow of a negative base
  // with a fractional exponent is NaN, which Corners would read as 0.
  const double lo = std::max(b.lo, 0.0);
  return Corners(std::pow(lo, e.lo), std::pow(lo, e.hi), std::pow(b.hi, e.lo), std::pow(b.hi, e.hi));
}

std::optional<Interval> Sqrt(Interval a) {
  if (a.hi < 0) return std::nullopt;
  return Outward(std::sqrt(std::max(a.lo, 0.0)), std::sqrt(a.hi));
}

Interval Abs(Interval a) {
  if (a.lo >= 0) return a;
  if (a.hi <= 0) return Neg(a);
  // An interval across 0 contains 0 itself: -3..2 gives 0..3.
  return {0.0, std::max(-a.lo, a.hi)};
}

bool Meet(Interval a, Interval b) { return a.lo <= b.hi && b.lo <= a.hi; }

// ---- labels and units -----------------------------------------------------------------------------

// The factor that takes a value of the unit into N, mm and fractions.
std::optional<double> UnitFactor(std::u16string_view unit) {
  // Compared character for character. A unit that is not listed makes CheckRelation give up as
  // unreadable instead of assuming the factor 1. 2.5 kNm becomes 2.5e6 N·mm; degrees stay degrees.
  static const std::pair<std::u16string_view, double> kUnits[] = {
      {u"", 1},    {u"-", 1},   {u"N", 1},   {u"kN", 1e3},  {u"Nm", 1e3},  {u"kNm", 1e6}, {u"Nmm", 1}, {u"mm", 1},
      {u"cm", 10}, {u"m", 1e3}, {u"mm²", 1}, {u"cm²", 1e2}, {u"N/mm²", 1}, {u"%", 1e-2},  {u"ml", 1},  {u"°", 1}};
  for (const auto& [name, factor] : kUnits)
    if (name == unit) return factor;
  return std::nullopt;
}

struct Label {
  // The key under which CheckRelation files the value, spelled as Canon spells a node.
  std::u16string symbol;
  std::u16string unit;
};

// "N^0_Rk,c [kN]" -> "N^0_Rk,c", "kN".
Label SplitLabel(std::u16string_view label) {
  label = Trim(label);
  Label l;
  const size_t open = label.rfind(u'[');
  // The bracket counts as a unit when it closes the label and a blank stands before it; testing
  // open > 0 keeps label[open - 1] inside the text.
  if (open != std::u16string_view::npos && label.back() == u']' && open > 0 && Blank(label[open - 1])) {
    l.symbol = std::u16string(Trim(label.substr(0, open)));
    // The 2 takes off both brackets: in "N [kN]" the size is 6 and open is 2, which leaves the two
    // characters "kN".
    l.unit = std::u16string(Trim(label.substr(open + 1, label.size() - open - 2)));
  } else {
    l.symbol = std::u16string(label);
  }
  return l;
}

// ---- numbers --------------------------------------------------------------------------------------

struct ReadNumber {
  double value = 0;
  double half = 0;  // half a unit of the last digit
};

// Digits with at most one decimal separator, thousands separators only
// between groups of three digits before it, an optional sign and exponent.
std::optional<ReadNumber> ReadPrinted(std::u16string_view text, char16_t decimal, char16_t thousands) {
  text = Trim(text);
  // The number is rewritten for strtod with "." as separator and without grouping: "1.447,88" in
  // German format becomes "1447.88" with two decimals.
  std::string ascii;
  size_t i = 0;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+' || text[i] == u'\u2212')) {
    if (text[i] != u'+') ascii.push_back('-');
    ++i;
  }
  int digits = 0, decimals = 0, group = -1;  // group: digits since the last thousands separator
  bool separator = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      ascii.push_back(static_cast<char>(c));
      ++digits;
      if (separator) ++decimals;
      if (group >= 0 && !separator) ++group;
    } else if (c == decimal && !separator) {
      if (group >= 0 && group != 3) return std::nullopt;
      separator = true;
      ascii.push_back('.');
    } else if (c == thousands && thousands != decimal && !separator && digits > 0) {
      if (group >= 0 && group != 3) return std::nullopt;
      // More than three digits before the first thousands separator mean that it is no grouping,
      // as in "1447.880" with "." for thousands.
      if (group < 0 && digits > 3) return std::nullopt;
      group = 0;
    } else {
      break;
    }
  }
  // Without a decimal separator the last group is checked here, so "1.44" is refused where "."
  // groups thousands. A lone "-" has no digits and is no number either.
  if (digits == 0 || (group >= 0 && !separator && group != 3)) return std::nullopt;
  int exponent = 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int e = 0, n = 0;
    // At most four exponent digits are read; a fifth stays unread and fails the check for leftover
    // text below, so e cannot overflow.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n < 4; ++i, ++n) e = e * 10 + (text[i] - u'0');
    if (n == 0) return std::nullopt;
    exponent = negative ? -e : e;
  }
  if (i != text.size()) return std::nullopt;
  ReadNumber r;
  r.value = std::strtod(ascii.c_str(), nullptr) * std::pow(10.0, exponent);
  // The exponent moves the last digit too: "1.5e3" has one decimal, so half a unit is 0.5 * 10^2 =
  // 50.
  r.half = 0.5 * std::pow(10.0, exponent - decimals);
  // A large exponent makes the power infinite; the product is then infinite, or NaN for a mantissa
  // of 0.
  if (!std::isfinite(r.value)) return std::nullopt;
  return r;
}

// A number written in a formula: "1", "1,5", "0.5".
std::optional<double> FormulaNumber(std::u16string_view text) {
  text = Trim(text);
  std::string ascii;
  bool separator = false;
  // Both separators are taken whatever the report's format is. Signs, grouping and exponents are
  // refused, since a sign in a formula is an operator of the tree.
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      ascii.push_back(static_cast<char>(c));
    } else if ((c == u',' || c == u'.') && !separator && !ascii.empty()) {
      separator = true;
      ascii.push_back('.');
    } else {
      return std::nullopt;
    }
  }
  if (ascii.empty() || ascii.back() == '.') return std::nullopt;
  return std::strtod(ascii.c_str(), nullptr);
}

// ---- the formula tree -----------------------------------------------------------------------------

struct Node {
  std::u16string op;  // the operator, or the atom's text
  // A node with one operand has just one of these; Eval takes whichever is set.
  std::unique_ptr<Node> left, right;
  bool Atom() const { return !left && !right; }
};

// "{...}" holding one group from its first to its last character.
bool OneGroup(std::u16string_view s) {
  if (s.size() < 2 || s.front() != u'{' || s.back() != u'}') return false;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'{') ++depth;
    // Depth 0 before the last character means several groups, as in "{a}+{b}", whose first and
    // last brace do not belong together.
    if (s[i] == u'}' && --depth == 0 && i + 1 != s.size()) return false;
  }
  return depth == 0;
}

// Strips enclosing braces, lets the parser split the text at one operator and builds both sides
// the same way. A null result of either side passes up, so CheckRelation sees no tree at all.
std::unique_ptr<Node> Build(std::u16string text, int depth) {
  if (depth > kMaxDepth) return nullptr;
  while (OneGroup(text)) text = text.substr(1, text.size() - 2);
  TFormelParser p;
  p.Parse(text, DefaultFormelTags());
  auto n = std::make_unique<Node>();
  n->op = p.fOperator;
  if (!p.HasLeft() && !p.HasRight()) {
    n->op = text;
    return n;
  }
  if (p.HasLeft() && !(n->left = Build(p.fLeft, depth + 1))) return nullptr;
  if (p.HasRight() && !(n->right = Build(p.fRight, depth + 1))) return nullptr;
  return n;
}

// The symbol a node names in the short notation of the labels: base, "^"
// and "_" runs, and "," inside a subscript ("β_N,V_1").
std::optional<std::u16string> Canon(const Node& n) {
  if (n.Atom()) return std::u16string(Trim(n.op));
  // Another operator such as "over" has no name in the labels, and Eval then has to compute the
  // node.
  if (!n.left || !n.right || (n.op != u"_" && n.op != u"^" && n.op != u",")) return std::nullopt;
  const auto l = Canon(*n.left), r = Canon(*n.right);
  if (!l || !r) return std::nullopt;
  // "{{h}_{ef}}^{1,5}" gives "h_ef^1,5"; where no column has that name, Eval reads the node as a
  // power.
  return *l + n.op + *r;
}

struct Symbol {
  Interval value;  // in base units
  double factor = 1;
  std::u16string text;
};

// Computes a tree from Build over the symbols' intervals. An empty result travels up unchanged,
// with the reason of the first failure in `error`. The map is held by reference and must outlive
// the object.
class Evaluator {
 public:
  explicit Evaluator(const std::map<std::u16string, Symbol>& symbols) : symbols_(symbols) {}
  std::u16string error;

  std::optional<Interval> Eval(const Node& n) {
    // Names come before arithmetic, so "N^0_Rk,c" is looked up as a column and not taken as N to
    // the power of 0.
    if (const auto name = Canon(n)) {
      if (const auto it = symbols_.find(*name); it != symbols_.end()) return it->second.value;
    }
    if (n.Atom()) {
      if (const auto v = FormulaNumber(n.op)) return Interval{*v, *v};
      if (Trim(n.op) == u"π") return Outward(std::numbers::pi, std::numbers::pi);
      return Fail(u"\"" + std::u16string(Trim(n.op)) + u"\" is not printed beside the formula");
    }
    const std::u16string& op = n.op;
    if (op == u"^" && n.left && n.right) {
      const auto b = Eval(*n.left), e = Eval(*n.right);
      if (!b || !e) return std::nullopt;
      if (auto r = Pow(*b, *e)) return r;
      return Fail(u"a negative base of a power");
    }
    if ((op == u"_" || op == u",") && n.left && n.right) {
      return Fail(u"\"" + Canon(n).value_or(u"?") + u"\" is not printed beside the formula");
    }
    if (n.left && n.right) {
      const auto a = Eval(*n.left), b = Eval(*n.right);
      if (!a || !b) return std::nullopt;
      if (op == u"." || op == u"*") return Mul(*a, *b);
      if (op == u"over" || op == u"/" || op == u"slash") return Div(*a, *b);
      if (op == u"+") return Add(*a, *b);
      if (op == u"-") return Sub(*a, *b);
      return Fail(u"the operator \"" + op + u"\" has no value");
    }
    // A node that is no atom and lacks one side has the other, so arg is not null.
    const Node* arg = n.left ? n.left.get() : n.right.get();
    if (op == u"Max(" || op == u"Min(") {
      std::vector<const Node*> args;
      // The arguments hang in nested ";" nodes; flattened, they fold into one interval bound by
      // bound: the Max of 1..4 and 2..3 is 2..4.
      Flatten(*arg, args);
      std::optional<Interval> r;
      for (const Node* a : args) {
        const auto v = Eval(*a);
        if (!v) return std::nullopt;
        if (!r) {
          r = v;
        } else if (op == u"Max(") {
          r = Interval{std::max(r->lo, v->lo), std::max(r->hi, v->hi)};
        } else {
          r = Interval{std::min(r->lo, v->lo), std::min(r->hi, v->hi)};
        }
      }
      return r;
    }
    const auto a = Eval(*arg);
    if (!a) return std::nullopt;
    if (op == u"(" || op == u"[" || op == u"+") return a;
    if (op == u"-") return Neg(*a);
    if (op == u"abs") return Abs(*a);
    if (op == u"sqrt") {
      if (auto r = Sqrt(*a)) return r;
      return Fail(u"the root of a negative value");
    }
    return Fail(u"the operator \"" + op + u"\" has no value");
  }

 private:
  std::optional<Interval> Fail(const std::u16string& why) {
    if (error.empty()) error = why;
    return std::nullopt;
  }
  static void Flatten(const Node& n, std::vector<const Node*>& out) {
    if (n.op == u";" && n.left && n.right) {
      Flatten(*n.left, out);
      Flatten(*n.right, out);
    } else {
      out.push_back(&n);
    }
  }
  const std::map<std::u16string, Symbol>& symbols_;
};

std::u16string Range(Interval v, double factor) { return Number(v.lo / factor) + u" .. " + Number(v.hi / factor); }

}  // namespace

std::optional<Interval> PrintedInterval(std::u16string_view text, const platform::UniFormatSettings& format) {
  const auto r = ReadPrinted(text, format.DecimalSeparator, format.ThousandSeparator);
  if (!r) return std::nullopt;
  return Outward(r->value - r->half, r->value + r->half);
}

RelationVerdict CheckRelation(const PrintedRelation& relation, const platform::UniFormatSettings& format) {
  RelationVerdict v;
  const std::unique_ptr<Node> root = Build(relation.formula, 0);
  if (!root || root->op != u"=" || !root->left || !root->right) {
    v.kind = RelationVerdict::Kind::NoRelation;
    v.message = u"no relation";
    return v;
  }
  // Unreadable is the verdict of the early returns below, which then need only a message; a
  // contradiction between two prints changes it to Fails.
  v.kind = RelationVerdict::Kind::Unreadable;
  std::map<std::u16string, Symbol> symbols;
  for (const PrintedValue& p : relation.values) {
    const Label l = SplitLabel(p.label);
    const auto factor = UnitFactor(l.unit);
    if (!factor) {
      v.message = u"the unit \"" + l.unit + u"\" of " + l.symbol + u" is not known";
      return v;
    }
    const auto printed = PrintedInterval(p.text, format);
    if (!printed) {
      v.message = l.symbol + u" is printed as \"" + p.text + u"\", which is no number";
      return v;
    }
    // Multiplying by an interval without width scales to base units and widens for the rounding of
    // that step.
    const Interval value = Mul(*printed, Interval{*factor, *factor});
    const auto [it, fresh] = symbols.try_emplace(l.symbol, Symbol{value, *factor, p.text});
    if (!fresh) {
      // Printed twice: both prints stand for the one value.
      Symbol& s = it->second;
      if (!Meet(s.value, value)) {
        v.kind = RelationVerdict::Kind::Fails;
        v.message = l.symbol + u" is printed as " + s.text + u" and as " + p.text;
        return v;
      }
      // The intersection is kept, and it is not empty because the two meet: "1.0" and "1.02" leave
      // 1.015..1.025.
      s.value = Interval{std::max(s.value.lo, value.lo), std::min(s.value.hi, value.hi)};
    }
  }
  const auto name = Canon(*root->left);
  const auto left = name ? symbols.find(*name) : symbols.end();
  // The left side must be a single printed symbol; past this test `name` is set.
  if (left == symbols.end()) {
    v.message = u"the left side \"" + name.value_or(u"?") + u"\" is not printed beside the formula";
    return v;
  }
  Evaluator e(symbols);
  const auto right = e.Eval(*root->right);
  if (!right) {
    v.message = e.error;
    return v;
  }
  v.left = left->second.value;
  v.right = *right;
  const double f = left->second.factor;
  if (Meet(v.left, v.right)) {
    v.kind = RelationVerdict::Kind::Holds;
    v.message = *name + u" printed " + left->second.text + u", the formula gives " + Range(v.right, f);
  } else {
    v.kind = RelationVerdict::Kind::Fails;
    v.message = *name + u" is printed as " + left->second.text + u" (" + Range(v.left, f) +
                u"), but the printed values give " + Range(v.right, f);
  }
  return v;
}

ReportCheck CheckReport(const std::vector<PrintedRelation>& relations, const platform::UniFormatSettings& format) {
  ReportCheck c;
  for (const PrintedRelation& r : relations) {
    const RelationVerdict v = CheckRelation(r, format);
    switch (v.kind) {
      case RelationVerdict::Kind::NoRelation: ++c.notes; break;
      case RelationVerdict::Kind::Holds: ++c.relations; break;
      case RelationVerdict::Kind::Fails:
        ++c.relations;
        c.faults.push_back(r.heading + u": " + r.formula + u": " + v.message);
        break;
      // Counted neither as a relation nor as a note, but still a fault, so Holds() turns false.
      case RelationVerdict::Kind::Unreadable:
        c.faults.push_back(r.heading + u": " + r.formula + u": " + v.message);
        break;
    }
  }
  return c;
}

}  // namespace velta::print
