// The picture resampler: filter values worked by hand, plain pictures that
// stay plain, fitting into a box and the exact box shrink.
#include "imaging/resampler.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace velta::imaging {
namespace resampler_test {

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

}  // namespace resampler_test
}  // namespace velta::imaging
