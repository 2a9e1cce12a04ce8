// The one decoder of pictures from outside: the four formats it reads, the
// size it refuses before decoding, the scans and the processor time past
// which it stops a decode where it stands. Qt's own readers serve as the
// oracle of the pixels.
#include "imaging/picture_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/testing/progressive_jpeg.h"

namespace velta::imaging {
namespace picture_decoder_test {
namespace {

using testing::JpegScans;
using testing::ProgressiveGreyJpeg;
using testing::WithExifOrientation;
using testing::WithLastScanRepeated;

// With VELTA_WRITE_SEEDS set to a folder, each input a test decodes goes
// there under its name too: the fuzz target's corpus.
void Seed(const char* name, const QByteArray& bytes) {
  const char* folder = std::getenv("VELTA_WRITE_SEEDS");
  if (!folder) return;
  std::ofstream(std::string(folder) + "/" + name, std::ios::binary).write(bytes.constData(), bytes.size());
}

QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image)) << format;
  return bytes;
}

// A picture of four coloured quarters, which any turn or mirror moves.
QImage Quarters(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, low = y >= height / 2;
      image.setPixelColor(x, y, low ? (right ? QColor(Qt::yellow) : QColor(Qt::blue)) : (right ? Qt::green : Qt::red));
    }
  }
  return image;
}

// An uncompressed GIF: each pixel its own code of 9 bits, a clear code
// every 254 pixels so that the codes stay 9 bits wide.
QByteArray Gif(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  QByteArray out("GIF89a");
  auto u16 = [&](int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  u16(image.width());
  u16(image.height());
  out += static_cast<char>(0xF7);  // a global colour table of 256
  out += '\0';
  out += '\0';
  for (int k = 0; k < 256; ++k) {
    const QRgb c = k < image.colorCount() ? image.color(k) : 0;
    out += static_cast<char>(qRed(c));
    out += static_cast<char>(qGreen(c));
    out += static_cast<char>(qBlue(c));
  }
  out += ',';
  u16(0);
  u16(0);
  u16(image.width());
  u16(image.height());
  out += '\0';
  out += static_cast<char>(8);  // the codes' first size
  QByteArray data;
  uint32_t bits = 0;
  int count = 0;
  auto code = [&](int c) {
    bits |= static_cast<uint32_t>(c) << count;
    count += 9;
    while (count >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  int run = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (run % 254 == 0) code(256);
      code(image.constScanLine(y)[x]);
      ++run;
    }
  }
  code(257);
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    out += static_cast<char>(block.size());
    out += block;
  }
  out += '\0';
  out += ';';
  return out;
}

// The same picture as Qt's own reader decodes it (the oracle), turned as
// its Exif says when `orientation` is set.
QImage ByQt(const QByteArray& bytes, bool orientation = false) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(orientation);
  return reader.read();
}

// Each pixel within `tolerance` of the oracle's in every colour.
void ExpectSamePixels(const QImage& got, const QImage& want, int tolerance, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const QImage a = got.convertToFormat(QImage::Format_RGB32), b = want.convertToFormat(QImage::Format_RGB32);
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max(
          {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  }
  EXPECT_LE(worst, tolerance) << what;
}

class PictureDecoder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "imaging_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      static QGuiApplication app(argc, argv);
    }
  }
};

