// The picture resampler: filter values worked by hand, plain pictures that
// stay plain, fitting into a box and the exact box shrink.
#include "imaging/resampler.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace velta::imaging {
namespace resampler_test {
namespace {

QImage Row(std::initializer_list<int> greys) {
  QImage img(static_cast<int>(greys.size()), 1, QImage::Format_ARGB32);
  int x = 0;
  for (int g : greys) img.setPixel(x++, 0, qRgb(g, g, g));
  return img;
}

std::vector<int> Greys(const QImage& img) {
  std::vector<int> out;
  for (int x = 0; x < img.width(); ++x) out.push_back(qRed(img.pixel(x, 0)));
  return out;
}

TEST(Resampler, KnownValues) {
  // Box, 4 -> 2: the mean of each pair (227.5 rounds half to even).
  EXPECT_EQ(Greys(Resample(Row({0, 100, 200, 255}), QSize(2, 1), TResampleFilter::Box)), (std::vector<int>{50, 228}));
  // Box, 2 -> 4: each pixel twice.
  EXPECT_EQ(Greys(Resample(Row({10, 90}), QSize(4, 1), TResampleFilter::Box)), (std::vector<int>{10, 10, 90, 90}));
  // Lanczos-3 at the same size is the identity (sinc is 0 at whole numbers).
  EXPECT_EQ(Greys(Resample(Row({0, 30, 255, 7, 0}), QSize(5, 1), TResampleFilter::Lanczos3)),
            (std::vector<int>{0, 30, 255, 7, 0}));
  // The cubic B-spline at the same size spreads an impulse 1/6, 2/3, 1/6:
  // 240 * 2/3 = 160, 240 / 6 = 40; at the edge the weights 2/3 and 1/6
  // (the third falls outside) are normalised: 240 * (1/6) / (5/6) = 48.
  EXPECT_EQ(Greys(Resample(Row({0, 0, 240, 0, 0}), QSize(5, 1), TResampleFilter::Spline)),
            (std::vector<int>{0, 40, 160, 40, 0}));
  EXPECT_EQ(Greys(Resample(Row({0, 240, 0, 0}), QSize(4, 1), TResampleFilter::Spline)),
            (std::vector<int>{48, 160, 40, 0}));
  // A plain picture stays plain with every filter and size.
  QImage plain(7, 5, QImage::Format_ARGB32);
  plain.fill(qRgb(12, 200, 77));
  for (auto f : {TResampleFilter::Box, TResampleFilter::Spline, TResampleFilter::Lanczos3}) {
    for (QSize s : {QSize(3, 2), QSize(15, 11)}) {
      const QImage out = Resample(plain, s, f);
      ASSERT_EQ(out.size(), s);
      for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) EXPECT_EQ(out.pixel(x, y), qRgb(12, 200, 77));
    }
  }
  // Lanczos rings are clamped to the channel range.
  for (int g : Greys(Resample(Row({0, 0, 255, 255, 0, 0}), QSize(13, 1), TResampleFilter::Lanczos3))) {
    EXPECT_GE(g, 0);
    EXPECT_LE(g, 255);
  }
  EXPECT_TRUE(Resample(QImage(), QSize(2, 2), TResampleFilter::Box).isNull());
  EXPECT_TRUE(Resample(plain, QSize(0, 2), TResampleFilter::Box).isNull());
}

TEST(Resampler, FitIntoBox) {
  struct Case {
    QSize picture, box, fitted;
  };
  const Case cases[] = {
      {{300, 100}, {210, 72}, {210, 70}},                                    // wide: to the box width
      {{100, 300}, {210, 72}, {24, 72}},                                     // tall: to the box height
      {{10, 10}, {210, 72}, {72, 72}},                                       // square: width first, then too high
      {{400, 100}, {100, 100}, {100, 25}}, {{100, 50}, {25, 25}, {25, 12}},  // 25 * 50 / 100 = 12.5 rounds half to even
      {{0, 0}, {210, 72}, {0, 0}},         {{100, 50}, {0, 72}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitIntoBox(c.picture, c.box), c.fitted) << c.picture.width();
}

TEST(Resampler, BoxShrinkTakesTheExactMeanOfEachBlock) {
  // 5 x 3 greys shrunk by 2: blocks of 2 x 2, the last column and row of
  // what is left (2 x 1, 1 x 2, 1 x 1).
  const int g[3][5] = {{0, 10, 20, 30, 40}, {5, 16, 25, 35, 45}, {100, 101, 200, 201, 7}};
  QImage img(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(g[y][x], g[y][x], g[y][x]));
  const QImage out = ShrinkByBoxAverage(img, 2);
  ASSERT_EQ(out.size(), QSize(3, 2));
  const auto grey = [&](int x, int y) { return qRed(out.pixel(x, y)); };
  EXPECT_EQ(grey(0, 0), 8);    // (0 + 10 + 5 + 16) / 4 = 7.75
  EXPECT_EQ(grey(1, 0), 28);   // (20 + 30 + 25 + 35) / 4 = 27.5, half to even
  EXPECT_EQ(grey(2, 0), 42);   // (40 + 45) / 2 = 42.5, half to even
  EXPECT_EQ(grey(0, 1), 100);  // (100 + 101) / 2 = 100.5, half to even
  EXPECT_EQ(grey(1, 1), 200);  // (200 + 201) / 2 = 200.5, half to even
  EXPECT_EQ(grey(2, 1), 7);
  EXPECT_EQ(qAlpha(out.pixel(1, 1)), 255);
  // A factor below 2 changes nothing; nothing gives nothing.
  EXPECT_EQ(ShrinkByBoxAverage(img, 1), img);
  EXPECT_TRUE(ShrinkByBoxAverage(QImage(), 3).isNull());
}

// Pictures of noise with lines and flat white areas, as drawings are.
QImage Drawing(int w, int h, QImage::Format format, uint32_t seed) {
  QImage img(w, h, QImage::Format_ARGB32);
  uint32_t r = seed;
  const auto next = [&r] {
    r = r * 1664525u + 1013904223u;
    return r >> 8;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t v = next();
      const bool white = (x / 7 + y / 5) % 3 == 0;
      img.setPixel(x, y,
                   white ? qRgba(255, 255, 255, 255)
                         : qRgba(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                                 static_cast<int>((v >> 16) & 0xFF), 40 + static_cast<int>(v % 216)));
    }
  return img.convertToFormat(format);
}

// Shrinking and resampling row by row gives the pixels of the steps one after
// the other, for opaque pictures (computed without alpha) and others (through
// the steps), for blocks that fit and blocks cut at the edges, growing and
// shrinking, with every filter.
TEST(Resampler, ShrinkAndResampleRowByRowEqualsTheStepsOneAfterTheOther) {
  struct Case {
    QSize from;
    QImage::Format format;
    int factor;
    QSize to;
    TResampleFilter filter;
  };
  const Case cases[] = {
      {{61, 47}, QImage::Format_RGB32, 2, {26, 20}, TResampleFilter::Lanczos3},
      {{90, 60}, QImage::Format_RGB32, 3, {27, 18}, TResampleFilter::Lanczos3},
      {{91, 62}, QImage::Format_RGB32, 3, {25, 21}, TResampleFilter::Lanczos3},
      {{40, 30}, QImage::Format_RGB32, 1, {33, 26}, TResampleFilter::Lanczos3},
      {{40, 30}, QImage::Format_RGB32, 0, {53, 39}, TResampleFilter::Lanczos3},
      {{57, 33}, QImage::Format_RGB888, 2, {20, 12}, TResampleFilter::Spline},
      {{57, 33}, QImage::Format_RGB32, 2, {21, 13}, TResampleFilter::Box},
      {{50, 44}, QImage::Format_ARGB32, 2, {19, 17}, TResampleFilter::Lanczos3},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.width() << "x" << c.from.height() << " format " << c.format << " by "
                                      << c.factor << " to " << c.to.width() << "x" << c.to.height());
    const QImage src = Drawing(c.from.width(), c.from.height(), c.format, seed++);
    const QImage start = c.factor >= 2 ? ShrinkByBoxAverage(src, c.factor) : src;
    const QImage steps = Resample(start, c.to, c.filter).convertToFormat(QImage::Format_RGB888);
    const QImage rows = ShrinkAndResampleRgb888(src, c.factor, c.to, c.filter);
    ASSERT_EQ(rows.format(), QImage::Format_RGB888);
    EXPECT_TRUE(rows == steps);
  }
  EXPECT_TRUE(ShrinkAndResampleRgb888(QImage(), 2, QSize(3, 3), TResampleFilter::Box).isNull());
  EXPECT_TRUE(
      ShrinkAndResampleRgb888(Drawing(6, 6, QImage::Format_RGB32, 9), 2, QSize(0, 3), TResampleFilter::Box).isNull());
}

// 6 x 3 shrunk by 3 to 2 x 1 blocks, taken as they are (box filter at scale
// 1 picks the one pixel under each target pixel).
TEST(Resampler, ShrinkAndResampleByHand) {
  const int red[3][6] = {{0, 3, 6, 255, 255, 255}, {9, 12, 15, 255, 255, 0}, {18, 21, 25, 255, 255, 255}};
  QImage img(6, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) img.setPixel(x, y, qRgb(red[y][x], 100, 255 - red[y][x]));
  const QImage out = ShrinkAndResampleRgb888(img, 3, QSize(2, 1), TResampleFilter::Box);
  ASSERT_EQ(out.size(), QSize(2, 1));
  // Left block: red (0+3+6+9+12+15+18+21+25) / 9 = 109 / 9 = 12.11 -> 12;
  // blue 255 - 12.11 = 242.89 -> 243. Right block: red (8 * 255 + 0) / 9 =
  // 226.67 -> 227; blue (8 * 0 + 255) / 9 = 28.33 -> 28. Green 100 throughout.
  EXPECT_EQ(out.pixel(0, 0), qRgb(12, 100, 243));
  EXPECT_EQ(out.pixel(1, 0), qRgb(227, 100, 28));
}

}  // namespace
}  // namespace resampler_test
}  // namespace velta::imaging
