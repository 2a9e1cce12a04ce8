// The formula control: sizing, font fitting, alignment and its looks.
#include "Ausdruckbibliothek/SharedUnits/formel_editor.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace velta::print {
namespace formel_editor_test {
namespace {

// A painter on a 96 dpi device for measuring.
struct Probe {
  QImage device{1, 1, QImage::Format_ARGB32_Premultiplied};
  QPainter painter;
  Probe() {
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    painter.begin(&device);
  }
};

TEST(FormelEditor, Defaults) {
  TFormelEditor e;
  EXPECT_EQ(e.Formel(), u"Formel");
  EXPECT_EQ(e.Alignment(), TFormelEditor::THorzAlignment::Center);
  EXPECT_EQ(e.VerticalAlignment(), TFormelEditor::TVertAlignment::Center);
  EXPECT_DOUBLE_EQ(e.SubscriptSize(), 0.6);
  EXPECT_DOUBLE_EQ(e.SupscriptSize(), 0.6);
  EXPECT_FALSE(e.AutoSize());
  EXPECT_FALSE(e.Scaled());
  // Centred: W = 105 -> 35 + 17 - w/2 - 1; H = 105 -> 35 + 17 - h/2.
  EXPECT_EQ(e.StartPunkt(40, 20), QPoint(35 + 17 - 20 - 1, 35 + 17 - 10));
  e.SetAlignment(TFormelEditor::THorzAlignment::Right);
  e.SetVerticalAlignment(TFormelEditor::TVertAlignment::Bottom);
  EXPECT_EQ(e.StartPunkt(40, 20), QPoint(105 - 40 - 1, 105 - 20 - 1));
  e.SetAlignment(TFormelEditor::THorzAlignment::Left);
  e.SetVerticalAlignment(TFormelEditor::TVertAlignment::Top);
  EXPECT_EQ(e.StartPunkt(40, 20), QPoint(0, 0));
}

TEST(FormelEditor, ScriptFactorsAreClamped) {
  TFormelEditor e;
  e.SetSubscriptSize(1.5);
  EXPECT_DOUBLE_EQ(e.SubscriptSize(), 1.0);
  e.SetSubscriptSize(-0.2);
  EXPECT_DOUBLE_EQ(e.SubscriptSize(), 0.0);
  e.SetSupscriptSize(0.75);
  EXPECT_DOUBLE_EQ(e.SupscriptSize(), 0.75);
}

TEST(FormelEditor, AutoSizeTakesTheFormulaBoxAndScaledSwitchesItOff) {
  Probe probe;
  TFormelEditor e;
  e.SetFont(QFont(QStringLiteral("Arial"), 12));
  e.SetFormel(u"{{N}_{Rk,c}}={{k}.{{f}_{ck}}}");
  const QRect box = e.GetRect(&probe.painter);
  ASSERT_GT(box.width(), 0);
  e.SetAutoSize(true);
  e.RenderFormel(&probe.painter);
  EXPECT_EQ(e.Width(), box.width());
  EXPECT_EQ(e.Height(), box.height());
  e.SetScaled(true);
  EXPECT_FALSE(e.AutoSize());
  e.SetAutoSize(true);
  EXPECT_FALSE(e.Scaled());
}

TEST(FormelEditor, FitFontSize) {
  TFormelEditor e;
  struct Case {
    int W, H, w, h, s, expected;
  } cases[] = {
      {200, 100, 100, 50, 10, 20},  // q = 2: fitted = min(200 / 2, 100) = 100 -> 10 * 100 / 50
      {105, 52, 100, 50, 10, 10},   // fitted 52: 4 % growth keeps the size
      {110, 55, 100, 50, 10, 11},   // fitted 55: 10 % growth -> 10 * 55 / 50 = 11
      {90, 45, 100, 50, 10, 9},     // shrinks by more than a pixel -> 10 * 45 / 50 = 9
      {100, 49, 100, 50, 10, 10},   // one pixel less is kept
      {100, 200, 50, 100, 10, 20},  // tall: q = 0.5, Trunc(q * H) = 100 <= W -> fitted = H = 200
      {40, 200, 50, 100, 10, 8},    // tall and too wide: fitted = Trunc(40 / 0.5) = 80
      {200, 100, 0, 50, 10, 10},    // no width: fitted = h
      {200, 100, 100, 50, 0, 1},    // size 0 becomes 1
  };
  for (const Case& c : cases) {
    e.SetBounds(c.W, c.H);
    EXPECT_EQ(e.FitFontSize(c.w, c.h, c.s), c.expected) << c.W << "x" << c.H;
  }
}

TEST(FormelEditor, ScaledGrowsTheFontToFitAndPaintsWithIt) {
  Probe probe;
  TFormelEditor e;
  e.SetFont(QFont(QStringLiteral("Arial"), 10));
  e.SetFormel(u"{a}+{b}");
  const QRect box = e.GetRect(&probe.painter);
  // A client area 5 % larger keeps the size.
  e.SetBounds(box.width() * 105 / 100, box.height() * 105 / 100);
  e.SetScaled(true);
  e.RenderFormel(&probe.painter);
  EXPECT_EQ(e.Font().pointSize(), 10);
  // Three times as large: the font grows and the formula is drawn again.
  e.SetBounds(box.width() * 3, box.height() * 3);
  const QImage img = e.Paint(3780);
  EXPECT_GT(e.Font().pointSize(), 20);
  EXPECT_GE(e.LastFontSize(), 10);  // the size before the last change
  EXPECT_EQ(img.size(), QSize(box.width() * 3, box.height() * 3));
}

TEST(FormelEditor, EmptyFormulaRendersNothing) {
  Probe probe;
  TFormelEditor e;
  e.SetAutoSize(true);
  e.SetBounds(50, 30);
  e.SetFormel(u"");
  e.RenderFormel(&probe.painter);
  EXPECT_EQ(e.Width(), 50);
  EXPECT_EQ(e.Height(), 30);
  EXPECT_TRUE(e.GetRect(&probe.painter).isEmpty());
  e.RenderFormel(nullptr);
}

bool Has(const QImage& img, QColor c) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == c) return true;
  return false;
}