// The four formats decode to the pixels Qt's own readers give; anything else
// is unreadable, whatever Qt could make of it.
TEST_F(PictureDecoder, ReadsPngJpegGifAndBmpAsQtDoesAndNothingElse) {
  const QImage quarters = Quarters(48, 32);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* format;
    int tolerance;
  };
  QImage grey(40, 24, QImage::Format_Grayscale8);
  grey.fill(90);
  const Case cases[] = {
      {"quarters.png", Encoded(quarters, "png"), "png", 0},
      {"quarters.jpg", Encoded(quarters, "jpeg", 90), "jpeg", 0},
      {"grey.jpg", Encoded(grey, "jpeg", 90), "jpeg", 0},
      {"quarters.gif", Gif(quarters), "gif", 0},
      {"quarters.bmp", Encoded(quarters, "bmp"), "bmp", 0},
      {"cmyk.jpg", testing::CmykJpeg(32, 16), "jpeg", 0},
      {"progressive.jpg", ProgressiveGreyJpeg(256, 128), "jpeg", 0},
  };
  for (const Case& c : cases) {
    Seed(c.name, c.bytes);
    const TDecodedPicture p = DecodePicture(c.bytes);
    ASSERT_TRUE(p.Decoded()) << c.name;
    EXPECT_EQ(p.format, c.format) << c.name;
    EXPECT_EQ(p.size, p.image.size()) << c.name;
    ExpectSamePixels(p.image, ByQt(c.bytes), c.tolerance, c.name);
  }
  // A grey JPEG stays grey; a colour one is 32-bit colour.
  EXPECT_EQ(DecodePicture(Encoded(grey, "jpeg")).image.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(DecodePicture(Encoded(quarters, "jpeg")).image.format(), QImage::Format_RGB32);

  const QByteArray others[] = {Encoded(quarters, "ppm"), Encoded(quarters, "xpm"), Encoded(quarters, "ico"),
                               QByteArray("not a picture"), QByteArray(),
                               // Cut off: a PNG or JPEG in its pixels, a GIF or BMP in
                               // its header (Qt's readers give what came of a GIF's or a
                               // BMP's pixels).
                               Encoded(quarters, "png").left(60), Encoded(quarters, "jpeg").left(300),
                               Gif(quarters).left(11), Encoded(quarters, "bmp").left(20)};
  for (const QByteArray& b : others) {
    const TDecodedPicture p = DecodePicture(b);
    EXPECT_EQ(p.fault, TPictureFault::Unreadable) << b.left(16).toHex().toStdString();
    EXPECT_TRUE(p.image.isNull());
    EXPECT_FALSE(p.Refused());
  }
}

// The resolution a JPEG's header gives, and the turn its Exif gives when
// asked for, as Qt's reader takes them.
TEST_F(PictureDecoder, AJpegKeepsItsResolutionAndTurnsAsItsExifSays) {
  QImage quarters = Quarters(32, 16);
  quarters.setDotsPerMeterX(5906);  // 150 dpi
  quarters.setDotsPerMeterY(11811);
  const QByteArray plain = Encoded(quarters, "jpeg", 95);
  const QImage qt = ByQt(plain);
  const TDecodedPicture p = DecodePicture(plain);
  ASSERT_TRUE(p.Decoded());
  EXPECT_EQ(p.image.dotsPerMeterX(), qt.dotsPerMeterX());
  EXPECT_EQ(p.image.dotsPerMeterY(), qt.dotsPerMeterY());
  EXPECT_EQ(p.image.dotsPerMeterX(), 5905);  // 150 dpi: 100 x 150 / 2.54, cut to a whole number
  TPictureLimits turned;
  turned.applyOrientation = true;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const QByteArray bytes = WithExifOrientation(plain, orientation);
    if (orientation == 6) Seed("exif_turned.jpg", bytes);
    const std::string what = "orientation " + std::to_string(orientation);
    // Asked for: turned as Qt turns it; else as it is stored.
    ExpectSamePixels(DecodePicture(bytes, turned).image, ByQt(bytes, true), 0, what);
    ExpectSamePixels(DecodePicture(bytes).image, qt, 0, what + " not applied");
  }
  EXPECT_EQ(DecodePicture(WithExifOrientation(plain, 6), turned).image.size(), QSize(16, 32));
}

