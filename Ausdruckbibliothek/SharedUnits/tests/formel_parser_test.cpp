#include "Ausdruckbibliothek/SharedUnits/formel_parser.h"

#include <gtest/gtest.h>

namespace velta::print {
namespace formel_parser_test {

struct ParseCase {
  std::u16string formel, left, op, right;
};

TEST(FormelParser, SplitsOneLevel) {
  const ParseCase cases[] = {
      // atoms
      {u"", u"", u"", u""},
      {u"N", u"", u"N", u""},
      {u"Rk,c", u"", u"Rk,c", u""},
      {u"γ", u"", u"γ", u""},
      // infix
      {u"{N}_{Rk,c}", u"N", u"_", u"Rk,c"},
      {u"{{h}_{ef}}^{1,5}", u"{h}_{ef}", u"^", u"1,5"},
      {u"{{A}_{c,N}}over{{{A}^{0}}_{c,N}}", u"{A}_{c,N}", u"over", u"{{A}^{0}}_{c,N}"},
      {u"{{β}_{N,max}}^{α}", u"{β}_{N,max}", u"^", u"α"},
      {u"{{V}_{Rk,cp}}={{k}.{{N}_{Rk,c}}}", u"{V}_{Rk,cp}", u"=", u"{k}.{{N}_{Rk,c}}"},
      {u"{{{N}^{0}}_{Rk,c}}", u"{{N}^{0}}_{Rk,c}", u"{{{N}^{0}}_{Rk,c}}", u""},
      // prefix
      {u"sqrt{{f}_{ck,cube}}", u"{f}_{ck,cube}", u"sqrt", u""},
      {u"Max({{{β}_{N,s}};{{β}_{N,p}}}", u"{{β}_{N,s}};{{β}_{N,p}}", u"Max(", u""},
      {u"({{1}-{{{N}_{Sd}}over{{N}_{Rd,s}}}}", u"{1}-{{{N}_{Sd}}over{{N}_{Rd,s}}}", u"(", u""},
      // a word that is no tag stays an atom of its whole text
      {u"foo{x}", u"", u"foo{x}", u""},
      // tags match without case; the layout later compares exactly
      {u"SQRT{x}", u"x", u"SQRT", u""},
      // a lone group, two groups without operator, an unbalanced group
      {u"{A}", u"A", u"{A}", u""},
      {u"{A}{B}", u"A", u"{A}{B}", u""},
      {u"{a", u"", u"{a", u""},
      // in prefix form text after the group joins the operator
      {u"sqrt{x}y", u"x", u"sqrty", u""},
  };
  for (const auto& c : cases) {
    TFormelParser p;
    p.fOperator = u"stale";  // reset by Parse
    p.Parse(c.formel, DefaultFormelTags());
    const std::string name(c.formel.begin(), c.formel.end());
    EXPECT_EQ(p.fLeft, c.left) << name;
    EXPECT_EQ(p.fOperator, c.op) << name;
    EXPECT_EQ(p.fRight, c.right) << name;
    EXPECT_EQ(p.HasLeft(), !c.left.empty()) << name;
    EXPECT_EQ(p.HasRight(), !c.right.empty()) << name;
  }
}

TEST(FormelParser, ParseResetsTheRecord) {
  TFormelParser p;
  p.Parse(u"{N}_{Rk,c}", DefaultFormelTags());
  p.Parse(u"N", DefaultFormelTags());
  EXPECT_EQ(p.fLeft, u"");
  EXPECT_EQ(p.fRight, u"");
  EXPECT_EQ(p.fOperator, u"N");
  EXPECT_EQ(p.fTemp, u"N");
}

}  // namespace formel_parser_test
}  // namespace velta::print