TEST(FormelEditor, DisabledLookIsEmbossed) {
  TFormelEditor e;
  e.SetFont(QFont(QStringLiteral("Arial"), 24));
  e.SetFormel(u"{H}={I}");
  e.SetColor(QColor(0x40, 0x40, 0x80));
  const QImage enabled = e.Paint();
  EXPECT_TRUE(Has(enabled, QColor(Qt::black)));
  EXPECT_FALSE(Has(enabled, kBtnShadow));
  e.SetEnabled(false);
  const QImage disabled = e.Paint();
  EXPECT_TRUE(Has(disabled, kBtnShadow));
  EXPECT_TRUE(Has(disabled, kBtnHighlight));
  EXPECT_FALSE(Has(disabled, QColor(Qt::black)));
}

// The ink of a column or row of a rendered picture.
int InkIn(const QImage& img, QRect r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.valid(x, y) && qAlpha(img.pixel(x, y)) > 0 && qGray(img.pixel(x, y)) < 128) ++n;
  return n;
}

TEST(FormelEditor, SquareBracketsAreFilledBars) {
  TFormelEditor e;
  e.SetFont(QFont(QStringLiteral("Arial"), 48));
  e.SetAlignment(TFormelEditor::THorzAlignment::Left);
  e.SetVerticalAlignment(TFormelEditor::TVertAlignment::Top);
  e.SetAutoSize(true);
  e.SetColor(Qt::transparent);
  e.SetFormel(u"[{x}");
  e.Paint();  // sizes the control
  const QImage img = e.Paint();
  // F = 48: t = 6, s = 8, a = 21, b = 24; the left bar fills x 0..7 from y 6 down.
  const int h = img.height();
  EXPECT_EQ(InkIn(img, QRect(0, 6, 8, h - 6)), 8 * (h - 6));
  EXPECT_EQ(InkIn(img, QRect(0, 0, 8, 6)), 0);
  // The top arm reaches a = 21 to the right at y 6..13; beyond it no arm.
  EXPECT_EQ(InkIn(img, QRect(8, 6, 13, 8)), 13 * 8);
  // The right bracket's outer edge is the box's right edge.
  const int r = img.width() - 1;
  EXPECT_EQ(InkIn(img, QRect(r - 7, 6, 8, h - 6)), 8 * (h - 6));
}

TEST(FormelEditor, NthRootDrawsIndexSignAndContent) {
  TFormelEditor e;
  e.SetFont(QFont(QStringLiteral("Arial"), 40));
  e.SetAlignment(TFormelEditor::THorzAlignment::Left);
  e.SetVerticalAlignment(TFormelEditor::TVertAlignment::Top);
  e.SetAutoSize(true);
  e.SetColor(Qt::transparent);
  e.SetFormel(u"{3}nroot{{x}+{y}}");
  e.Paint();
  const QImage img = e.Paint();
  ASSERT_GT(img.width(), 10);
  // Ink in the left third (index and sign) and in the right part (content).
  EXPECT_GT(InkIn(img, QRect(0, 0, img.width() / 4, img.height())), 0);
  EXPECT_GT(InkIn(img, QRect(img.width() / 2, 0, img.width() / 2, img.height())), 0);
  // The overline: a row with ink over most of the content's width.
  int best = 0;
  for (int y = 0; y < img.height() / 3; ++y)
    best = std::max(best, InkIn(img, QRect(img.width() / 3, y, img.width() / 2, 1)));
  EXPECT_GT(best, img.width() / 3);
}

}  // namespace
}  // namespace formel_editor_test
}  // namespace velta::print