// The decoded size, width x height x bytes a pixel (4 at least, 8 for 16
// bits a channel), is held to the budget before a pixel is decoded: a
// picture one column over it is refused, one at it decoded, in every format.
TEST_F(PictureDecoder, APictureOverItsBudgetIsRefusedBeforeItIsDecoded) {
  TPictureLimits limits;
  limits.maxBytes = 100 * 50 * 4;  // 20,000
  struct Case {
    const char* what;
    std::function<QByteArray(int width)> make;
    int widthAtBudget;
  };
  const Case cases[] = {
      {"png", [](int w) { return Encoded(Quarters(w, 50), "png"); }, 100},
      {"png of 16 bits a channel", [](int w) { return Encoded(Quarters(w, 50, QImage::Format_RGBA64), "png"); }, 50},
      {"jpeg", [](int w) { return Encoded(Quarters(w, 50), "jpeg"); }, 100},
      {"grey progressive jpeg", [](int w) { return ProgressiveGreyJpeg(w, 50); }, 100},
      {"gif", [](int w) { return Gif(Quarters(w, 50)); }, 100},
      {"bmp", [](int w) { return Encoded(Quarters(w, 50), "bmp"); }, 100},
  };
  for (const Case& c : cases) {
    const TDecodedPicture fits = DecodePicture(c.make(c.widthAtBudget), limits);
    EXPECT_TRUE(fits.Decoded()) << c.what;
    EXPECT_EQ(fits.bytes, 20000u) << c.what;
    const TDecodedPicture over = DecodePicture(c.make(c.widthAtBudget + 1), limits);
    EXPECT_EQ(over.fault, TPictureFault::TooLarge) << c.what;
    EXPECT_TRUE(over.Refused()) << c.what;
    EXPECT_TRUE(over.image.isNull()) << c.what;
    EXPECT_EQ(over.size, QSize(c.widthAtBudget + 1, 50)) << c.what;
    EXPECT_GT(over.bytes, limits.maxBytes) << c.what;
    // Refused from its header: no scan of a JPEG went through the decoder.
    if (std::string(c.what).find("jpeg") != std::string::npos) {
      EXPECT_LE(over.scans, 1) << c.what;
    }
  }
}

// An honest progressive picture of 4096 x 4096 pixels (98,613 bytes, 6
// scans) decodes; the same with its last scan repeated, each repeat a valid
// scan that the decoder would go through again over the whole picture
// (13 to 30 ms each, by machine), is refused at the first scan past the
// limit, wherever the file goes on: 1,000, 3,000 and 60,000 repeats alike.
// They are counted before any is decoded, so the refusal costs less than a
// small part of the honest picture's decode (32 scans decoded would cost
// five times that), and the reason is the scans whatever the machine's
// speed (decoding 32 of them comes near the processor time on a slow one).
TEST_F(PictureDecoder, AJpegOfTooManyScansIsStoppedAtTheFirstScanPastTheLimit) {
  const QByteArray honest = ProgressiveGreyJpeg(4096, 4096);
  ASSERT_EQ(JpegScans(honest), 6);
  const TDecodedPicture shown = DecodePicture(honest);
  ASSERT_TRUE(shown.Decoded());
  EXPECT_EQ(shown.scans, 6);
  EXPECT_EQ(shown.image.size(), QSize(4096, 4096));
  EXPECT_EQ(shown.bytes, uint64_t{4096} * 4096 * 4);
  // The squares of 64 pixels, grey 50 and 200 by turns.
  for (const auto& [x, y, grey] : {std::tuple{10, 10, 50}, {70, 10, 200}, {4000, 4000, 50}, {4050, 10, 200}}) {
    EXPECT_NEAR(qGray(shown.image.pixel(x, y)), grey, 2) << x << "," << y;
  }
  // At the limit: 6 scans and 26 repeats decode; one more is refused.
  const QByteArray small = ProgressiveGreyJpeg(512, 512);
  EXPECT_TRUE(DecodePicture(WithLastScanRepeated(small, kMaxPictureScans - 6)).Decoded());
  const QByteArray past = WithLastScanRepeated(small, kMaxPictureScans - 5);
  Seed("progressive_one_scan_too_many.jpg", past);
  Seed("progressive_repeated_scans.jpg", WithLastScanRepeated(small, 200));
  EXPECT_EQ(DecodePicture(past).fault, TPictureFault::TooManyScans);
  // What a segment holds is not counted (an Exif thumbnail has scans of its
  // own): 40 scan markers inside an application segment before the frame.
  QByteArray markers;
  for (int i = 0; i < 40; ++i) markers += QByteArray("\xFF\xDA\x00\x02", 4);
  const QByteArray app = QByteArray("\xFF\xE2", 2) + static_cast<char>((markers.size() + 2) >> 8) +
                         static_cast<char>((markers.size() + 2) & 0xFF) + markers;
  const TDecodedPicture within = DecodePicture(small.left(2) + app + small.mid(2));
  EXPECT_TRUE(within.Decoded());
  EXPECT_EQ(within.scans, 6);
  for (const int repeats : {1000, 3000, 60000}) {
    const QByteArray bytes = WithLastScanRepeated(honest, repeats);
    ASSERT_EQ(JpegScans(bytes), 6 + repeats);
    const TDecodedPicture p = DecodePicture(bytes);
    EXPECT_EQ(p.fault, TPictureFault::TooManyScans) << repeats;
    EXPECT_EQ(p.scans, kMaxPictureScans + 1) << repeats;
    EXPECT_TRUE(p.image.isNull()) << repeats;
    EXPECT_EQ(p.size, QSize(4096, 4096)) << repeats;
    EXPECT_LT(p.cpu, shown.cpu / 4) << repeats;
  }
  // Its own limit, when asked for fewer.
  TPictureLimits few;
  few.maxScans = 5;
  EXPECT_EQ(DecodePicture(honest, few).fault, TPictureFault::TooManyScans);
}

