#include "Ausdruckbibliothek/SharedUnits/formel_render.h"
#include "Ausdruckbibliothek/SharedUnits/formel_baum.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

namespace velta::print {
namespace formel_render_test {
namespace {

// Text metrics of the formula font at a point size, on the picture's device.
struct Metrics {
  QImage device{1, 1, QImage::Format_ARGB32_Premultiplied};
  Metrics() {
    device.setDotsPerMeterX(23622);
    device.setDotsPerMeterY(23622);
  }
  QFontMetrics At(int points) {
    QFont f(QStringLiteral("Arial"), points);
    return QFontMetrics(f, &device);
  }
  int W(int points, const char16_t* s) { return At(points).horizontalAdvance(QString::fromUtf16(s)); }
  int H(int points) { return At(points).height(); }
};

bool Ink(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 0; }

bool AnyInk(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Ink(img, x, y)) return true;
  return false;
}

TEST(FormelLayout, AtomIsItsTextExtent) {
  Metrics m;
  EXPECT_EQ(MeasureFormel(u"abc"), QSize(m.W(10, u"abc"), m.H(10)));
  EXPECT_EQ(MeasureFormel(u""), QSize());
}

TEST(FormelLayout, SubscriptBox) {
  Metrics m;
  // Base at 10 pt, subscript at Trunc(10 * 0.6) = 6 pt; height grows by
  // 40 % of the subscript's height.
  const int w = m.W(10, u"N") + m.W(6, u"Rk,c");
  const int h = m.H(10) + static_cast<int>(m.H(6) * 0.4);
  EXPECT_EQ(MeasureFormel(u"{N}_{Rk,c}"), QSize(w, h));
}

TEST(FormelLayout, SuperscriptWithSubscriptStartsUnderTheSuperscript) {
  Metrics m;
  // "{N}^{h}": width N(10) + h(6), height H(10) + Trunc(H(6) * 0.4). The
  // subscript "Rk,s" (6 pt) is wider than "h", so the box becomes
  // N(10) + Rk,s(6) wide and keeps the superscript node's height.
  ASSERT_LT(m.W(6, u"h"), m.W(6, u"Rk,s"));
  const int h = m.H(10) + static_cast<int>(m.H(6) * 0.4);
  EXPECT_EQ(MeasureFormel(u"{{N}^{h}}_{Rk,s}"), QSize(m.W(10, u"N") + m.W(6, u"Rk,s"), h));
}

TEST(FormelLayout, EquationAndInfixOperators) {
  Metrics m;
  struct Case {
    std::u16string formel;
    int width;
  };
  const Case cases[] = {
      {u"{a}={b}", m.W(10, u"a") + m.W(10, u" = ") + m.W(10, u"b")},
      {u"{a}slash{b}", m.W(10, u"a") + m.W(10, u" slash ") + m.W(10, u"b")},
      {u"{a}/{b}", m.W(10, u"a") + m.W(10, u" / ") + m.W(10, u"b")},
      {u"{a}.{b}", m.W(10, u"a") + m.W(10, u" · ") + m.W(10, u"b")},
      {u"{a};{b}", m.W(10, u"a") + m.W(10, u"; ") + m.W(10, u"b")},
      {u"({a}", m.W(10, u"(") + m.W(10, u")") + m.W(10, u"a")},
      {u"Max({a}", m.W(10, u"Max(") + m.W(10, u")") + m.W(10, u"a")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MeasureFormel(c.formel), QSize(c.width, m.H(10))) << QString::fromStdU16String(c.formel).toStdString();
}

TEST(FormelLayout, FractionNarrowOverWide) {
  Metrics m;
  const int wR = m.W(10, u"WWWWW"), hL = m.H(10);
  const QImage img = RenderFormel(u"{a}over{WWWWW}");
  ASSERT_EQ(img.size(), QSize(wR, 2 * hL));
  // The fraction line runs at the numerator's bottom over the whole width.
  EXPECT_TRUE(Ink(img, 0, hL));
  EXPECT_TRUE(Ink(img, wR - 1, hL));
  // The numerator is centred: nothing drawn at the far left above the line.
  for (int y = 0; y < hL; ++y) EXPECT_FALSE(Ink(img, 0, y)) << y;
}

TEST(FormelLayout, FractionWideOverNarrow) {
  Metrics m;
  const int wL = m.W(10, u"WWWWW"), hL = m.H(10);
  const QImage img = RenderFormel(u"{WWWWW}over{a}");
  ASSERT_EQ(img.size(), QSize(wL, 2 * hL));
  EXPECT_TRUE(Ink(img, 0, hL));
  EXPECT_TRUE(Ink(img, wL - 1, hL));
  // The denominator is centred below the line: the left edge stays empty.
  for (int y = hL + 2; y < img.height(); ++y) EXPECT_FALSE(Ink(img, 0, y)) << y;
}

TEST(FormelLayout, OperatorMissingItsOperandKeepsTextBoxAndDrawsNothing) {
  Metrics m;
  const QImage img = RenderFormel(u"{a}over");
  // The box is the text box of the operator "over".
  EXPECT_EQ(img.size(), QSize(m.W(10, u"over"), m.H(10)));
  EXPECT_FALSE(AnyInk(img));
}

TEST(FormelLayout, ScriptFactorsAreLimitedToZeroAndOne) {
  EXPECT_EQ(ClampScriptSize(1.5), 1.0);
  EXPECT_EQ(ClampScriptSize(-0.2), 0.0);
  EXPECT_EQ(ClampScriptSize(0.6), 0.6);
  FormelOptions big, one;
  big.subScriptSize = 1.5;
  one.subScriptSize = 1.0;
  EXPECT_EQ(MeasureFormel(u"{N}_{Rk,c}", big), MeasureFormel(u"{N}_{Rk,c}", one));
}

TEST(FormelRender, RendersWithoutWindowAndKeepsPhysicalSize) {
  const QImage img = RenderFormel(u"{{V}_{Rk,cp}}={{k}.{{N}_{Rk,c}}}");
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.dotsPerMeterX(), 23622);
  EXPECT_EQ(img.dotsPerMeterY(), 23622);
  EXPECT_TRUE(AnyInk(img));
  EXPECT_TRUE(RenderFormel(u"").isNull());
  // Every markup of the report renders.
  for (const char16_t* f : {u"sqrt{{f}_{ck,cube}}", u"({{1}-{{{N}_{Sd}}over{{N}_{Rd,s}}}}",
                            u"Max({{{β}_{N,s}};{{β}_{N,p}}}", u"{{h}_{ef}}^{1,5}", u"sum{x}", u"abs{x}"})
    EXPECT_TRUE(AnyInk(RenderFormel(f))) << QString::fromUtf16(f).toStdString();
}

}  // namespace
}  // namespace formel_render_test
}  // namespace velta::print
