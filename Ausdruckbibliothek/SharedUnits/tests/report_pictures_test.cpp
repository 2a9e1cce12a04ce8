// The report pictures: stacking, cropping and the size sent for a box.
#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"

#include <gtest/gtest.h>

#include <memory>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>

#include "imaging/picture_decoder.h"
#include "imaging/resampler.h"
#include "platform/testing/temp_dir.h"

namespace velta::print {
namespace report_pictures_test {
namespace {

QImage Filled(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

TEST(ReportPictures, SizeForBoxIsAFifthLargerThanTheFittingSize) {
  struct Case {
    QSize picture, box, expected;
  };
  const Case cases[] = {
      // s = min(280/400, 117/600) * 1.2 = 0.195 * 1.2 = 0.234: 93.6 -> 94, 140.4 -> 140
      {{400, 600}, {280, 117}, {94, 140}},
      // s = min(100/50, 100/100) * 1.2 = 1.2: the picture grows to 60 x 120
      {{50, 100}, {100, 100}, {60, 120}},
      // s = min(300/600, 90/100) * 1.2 = 0.6: 360 x 60
      {{600, 100}, {300, 90}, {360, 60}},
      // s = min(5/10, 5/10) * 1.2 = 0.6
      {{10, 10}, {5, 5}, {6, 6}},
      {{0, 10}, {5, 5}, {}},
      {{10, 10}, {0, 5}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeForBox(c.picture, c.box), c.expected) << c.picture.width() << "x" << c.picture.height();
  }
}

TEST(ReportPictures, ScaleToBoxResamplesToThatSize) {
  const QImage out = ScaleToBox(Filled(400, 600, Qt::red), QSize(280, 117));
  EXPECT_EQ(out.size(), QSize(94, 140));
  // A plain picture stays plain through the Lanczos filter.
  EXPECT_EQ(QColor(out.pixel(47, 70)), QColor(Qt::red));
  EXPECT_TRUE(ScaleToBox(QImage(), QSize(10, 10)).isNull());
  EXPECT_TRUE(ScaleToBox(Filled(4, 4, Qt::red), QSize()).isNull());
}

TEST(ReportPictures, RodIsScaledToTheArticleWidthAndStackedBelow) {
  // Article 40 x 20 red, rod 20 x 10 blue: the rod becomes 40 x (40/20*10) = 40 x 20.
  const QImage stacked = StackArticleAndRod(Filled(40, 20, Qt::red), Filled(20, 10, Qt::blue));
  ASSERT_EQ(stacked.size(), QSize(40, 40));
  EXPECT_EQ(stacked.depth(), 24);
  EXPECT_EQ(QColor(stacked.pixel(20, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(stacked.pixel(20, 19)), QColor(Qt::red));
  EXPECT_EQ(QColor(stacked.pixel(20, 21)), QColor(Qt::blue));
  EXPECT_EQ(QColor(stacked.pixel(39, 39)), QColor(Qt::blue));
  // A rod of another aspect: 30 x 45 -> 40 x (40/30*45) = 40 x 60.
  EXPECT_EQ(StackArticleAndRod(Filled(40, 20, Qt::red), Filled(30, 45, Qt::blue)).size(), QSize(40, 80));
  // Without a rod the article alone; without an article nothing.
  EXPECT_EQ(StackArticleAndRod(Filled(40, 20, Qt::red), QImage()).size(), QSize(40, 20));
  EXPECT_TRUE(StackArticleAndRod(QImage(), Filled(20, 10, Qt::blue)).isNull());
}

TEST(ReportPictures, CropKeepsTheBoxOfNonWhitePixels) {
  QImage img = Filled(30, 20, Qt::white);
  img.setPixel(5, 3, qRgb(0, 0, 0));
  img.setPixel(24, 16, qRgb(254, 255, 255));  // almost white counts as content
  const QImage cropped = CropWhiteBorder(img);
  ASSERT_EQ(cropped.size(), QSize(24 - 5 + 1, 16 - 3 + 1));
  EXPECT_EQ(QColor(cropped.pixel(0, 0)), QColor(0, 0, 0));
  EXPECT_EQ(QColor(cropped.pixel(19, 13)), QColor(254, 255, 255));

  // White all over: unchanged.
  EXPECT_EQ(CropWhiteBorder(Filled(30, 20, Qt::white)).size(), QSize(30, 20));
  // No border: unchanged.
  EXPECT_EQ(CropWhiteBorder(Filled(7, 9, Qt::black)).size(), QSize(7, 9));
  // Other formats alike, alpha ignored; the result is opaque.
  QImage argb(30, 20, QImage::Format_ARGB32);
  argb.fill(qRgba(255, 255, 255, 0));
  argb.setPixel(3, 4, qRgba(0, 0, 255, 10));
  argb.setPixel(9, 15, qRgba(0, 0, 255, 255));
  const QImage from_argb = CropWhiteBorder(argb.convertToFormat(QImage::Format_RGBA8888));
  EXPECT_EQ(from_argb.size(), QSize(7, 12));
  EXPECT_FALSE(from_argb.hasAlphaChannel());
}

// A drawing's crop shares the drawing's pixels: it shows exactly the part a
// copy would, stays whole when the drawing is gone or changed, and a change
// to the crop leaves the drawing as it was.
TEST(ReportPictures, TheCropOfADrawingIsItsPartAndOutlivesIt) {
  auto drawing = std::make_unique<QImage>(40, 30, QImage::Format_RGB32);
  drawing->fill(Qt::white);
  for (int y = 6; y < 21; ++y)
    for (int x = 9; x < 33; ++x) drawing->setPixel(x, y, qRgb(x * 5, y * 7, (x + y) % 200));
  const QImage expected = drawing->copy(9, 6, 24, 15);
  QImage cropped = CropWhiteBorder(*drawing);
  ASSERT_EQ(cropped.size(), QSize(24, 15));
  EXPECT_EQ(cropped.format(), QImage::Format_RGB32);
  drawing->fill(Qt::black);
  EXPECT_EQ(cropped, expected);
  drawing.reset();
  EXPECT_EQ(cropped, expected);

  QImage source(40, 30, QImage::Format_RGB32);
  source.fill(Qt::white);
  source.setPixel(10, 10, qRgb(1, 2, 3));
  source.setPixel(12, 11, qRgb(4, 5, 6));
  QImage part = CropWhiteBorder(source);
  ASSERT_EQ(part.size(), QSize(3, 2));
  part.setPixel(0, 0, qRgb(200, 100, 50));
  EXPECT_EQ(source.pixel(10, 10), qRgb(1, 2, 3));
  EXPECT_EQ(part.pixel(0, 0), qRgb(200, 100, 50));
  EXPECT_EQ(part.pixel(2, 1), qRgb(4, 5, 6));
}

TEST(ReportPictures, ALargeDrawingShrunkFirstLooksAsLanczosAloneWouldHaveIt) {
  // A drawing made at three times its box: thin lines on white.
  QImage drawing(1500, 960, QImage::Format_RGB32);
  drawing.fill(Qt::white);
  {
    QPainter p(&drawing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    for (int i = 0; i < 40; ++i) p.drawLine(i * 37, 0, 1500 - i * 29, 959);
    p.setPen(QPen(QColor(200, 30, 30), 6));
    p.drawEllipse(QPoint(750, 480), 300, 200);
  }
  const QSize box(500, 320);
  const QImage sent = ScaleToBox(drawing, box);
  ASSERT_EQ(sent.size(), SizeForBox(drawing.size(), box));
  const QImage lanczos = imaging::Resample(drawing, sent.size(), imaging::TResampleFilter::Lanczos3);
  double total = 0;
  for (int y = 0; y < sent.height(); ++y)
    for (int x = 0; x < sent.width(); ++x) total += std::abs(qGray(sent.pixel(x, y)) - qGray(lanczos.pixel(x, y)));
  EXPECT_LT(total / (sent.width() * sent.height()), 2.0);
}

TEST(ReportPictures, MissingFileGivesNoPicture) {
  EXPECT_TRUE(LoadPictureFile({}).isNull());
  EXPECT_TRUE(LoadPictureFile("/nonexistent/picture.png").isNull());
}

// A picture of the catalogue's folder is read without following a link out
// of the folder: a link through ".." or with an absolute target gives no
// picture, a link to a picture of the folder gives that picture.
TEST(ReportPictures, ALinkOutOfThePictureFolderGivesNoPicture) {
  const velta::testing::TempDir root;
  const auto folder = root / "Bilder";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(Filled(6, 4, Qt::red).save(QString::fromStdString((root / "out.png").string())));
  ASSERT_TRUE(Filled(3, 2, Qt::blue).save(QString::fromStdString((folder / "anker.png").string())));
  std::filesystem::create_symlink("../out.png", folder / "up.png");
  std::filesystem::create_symlink(root / "out.png", folder / "abs.png");
  std::filesystem::create_symlink("anker.png", folder / "alias.png");
  EXPECT_TRUE(LoadPictureFile(folder / "up.png").isNull());
  EXPECT_TRUE(LoadPictureFile(folder / "abs.png").isNull());
  EXPECT_EQ(LoadPictureFile(folder / "alias.png").size(), QSize(3, 2));
  EXPECT_EQ(LoadPictureFile(folder / "anker.png").size(), QSize(3, 2));
}

// The catalogue pictures of one report: a file shown in many places (here
// 19 accessories, by its name, a link of the folder to it and a second hard
// link) is decoded once and scaled once for each box; its work is taken once
// from the report's total. A second file whose work passes what is left of
// the total is refused for the total (by its count, before a pixel is
// decoded), and named so; a third within what is left is shown.
TEST(ReportPictures, AReportDecodesEachFileOnceWithinItsTotal) {
  const velta::testing::TempDir folder;
  const QImage blue = Filled(300, 200, Qt::blue);
  ASSERT_TRUE(blue.save(QString::fromStdString((folder / "shared.png").string())));
  ASSERT_TRUE(Filled(40, 30, Qt::red).save(QString::fromStdString((folder / "small.png").string())));
  ASSERT_TRUE(Filled(500, 500, Qt::green).save(QString::fromStdString((folder / "large.png").string())));
  std::filesystem::create_symlink("shared.png", folder / "link.png");
  std::filesystem::create_hard_link(folder / "shared.png", folder / "hard.png");
  const uint64_t shared = imaging::DecodePictureFile(folder / "shared.png", 1 << 20).work;
  const uint64_t small = imaging::DecodePictureFile(folder / "small.png", 1 << 20).work;
  const uint64_t large = imaging::DecodePictureFile(folder / "large.png", 1 << 20).work;
  ASSERT_GT(large, small);
  // Room for the shared picture and the small one, not the large one.
  const uint64_t total = shared + small + large / 2;
  ReportPictures pictures(kReportPicturesBytes, total);
  const char* names[] = {"shared.png", "link.png", "hard.png"};
  const QSize box(120, 100);
  QImage first;
  for (int k = 0; k < 19; ++k) {
    const std::filesystem::path file = folder / names[k % 3];
    ASSERT_TRUE(pictures.Decode(file).Decoded()) << k;
    const QImage scaled = pictures.Scaled(file, box);
    ASSERT_EQ(scaled.size(), SizeForBox(blue.size(), box));
    if (k == 0) first = scaled;
    EXPECT_EQ(scaled.cacheKey(), first.cacheKey()) << "scaled again for " << names[k % 3];
  }
  EXPECT_EQ(pictures.Total().FilesDecoded(), 1);
  EXPECT_EQ(pictures.Total().WorkLeft(), total - shared);
  const imaging::TDecodedPicture& refused = pictures.Decode(folder / "large.png");
  EXPECT_EQ(refused.fault, imaging::TPictureFault::TooMuchWork);
  EXPECT_EQ(refused.work, large);
  EXPECT_TRUE(pictures.RefusedForTotal(refused));
  EXPECT_TRUE(RefusedForReportTotal(refused));
  EXPECT_TRUE(pictures.Scaled(folder / "large.png", box).isNull());
  EXPECT_TRUE(pictures.Decode(folder / "small.png").Decoded());
  EXPECT_EQ(pictures.Total().FilesDecoded(), 3);
}

}  // namespace
}  // namespace report_pictures_test
}  // namespace velta::print