// The decode's processor time stops it where it stands, inside a JPEG's
// scans and inside the reading of the other formats; a decode given no time
// does not start.
TEST_F(PictureDecoder, TheDecodesProcessorTimeStopsItWhereItStands) {
  // 1,006 scans allowed, time for a few: stopped among the scans.
  TPictureLimits quick;
  quick.maxScans = 1'000'000;
  quick.cpu = std::chrono::milliseconds(100);
  const TDecodedPicture jpeg = DecodePicture(WithLastScanRepeated(ProgressiveGreyJpeg(4096, 4096), 1000), quick);
  EXPECT_EQ(jpeg.fault, TPictureFault::TooSlow);
  EXPECT_LT(jpeg.scans, 1006);
  EXPECT_TRUE(jpeg.image.isNull());
  // A PNG of 64 MB decoded, 3,000 x 5,000 pixels of noise, stopped by a
  // failed read within its rows.
  QImage noise(3000, 5000, QImage::Format_RGB32);
  uint32_t state = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      line[x] = 0xFF000000u | (state >> 8);
    }
  }
  TPictureLimits briefly;
  briefly.cpu = std::chrono::milliseconds(5);
  const QByteArray png = Encoded(noise, "png");
  const TDecodedPicture stopped = DecodePicture(png, briefly);
  EXPECT_EQ(stopped.fault, TPictureFault::TooSlow);
  EXPECT_TRUE(stopped.image.isNull());
  EXPECT_TRUE(DecodePicture(png).Decoded());
  TPictureLimits none;
  none.cpu = std::chrono::nanoseconds::zero();
  for (const QByteArray& b : {png, Gif(Quarters(8, 8)), Encoded(Quarters(8, 8), "bmp"), Encoded(noise, "jpeg")}) {
    const TDecodedPicture p = DecodePicture(b, none);
    EXPECT_EQ(p.fault, TPictureFault::TooSlow) << p.format.toStdString();
    EXPECT_TRUE(p.Refused());
  }
}

// The English account of a refusal names the bound.
TEST_F(PictureDecoder, ARefusalSaysWhichBoundItPassed) {
  TDecodedPicture p;
  p.size = QSize(5000, 4000);
  p.limits.maxBytes = 64u << 20;
  p.fault = TPictureFault::TooLarge;
  EXPECT_EQ(PictureFaultText(p), "5000 x 4000 pixels would take more than the 64 MB it may take decoded");
  p.fault = TPictureFault::TooManyScans;
  EXPECT_EQ(PictureFaultText(p), "more than 32 scans");
  p.fault = TPictureFault::TooSlow;
  EXPECT_EQ(PictureFaultText(p), "decoding it would take more than 1000 ms of processor time");
}

}  // namespace
}  // namespace picture_decoder_test
}  // namespace velta::imaging
