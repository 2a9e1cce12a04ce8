// The one decoder of pictures from outside: the four formats it reads, the
// work it counts from a picture's bytes as its decoder reads them, the
// size, scans and work it refuses before decoding, and the processor-time
// net, far above honest work, which stops a decode where it stands. Qt's own
// readers serve as the oracle of the pixels, the JPEG library as the oracle
// of what a JPEG's segments are.
#include "imaging/picture_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/picture_budget.h"
#include "imaging/picture_work.h"
#include "imaging/testing/progressive_jpeg.h"
#include "imaging/testing/test_pictures.h"
#include "imaging/testing/worst_pictures.h"

namespace velta::imaging {
namespace picture_decoder_test {
namespace {

using testing::Gif;
using testing::JpegScans;
using testing::ProgressiveGreyJpeg;
using testing::WithExifOrientation;
using testing::WithLastScanRepeated;

// With VELTA_WRITE_SEEDS set to a folder, each input a test decodes goes
// there under its name too: the fuzz target's corpus (of inputs up to 128
// KiB, the fuzz target's longest).
void Seed(const char* name, const QByteArray& bytes) {
  const char* folder = std::getenv("VELTA_WRITE_SEEDS");
  if (!folder || bytes.size() > (128 << 10)) return;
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

// A frame of 20 x 10 noise pixels at (5, 4) on a screen of 40 x 30 of
// background colour 9, its colour `transparent` transparent when not -1.
QByteArray FrameOnScreen(int transparent) {
  testing::GifPlan s;
  s.screenWidth = 40;
  s.screenHeight = 30;
  s.left = 5;
  s.top = 4;
  s.width = 20;
  s.height = 10;
  s.background = 9;
  s.transparent = transparent;
  for (int k = 0; k < 16; ++k) s.palette.push_back(qRgb(k * 16, 255 - k * 16, k * 5));
  for (int k = 0; k < 200; ++k) s.indices.push_back(static_cast<uint8_t>((k * 7) % 16));
  s.firstCodeSize = 4;
  return testing::MakeGif(s);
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

// The four formats decode to the pixels Qt's own readers give, in the
// forms Qt reads: interlaced and animated PNGs (the first frame), BMPs run
// length coded or stored top down (a negative height), GIFs of many frames
// (the first); anything else is unreadable, whatever Qt could make of it.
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
      {"quarters_interlaced.png", testing::HandPng(quarters, true), "png", 0},
      {"quarters_animated.png", testing::AnimatedPng(quarters, 3), "png", 0},
      {"quarters.jpg", Encoded(quarters, "jpeg", 90), "jpeg", 0},
      {"grey.jpg", Encoded(grey, "jpeg", 90), "jpeg", 0},
      {"quarters.gif", Gif(quarters), "gif", 0},
      {"frames.gif", testing::GifOfEmptyFrames(48, 32, 5), "gif", 0},
      {"noise.gif", testing::GifOfNoise(48, 32), "gif", 0},
      {"noise_interlaced_transparent.gif", testing::GifOfNoise(48, 37, true, 7), "gif", 0},
      {"long_strings.gif", testing::GifOfLongStrings(300, 200), "gif", 0},
      {"clears.gif", testing::GifOfClears(16, 16, 5, 2), "gif", 0},
      {"frame_on_background.gif", FrameOnScreen(-1), "gif", 0},
      {"frame_on_transparent.gif", FrameOnScreen(3), "gif", 0},
      {"quarters.bmp", Encoded(quarters, "bmp"), "bmp", 0},
      {"rle8.bmp", testing::Rle8Bmp(48, 32), "bmp", 0},
      {"top_down_8.bmp", testing::TopDownBmp(Quarters(16, 16), 8), "bmp", 0},
      {"top_down_24.bmp", testing::TopDownBmp(Quarters(16, 16), 24), "bmp", 0},
      {"top_down_32.bmp", testing::TopDownBmp(Quarters(16, 16), 32), "bmp", 0},
      {"top_down_640x480.bmp", testing::TopDownBmp(Quarters(640, 480), 24), "bmp", 0},
      {"cmyk.jpg", testing::CmykJpeg(32, 16), "jpeg", 0},
      {"progressive.jpg", ProgressiveGreyJpeg(256, 128), "jpeg", 0},
  };
  for (const Case& c : cases) {
    Seed(c.name, c.bytes);
    const TDecodedPicture p = DecodePicture(c.bytes);
    ASSERT_TRUE(p.Decoded()) << c.name << ": " << PictureFaultText(p);
    EXPECT_EQ(p.format, c.format) << c.name;
    EXPECT_EQ(p.size, p.image.size()) << c.name;
    ExpectSamePixels(p.image, ByQt(c.bytes), c.tolerance, c.name);
    // A GIF has an alpha channel where Qt's has it, and the same alpha.
    if (p.format == "gif") {
      const QImage qt = ByQt(c.bytes);
      EXPECT_EQ(p.image.format(), qt.format()) << c.name;
      int alphas = 0;
      for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) alphas += qAlpha(p.image.pixel(x, y)) != qAlpha(qt.pixel(x, y)) ? 1 : 0;
      }
      EXPECT_EQ(alphas, 0) << c.name;
    }
  }
  // The pixels a run-length code jumps over are those of colour 0 (Qt's
  // reader leaves them as the memory held them in a picture of its own):
  // each row of this BMP is a run of 32 pixels of colour (row) and jumps
  // to its end.
  const QByteArray jumps = testing::Rle8Bmp(300, 20, true);
  Seed("rle8_deltas.bmp", jumps);
  for (int k = 0; k < 3; ++k) {
    const TDecodedPicture p = DecodePicture(jumps);
    ASSERT_TRUE(p.Decoded());
    const QImage rgb = p.image.convertToFormat(QImage::Format_RGB32);
    int others = 0;
    for (int y = 0; y < 20; ++y) {
      // Stored bottom up: the file's first row is the picture's last.
      const int row = 19 - y;
      EXPECT_EQ(rgb.pixel(0, y), qRgb(row * 7, 255 - row, row)) << y;
      for (int x = 32; x < 300; ++x) others += rgb.pixel(x, y) != qRgb(0, 255, 0) ? 1 : 0;
    }
    EXPECT_EQ(others, 0);
  }
  // The rows a BMP cut short does not supply are cleared, also in a picture
  // Qt makes with an alpha channel (a BMP with an alpha mask): the bottom
  // half is stored first, the top half's rows are missing.
  {
    QImage half(64, 64, QImage::Format_ARGB32);
    half.fill(qRgba(10, 20, 30, 200));
    const QByteArray whole = testing::AlphaBmp(half);
    ASSERT_EQ(ByQt(whole).format(), QImage::Format_ARGB32);
    const QByteArray cut = whole.left(whole.size() - 32 * 64 * 4);
    for (int k = 0; k < 3; ++k) {
      const TDecodedPicture p = DecodePicture(cut);
      ASSERT_TRUE(p.Decoded());
      int others = 0;
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) others += p.image.pixel(x, y) != 0 ? 1 : 0;
      }
      EXPECT_EQ(others, 0);
      EXPECT_EQ(p.image.pixel(5, 40), qRgba(10, 20, 30, 200));
    }
  }
  // Top down as stored: its first row is the picture's top.
  const QImage topDown = DecodePicture(testing::TopDownBmp(Quarters(16, 16), 24)).image;
  EXPECT_EQ(topDown.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(topDown.pixelColor(15, 15), QColor(Qt::yellow));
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
    EXPECT_EQ(over.scansDecoded, 0) << c.what;
  }
}

// A picture's work is counted from its bytes as picture_work.h says, the
// same on any machine: hand-computed for one picture of each format.
TEST_F(PictureDecoder, TheWorkIsCountedFromWhatThePictureDeclaresAndHolds) {
  // A BMP of 640 x 480 pixels of 24 bits stored top down: its 307,200
  // pixels at 12 units and 480 rows at 100, its 54 + 921,600 bytes at 2.
  const QByteArray bmp = testing::TopDownBmp(Quarters(640, 480), 24);
  ASSERT_EQ(bmp.size(), 921'654);
  const TPictureWork b = CountPictureWork(bmp);
  EXPECT_EQ(b.size, QSize(640, 480));
  EXPECT_EQ(b.work, 307'200u * 12 + 480u * 100 + 921'654u * 2);  // 3,686,400 + 48,000 + 1,843,308 = 5,577,708
  EXPECT_EQ(b.work, 5'577'708u);

  // A PNG of 3 x 2 pixels of 8-bit RGB: rows of 1 + 3 x 3 bytes, 2 of them
  // (20 bytes) at 12 units and 200 a row, 25 and 350 interlaced; its 6
  // pixels at 16; its 3 chunks (header, data, end) at 400; its
  // compressed rows (the data chunk's length, after the signature and the
  // 25 bytes of the header's chunk) at 8; its bytes at 2.
  QImage six(3, 2, QImage::Format_RGB32);
  six.fill(Qt::green);
  for (const bool interlaced : {false, true}) {
    const QByteArray png = testing::HandPng(six, interlaced);
    const uint64_t data = static_cast<uchar>(png[33]) << 24 | static_cast<uchar>(png[34]) << 16 |
                          static_cast<uchar>(png[35]) << 8 | static_cast<uchar>(png[36]);
    ASSERT_EQ(png.mid(37, 4), QByteArray("IDAT"));
    const TPictureWork p = CountPictureWork(png);
    EXPECT_EQ(p.passes, interlaced ? 7 : 1);
    EXPECT_EQ(p.work, 20u * (interlaced ? 25 : 12) + 2u * (interlaced ? 350 : 200) + 6u * 16 + 3u * 400 + data * 8 +
                          static_cast<uint64_t>(png.size()) * 2);
  }
  // Its compressed text, each chunk up to the 8 MB libpng inflates from it,
  // a byte at 1: 2 x 8,000,000 and 1,032 x 10, and the 3 chunks at 400.
  const QByteArray texts =
      testing::HandPng(six, false,
                       {testing::PngCompressedText(20'000'000), testing::PngCompressedText(20'000'000),
                        testing::PngChunk("zTXt", QByteArray(10, 'x'))});
  const QByteArray plain = testing::HandPng(six, false);
  EXPECT_EQ(CountPictureWork(texts).work - CountPictureWork(plain).work,
            2u * 8'000'000 + 1'032u * 10 + 3u * 400 + static_cast<uint64_t>(texts.size() - plain.size()) * 2);

  // A GIF of 48 x 32 pixels, each its own code of 9 bits: its screen and
  // its frame of 1,536 pixels at 6 and 24 units; its codes' size and its
  // 1,544 codes (1,536, a clear code before every 254 pixels, 7 of them, and
  // the end) in 13,896 bits, 1,737 bytes, in 7 blocks behind their lengths
  // and the blocks' end after them: 1 + 1,745 bytes at 32; its 7 clear codes
  // at 1,200; its 6 + 7 + 768 + 10 + 1 + 1,745 + 1 = 2,538 bytes at 2.
  const QByteArray gif = Gif(Quarters(48, 32));
  ASSERT_EQ(gif.size(), 2'538);
  const TPictureWork g = CountPictureWork(gif);
  EXPECT_EQ(g.frames, 1);
  EXPECT_EQ(g.clears, 7u);
  // 9,216 + 36,864 + 55,872 + 8,400 + 5,076
  EXPECT_EQ(g.work, 1'536u * 6 + 1'536u * 24 + 1'746u * 32 + 7u * 1'200 + 2'538u * 2);
  EXPECT_EQ(g.work, 115'428u);
  // Frames after the first: their bytes only (they are not read).
  const QByteArray frames = testing::GifOfEmptyFrames(1000, 1000, 100);
  EXPECT_EQ(CountPictureWork(frames).frames, 100);
  EXPECT_EQ(CountPictureWork(frames).work - CountPictureWork(testing::GifOfEmptyFrames(1000, 1000, 1)).work,
            99u * 14 * 2);  // each a descriptor of 10 bytes, the codes' size and a block of one byte

  // A grey progressive JPEG of 64 x 64 pixels: 8 x 8 = 64 blocks in 8 rows,
  // in the JPEG library's script of 6 scans over the bands 1 (DC), 1-5,
  // 6-63, 1-63, 1 (DC) and 1-63: 8 units a block and 2 a coefficient of a
  // band, 64 x (10 + 18 + 124 + 134 + 10 + 134) = 64 x 430 = 27,520, and
  // 200 a row, 6 x 8 x 200 = 9,600; its 4,096 samples at 2 and pixels at 16
  // (8,192 + 65,536); its markers after the start (its segments and its end)
  // at 60; its coded bytes at 64; its bytes at 2.
  const QByteArray jpeg = ProgressiveGreyJpeg(64, 64);
  const TPictureWork j = CountPictureWork(jpeg);
  EXPECT_EQ(j.scans, 6);
  EXPECT_EQ(j.scanWork, 27'520u + 9'600);
  EXPECT_EQ(j.work, 37'120u + 8'192 + 65'536 + static_cast<uint64_t>(testing::JpegMarkers(jpeg)) * 60 +
                        static_cast<uint64_t>(testing::JpegCodedBytes(jpeg)) * 64 +
                        static_cast<uint64_t>(jpeg.size()) * 2);
}

// A JPEG's segments are walked as the JPEG library reads them, whatever
// their lengths: the library skips an application segment (APP0, APP1 also
// when it keeps them for their Exif, APP14), a comment or a line count of
// length 0 or 1 as no segment at all and reads the next marker from the
// bytes after its length, where a table (DQT, DHT), a restart interval
// (DRI) or a second frame header ends the picture. The count agrees with the
// scans the library reads: all 6 of the picture, or those before the end.
TEST_F(PictureDecoder, AJpegsSegmentsAreCountedAsTheJpegLibraryReadsThem) {
  const QByteArray plain = ProgressiveGreyJpeg(64, 64);
  struct Case {
    uchar marker;
    bool readOn;  // the library skips it
  };
  const Case cases[] = {{0xFE, true},  {0xE0, true},  {0xE1, true},  {0xEE, true}, {0xDC, true},
                        {0xDB, false}, {0xC4, false}, {0xDD, false}, {0xC2, false}};
  for (const Case& c : cases) {
    for (const int length : {0, 1}) {
      for (const int before : {0, 3}) {
        for (const bool exif : {false, true}) {
          QByteArray segment("\xFF", 1);
          segment += static_cast<char>(c.marker);
          segment += '\0';
          segment += static_cast<char>(length);
          const QByteArray bytes = testing::WithBytesBeforeScan(plain, before, segment);
          const std::string what = QByteArray(1, static_cast<char>(c.marker)).toHex().toStdString() + " of length " +
                                   std::to_string(length) + " before scan " + std::to_string(before) +
                                   (exif ? " (Exif kept)" : "");
          TPictureLimits limits;
          limits.applyOrientation = exif;
          const TDecodedPicture p = DecodePicture(bytes, limits);
          EXPECT_EQ(p.Decoded(), c.readOn) << what;
          EXPECT_EQ(p.scansDecoded, c.readOn ? 6 : before) << what;
          EXPECT_EQ(p.scans, c.readOn ? 6 : before) << what;
          EXPECT_FALSE(p.miscounted) << what;
        }
      }
    }
  }
  // A sequential picture whose second scan header is cut short at the end
  // of the file, one byte missing: the library reads the end marker it
  // supplies there as that byte, and the scan with it.
  const QByteArray cut = QByteArray::fromBase64(
      "/9j/4QAiRXhpZgAASUkqAP/4AAAAAAAA/+AAEEpGSUYAAQEBAJYBLAAA/9sAQwACAQEBAQECAQEAAAAAAgkKCgoKBggrDAvbAEMB"
      "AgICAgICBQMDBQoHBgcKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCv/AABEIABABIAMB"
      "IgACEQEDEQH/xAAfAAABBQEBAQEBAQAAAAAAAAAAAQIDBAUGBwgJCgv/xAC1EAACAQMDAgQDBQUEBAAAAX0BAgMABBEFEiEwQQYT"
      "UWEHInEUMoGRoQgjQrHBFVLR8CQzYnKCCQoWFxjl5drZJygpKjQ1Njc4OTpDREZFR0hJSlNUVVZXWFlaY2RlZmdoaWpzdHV2d3h5"
      "eoOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4eLj5OXm5+jp6vHy8/T19vf4/9j/"
      "4QAiRXhpZgAASUkqAAgAAAgBABIBAwABACcABgAAAKcAAAABAAAAAZgAAAAAAAAAAf/EABQQAQAAAAAAAAAAAAAAAAAAAGD/2gAI"
      "AQEAAQX/2gAIqwEAAT8QAf/aAAgBAQAQAA==");
  ASSERT_EQ(cut.right(9), QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x10\x00", 9));
  Seed("sequential_scan_header_cut_short.jpg", cut);
  const TDecodedPicture read = DecodePicture(cut);
  EXPECT_EQ(read.scans, 2);
  EXPECT_EQ(read.scansDecoded, 2);
  EXPECT_FALSE(read.miscounted);
  // Scans behind a comment of length 0, whose bytes the library reads as
  // markers: counted, and 40 more than the picture's 6 refused at once.
  const QByteArray hidden =
      testing::WithBytesBeforeScan(WithLastScanRepeated(plain, 40), 6, QByteArray("\xFF\xFE\0\0", 4));
  Seed("progressive_scans_behind_empty_comment.jpg", hidden);
  const TDecodedPicture p = DecodePicture(hidden);
  EXPECT_EQ(p.fault, TPictureFault::TooManyScans);
  EXPECT_EQ(p.scans, 46);
  EXPECT_EQ(p.scansDecoded, 0);
  TPictureLimits many;
  many.maxScans = 100;
  const TDecodedPicture all = DecodePicture(hidden, many);
  ASSERT_TRUE(all.Decoded());
  EXPECT_EQ(all.scansDecoded, 46);
}

// An honest progressive picture of 4096 x 4096 pixels (98,613 bytes, 6
// scans) decodes; the same with its last scan repeated, each repeat a valid
// scan that the decoder would go through again over the whole picture
// (13 to 30 ms each, by machine), is refused for its scans, counted from its
// bytes before any is decoded, wherever the file goes on: 1,000, 3,000 and
// 60,000 repeats alike. The refusal costs the pass over its bytes alone,
// and the reason is the scans whatever the machine's speed.
TEST_F(PictureDecoder, AJpegOfTooManyScansIsRefusedBeforeAnyIsDecoded) {
  const QByteArray honest = ProgressiveGreyJpeg(4096, 4096);
  ASSERT_EQ(JpegScans(honest), 6);
  const TDecodedPicture shown = DecodePicture(honest);
  ASSERT_TRUE(shown.Decoded());
  EXPECT_EQ(shown.scans, 6);
  EXPECT_EQ(shown.scansDecoded, 6);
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
    EXPECT_EQ(p.scans, 6 + repeats) << repeats;
    EXPECT_EQ(p.scansDecoded, 0) << repeats;
    EXPECT_EQ(p.spent, static_cast<uint64_t>(bytes.size()) * kWorkPerFileByte) << repeats;
    EXPECT_TRUE(p.image.isNull()) << repeats;
    EXPECT_EQ(p.size, QSize(4096, 4096)) << repeats;
  }
  // Its own limit, when asked for fewer.
  TPictureLimits few;
  few.maxScans = 5;
  EXPECT_EQ(DecodePicture(honest, few).fault, TPictureFault::TooManyScans);
}

// Pictures that would keep a decoder busy for seconds in a small file are
// refused for what their bytes count, before a pixel is decoded (the work
// done is the pass over their bytes): a size past the budget declared in a
// few bytes, a PNG interlaced in seven passes over 36 million pixels, PNGs
// of compressed text that inflates to 8 MB a chunk, JPEGs of scans repeated
// over every block, within the limit of scans; and a PNG of 55 bytes whose
// text chunk declares 1,946 MB (libpng takes the memory a chunk declares
// before it reads it), unreadable as the file holds less. A GIF of many
// frames is
// shown: Qt reads its first frame, the others only for their sizes, and its
// count holds that.
TEST_F(PictureDecoder, PictureBombsAreRefusedForTheirCountBeforeTheyAreDecoded) {
  QImage flat(6000, 6000, QImage::Format_RGB32);
  flat.fill(Qt::blue);
  QByteArray huge = testing::HandPng(Quarters(1, 1), false);
  huge.replace(16, 8, QByteArray("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));  // 100,000 x 100,000
  struct Case {
    const char* name;
    QByteArray bytes;
    TPictureFault fault;
  };
  const Case cases[] = {
      {"png_declares_100000x100000.png", huge, TPictureFault::TooLarge},
      {"png_chunk_past_its_end.png",
       QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAADAAAAAgCAIAAADbtmxLdAAACHpUWHQAAAAY4AAAJ0cNGpuVgg=="),
       TPictureFault::Unreadable},
      {"gif_declares_65535x65535.gif", testing::GifOfEmptyFrames(65535, 65535, 1), TPictureFault::TooLarge},
      {"png_6000x6000_interlaced.png", testing::HandPng(flat, true), TPictureFault::TooMuchWork},
      {"png_compressed_texts.png",
       testing::HandPng(Quarters(16, 16), false, std::vector<QByteArray>(400, testing::PngCompressedText(8'000'000))),
       TPictureFault::TooMuchWork},
      {"jpeg_refinements_6000x6000.jpg", WithLastScanRepeated(ProgressiveGreyJpeg(6000, 6000), 26),
       TPictureFault::TooMuchWork},
  };
  for (const Case& c : cases) {
    Seed(c.name, c.bytes);
    const TDecodedPicture p = DecodePicture(c.bytes);
    EXPECT_EQ(p.fault, c.fault) << c.name;
    EXPECT_EQ(p.spent, static_cast<uint64_t>(c.bytes.size()) * kWorkPerFileByte) << c.name;
    EXPECT_EQ(p.clockReads, 0) << c.name;
  }
  const TDecodedPicture frames = DecodePicture(testing::GifOfEmptyFrames(2000, 2000, 100'000));
  ASSERT_TRUE(frames.Decoded());
  EXPECT_EQ(frames.image.size(), QSize(2000, 2000));
  EXPECT_EQ(CountPictureWork(testing::GifOfEmptyFrames(2000, 2000, 100'000)).frames, 100'000);
}

// The honest pictures that the load of a machine used to refuse are shown
// on their count alone, on any machine: a progressive colour photograph of
// 4,000 x 3,000 pixels, a PNG of 8,000 x 5,000 pixels as an image program
// writes it (the most pixels the size budget admits), a run-length coded
// BMP of 4,000 x 3,000 pixels, read at Qt's own pace (its reader reads a
// byte at a time; the net's clock is read once every 16 KiB given), and
// BMPs stored top down of 8, 24 and 32 bits. Each counts far less work than
// its net allows (ten times what it takes, busy).
TEST_F(PictureDecoder, TheHonestPicturesAreShownWhateverTheMachinesLoad) {
  QImage photo(8000, 5000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) line[x] = qRgb(x / 40, y / 25, ((x / 50) ^ (y / 50)) & 255);
  }
  const QByteArray rle = testing::Rle8Bmp(4000, 3000);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"photograph 4000 x 3000, progressive", testing::ColourPhotoJpeg(4000, 3000, true)},
      {"PNG 8000 x 5000", Encoded(photo, "png")},
      {"BMP 4000 x 3000, RLE8", rle},
      {"BMP 4000 x 3000, RLE8 with jumps", testing::Rle8Bmp(4000, 3000, true)},
      {"BMP 640 x 480 top down, 8 bits", testing::TopDownBmp(Quarters(640, 480), 8)},
      {"BMP 640 x 480 top down, 24 bits", testing::TopDownBmp(Quarters(640, 480), 24)},
      {"BMP 640 x 480 top down, 32 bits", testing::TopDownBmp(Quarters(640, 480), 32)},
  };
  for (const Case& c : cases) {
    const TDecodedPicture p = DecodePicture(c.bytes);
    ASSERT_TRUE(p.Decoded()) << c.name << ": " << PictureFaultText(p);
    EXPECT_EQ(p.image.size(), p.size) << c.name;
    EXPECT_LE(p.work, kDefaultPictureWork) << c.name;
    EXPECT_EQ(p.net, kNetFloor + kNetPerUnit * static_cast<int64_t>(p.work)) << c.name;
  }
  EXPECT_LE(DecodePicture(rle).clockReads, rle.size() / (16 << 10) + 2);
}

// The net itself: a decode given a tiny net is stopped wherever it stands,
// among a JPEG's scans and inside the reading of the other formats, and is
// refused as stopped (not for its count); one given none does not start.
TEST_F(PictureDecoder, TheNetStopsADecodeWhereItStands) {
  TPictureLimits quick;
  quick.maxScans = 1'000'000;
  quick.maxWork = UINT64_MAX;
  quick.net = std::chrono::milliseconds(20);
  const QByteArray scans = WithLastScanRepeated(ProgressiveGreyJpeg(4096, 4096), 1000);
  const TDecodedPicture jpeg = DecodePicture(scans, quick);
  EXPECT_EQ(jpeg.fault, TPictureFault::TooSlow);
  EXPECT_LT(jpeg.scansDecoded, 1006);
  EXPECT_TRUE(jpeg.image.isNull());
  EXPECT_EQ(jpeg.net, std::chrono::milliseconds(20));
  // A PNG of 64 MB decoded, 3,000 x 5,000 pixels of noise, stopped by a
  // failed read within its rows.
  const QByteArray png = testing::HandPng(testing::Noise(3000, 5000), false);
  TPictureLimits briefly;
  briefly.net = std::chrono::milliseconds(1);
  const TDecodedPicture stopped = DecodePicture(png, briefly);
  EXPECT_EQ(stopped.fault, TPictureFault::TooSlow);
  EXPECT_TRUE(stopped.Refused());
  EXPECT_TRUE(stopped.image.isNull());
  TPictureLimits none;
  none.net = std::chrono::nanoseconds::zero();
  for (const QByteArray& b : {png, Gif(Quarters(8, 8)), Encoded(Quarters(8, 8), "bmp"), ProgressiveGreyJpeg(64, 64)}) {
    const TDecodedPicture p = DecodePicture(b, none);
    EXPECT_EQ(p.fault, TPictureFault::TooSlow) << p.format.toStdString();
    EXPECT_EQ(p.clockReads, 0) << p.format.toStdString();
  }
}

// A picture file is read within the same bounds: one whose bytes alone
// count more work than is left is refused unread; one larger than its
// reader's cap is unreadable, as a missing one; another is read whole and
// decoded, its reading counted in its work and its time.
TEST_F(PictureDecoder, AFileIsReadWithinItsBudget) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velta_picture_decoder_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const QByteArray png = Encoded(Quarters(48, 32), "png");
  std::ofstream(folder / "q.png", std::ios::binary).write(png.constData(), png.size());
  const uint64_t size = static_cast<uint64_t>(png.size());
  TPictureLimits tight;
  tight.maxWork = size * kWorkPerFileByte - 1;
  const TDecodedPicture unread = DecodePictureFile(folder / "q.png", 1 << 20, tight);
  EXPECT_EQ(unread.fault, TPictureFault::TooMuchWork);
  EXPECT_EQ(unread.work, size * kWorkPerFileByte);
  EXPECT_EQ(unread.spent, 0u);
  EXPECT_TRUE(unread.format.isEmpty());
  // One byte over its reader's size: refused unread, with its size and the
  // limit.
  const TDecodedPicture over = DecodePictureFile(folder / "q.png", size - 1);
  EXPECT_EQ(over.fault, TPictureFault::FileTooLarge);
  EXPECT_TRUE(over.Refused());
  EXPECT_EQ(over.fileBytes, size);
  EXPECT_EQ(over.maxFileBytes, size - 1);
  EXPECT_EQ(over.spent, 0u);
  EXPECT_EQ(DecodePictureFile(folder / "missing.png", 1 << 20).fault, TPictureFault::Unreadable);
  const TDecodedPicture read = DecodePictureFile(folder / "q.png", size);
  ASSERT_TRUE(read.Decoded());
  EXPECT_EQ(read.work, CountPictureWork(png).work);
  std::filesystem::remove_all(folder);
}

// The pictures of a group share its total: each is decoded within what is
// left, the work it counted taken from it whether it decoded or was damaged
// (its decoder did that work), its decoded size once decoded; a picture
// past what is left is refused for the total, one past its own bounds for
// them.
TEST_F(PictureDecoder, ThePicturesOfAGroupShareTheirTotal) {
  const QByteArray one = ProgressiveGreyJpeg(512, 512);
  const uint64_t work = CountPictureWork(one).work;
  // Damaged at its end: a second frame header after its last scan, where
  // the JPEG library stops.
  const qsizetype sof = one.indexOf(QByteArray("\xFF\xC2", 2));
  const QByteArray damaged = one.left(one.size() - 2) + one.mid(sof, 2 + 11) + one.right(2);
  ASSERT_TRUE(CountPictureWork(damaged).readable);
  // Room for three of them (the damaged one counts its 13 bytes more).
  TPictureBudget budget(uint64_t{512} * 512 * 4 * 10, 3 * work + 100);
  std::vector<TPictureFault> faults;
  for (const QByteArray& b : {one, damaged, one, one}) {
    const TDecodedPicture p = DecodePicture(b, budget.Limits());
    budget.Spend(p);
    faults.push_back(p.fault);
    if (p.fault == TPictureFault::TooMuchWork) EXPECT_TRUE(budget.RefusedForTotal(p)) << faults.size();
  }
  // The damaged one spent its count up to where it is cut.
  EXPECT_EQ(faults, (std::vector<TPictureFault>{TPictureFault::None, TPictureFault::Unreadable, TPictureFault::None,
                                                TPictureFault::TooMuchWork}));
  EXPECT_EQ(budget.BytesLeft(), uint64_t{512} * 512 * 4 * 8);
  // Its own bounds come first: a picture past them is refused for them.
  TPictureLimits few;
  few.maxScans = 5;
  const TDecodedPicture scans = DecodePicture(one, TPictureBudget(1 << 30, UINT64_MAX).Limits(few));
  EXPECT_EQ(scans.fault, TPictureFault::TooManyScans);
  EXPECT_FALSE(budget.RefusedForTotal(scans, few));
}

// The worst well-formed picture of each path is counted to the unit, by
// hand from its size and bytes, so that a weight changed, or a kind of
// segment left uncounted, fails here; each decodes, its decoder meeting no
// more than was counted (the JPEG library's scans, restarts included).
TEST_F(PictureDecoder, TheWorstPictureOfEachPathIsCountedToTheUnit) {
  const auto bytes = [](const QByteArray& b) { return static_cast<uint64_t>(b.size()); };
  struct Case {
    const char* name;
    QByteArray picture;
    uint64_t work;
  };
  std::vector<Case> cases;
  {
    // One colour in ever longer strings: its 300 x 200 screen and frame at 6
    // and 24 units a pixel, its codes (behind the 13 + 12 + 10 bytes of its
    // header, colour table of 4 and frame, before its trailer) at 32 a byte,
    // its one clear code at 1,200, its bytes at 2.
    const QByteArray b = testing::GifOfLongStrings(300, 200);
    cases.push_back({"gif_long_strings", b, 60'000u * 6 + 60'000u * 24 + (bytes(b) - 36) * 32 + 1'200 + bytes(b) * 2});
    // 1,000 clear codes of one bit before 16 x 16 pixels (and the first):
    // 1,001 at 1,200; its header of 13 + 6 + 10 bytes.
    const QByteArray c = testing::GifOfClears(16, 16, 1000, 0);
    cases.push_back({"gif_clears", c, 256u * 6 + 256u * 24 + (bytes(c) - 30) * 32 + 1'001u * 1'200 + bytes(c) * 2});
    // Past the frame's end, 1,000 codes of the longest string: counted as
    // bytes of codes, never expanded.
    const QByteArray d = testing::GifOfLongStrings(300, 200, 1000);
    cases.push_back(
        {"gif_long_strings_past_the_end", d, 60'000u * 6 + 60'000u * 24 + (bytes(d) - 36) * 32 + 1'200 + bytes(d) * 2});
  }
  {
    // 16 x 16 pixels of three components, each sampled fully: 3 x 4 blocks
    // in 3 x 2 rows, a scan over all 64 coefficients, 8 + 64 x 2 units a
    // block (8 + 64 x 400 arithmetic coded) and 200 a row; 768 samples at 2,
    // 256 pixels at 16; its markers at 60, its coded bytes at 12, its bytes
    // at 2. A restart after every unit: 4 units, 3 restarts at 800, each
    // behind a marker in the coded data.
    for (const bool arithmetic : {false, true}) {
      for (const int restart : {0, 1}) {
        testing::JpegPlan plan;
        plan.width = plan.height = 16;
        plan.arithmetic = arithmetic;
        plan.restartInterval = restart;
        plan.magnitude = arithmetic ? 16383 : 1023;
        const QByteArray j = testing::MakeJpeg(plan);
        const uint64_t restarts = restart ? 3 : 0;
        const uint64_t markers = static_cast<uint64_t>(testing::JpegMarkers(j)) + restarts;
        cases.push_back({arithmetic ? (restart ? "jpeg_arithmetic_restart_every_unit" : "jpeg_arithmetic")
                                    : (restart ? "jpeg_restart_every_unit" : "jpeg"),
                         j,
                         12u * (8 + 64 * (arithmetic ? 400 : 2)) + 6u * 200 + restarts * 800 + 768u * 2 + 256u * 16 +
                             markers * 60 + static_cast<uint64_t>(testing::JpegCodedBytes(j)) * 12 + bytes(j) * 2});
      }
    }
  }
  {
    // A PNG of 3 x 2 pixels as counted above, with a colour profile, an
    // international text and a compressed text of 20 bytes each: each
    // inflates to 20 x 1,032 bytes at most, a unit each, and is a chunk more.
    QImage six(3, 2, QImage::Format_RGB32);
    six.fill(Qt::green);
    const QByteArray plain = testing::HandPng(six, false);
    for (const char* type : {"iCCP", "iTXt", "zTXt"}) {
      const QByteArray b = testing::HandPng(six, false, {testing::PngChunk(type, QByteArray(20, 'x'))});
      cases.push_back({type, b, CountPictureWork(plain).work + 20u * 1'032 + 400 + 32u * 2});
    }
  }
  {
    // BMPs of 8 x 4 pixels: 12 units a pixel and 100 a row, with bit fields
    // or not; run-length coded, 28 units more a byte.
    for (const auto& [name, b] : {std::pair{"bmp_bit_fields_16", testing::BmpOfNoise(8, 4, 16, true)},
                                  std::pair{"bmp_bit_fields_32", testing::BmpOfNoise(8, 4, 32, true)},
                                  std::pair{"bmp_24_top_down", testing::BmpOfNoise(8, 4, 24, false, true)}}) {
      cases.push_back({name, b, 32u * 12 + 4u * 100 + bytes(b) * 2});
    }
    for (const int bits : {4, 8}) {
      const QByteArray b = testing::BmpOfOnePixelRuns(8, 4, bits);
      cases.push_back({bits == 4 ? "bmp_rle4_one_pixel_runs" : "bmp_rle8_one_pixel_runs", b,
                       32u * 12 + 4u * 100 + bytes(b) * 28 + bytes(b) * 2});
    }
  }
  {
    // Random rows filtered by Paeth, 4 x 3 pixels of RGB: rows of 1 + 12
    // bytes at 12 and 200 a row, 12 pixels at 16, 3 chunks at 400, the
    // stored rows (zlib's 2 + 5 + 39 + 4 bytes) at 8, its bytes at 2.
    const QByteArray b = testing::PngOfRandomRows(4, 3, 3, 4);
    cases.push_back({"png_paeth", b, 39u * 12 + 3u * 200 + 12u * 16 + 3u * 400 + 50u * 8 + bytes(b) * 2});
  }
  for (const Case& c : cases) {
    Seed((std::string("worst_") + c.name).c_str(), c.picture);
    EXPECT_EQ(CountPictureWork(c.picture).work, c.work) << c.name;
    const TDecodedPicture p = DecodePicture(c.picture);
    if (std::string(c.name) == "iCCP" || std::string(c.name) == "iTXt" || std::string(c.name) == "zTXt") continue;
    EXPECT_TRUE(p.Decoded()) << c.name << ": " << PictureFaultText(p);
    EXPECT_FALSE(p.miscounted) << c.name;
  }
}

// A marker the JPEG library does not know (0xFF 0x47) in the coded data of
// a scan: with restarts, the library passes over it where it next looks
// for a restart marker and reads the picture's other scans, and so does the
// count (it stopped there, and the decoder, meeting a second scan it had
// not counted, refused the picture as miscounted); without restarts the
// library ends the picture after that scan, and so does the count.
TEST_F(PictureDecoder, AnUnknownMarkerInAScansDataIsReadOnAsTheLibraryReadsOn) {
  for (const int restart : {1, 0}) {
    SCOPED_TRACE(restart);
    testing::JpegPlan plan;
    plan.width = plan.height = 64;
    plan.components = 1;
    plan.progressive = true;
    plan.restartInterval = restart;
    plan.magnitude = 16383;
    const QByteArray honest = testing::MakeJpeg(plan);
    const TPictureWork counted = CountPictureWork(honest);
    ASSERT_EQ(counted.scans, 32);
    // Into the first scan's data: after its first restart marker, or after
    // its first bytes.
    const qsizetype scan = honest.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const qsizetype data =
        scan + 2 + ((static_cast<uint8_t>(honest[scan + 2]) << 8) | static_cast<uint8_t>(honest[scan + 3]));
    const qsizetype at = restart ? honest.indexOf(QByteArray("\xFF\xD0", 2), data) + 2 : data + 2;
    ASSERT_GT(at, data);
    QByteArray marked = honest;
    marked.insert(at, QByteArray("\xFF\x47\x49\x38", 4));
    Seed(restart ? "jpeg_unknown_marker_before_a_restart" : "jpeg_unknown_marker_without_restarts", marked);
    const TPictureWork count = CountPictureWork(marked);
    const TDecodedPicture p = DecodePicture(marked);
    EXPECT_FALSE(p.miscounted) << PictureFaultText(p);
    if (restart) {
      EXPECT_EQ(count.scans, 32);
      EXPECT_TRUE(p.Decoded()) << PictureFaultText(p);
      EXPECT_EQ(p.scansDecoded, 32);
    } else {
      EXPECT_EQ(count.scans, 1);
      EXPECT_LE(p.scansDecoded, 1);
    }
  }
}

// The budget admits a picture of just its work and refuses one unit less.
TEST_F(PictureDecoder, APictureOfJustTheBudgetIsDecodedAndOneUnitLessRefusesIt) {
  for (const QByteArray& b : {testing::GifOfNoise(40, 30), ProgressiveGreyJpeg(64, 64), testing::BmpOfNoise(20, 10, 24),
                              testing::PngOfRandomRows(20, 10, 3, 4)}) {
    TPictureLimits limits;
    limits.maxWork = CountPictureWork(b).work;
    EXPECT_TRUE(DecodePicture(b, limits).Decoded()) << PictureFormat(b).toStdString();
    limits.maxWork -= 1;
    EXPECT_EQ(DecodePicture(b, limits).fault, TPictureFault::TooMuchWork) << PictureFormat(b).toStdString();
  }
}

// The net stands far above what the counted work takes: ten times the
// slowest path measured (bench/imaging --check, the README's table) and
// ten times the bound of a unit, which no path measured passes; the
// costliest picture the budget admits takes the bound's time at most, 1.25
// s, within the 1.5 s a picture may take.
TEST_F(PictureDecoder, TheNetIsTenTimesTheSlowestPathMeasured) {
  double slowest = 0;
  for (const TMeasuredPath& path : kMeasuredPaths) {
    EXPECT_LE(path.nanosecondsPerUnit, kMostNanosecondsPerUnit) << path.name;
    slowest = std::max(slowest, path.nanosecondsPerUnit);
  }
  EXPECT_GT(slowest, 0.0);
  EXPECT_GE(static_cast<double>(kNetPerUnit.count()), 10 * slowest);
  EXPECT_GE(static_cast<double>(kNetPerUnit.count()), 10 * kMostNanosecondsPerUnit);
  EXPECT_LE(static_cast<double>(kDefaultPictureWork) * kMostNanosecondsPerUnit, 1.5e9);
  // And a decode is given it: a picture's net is its work at kNetPerUnit
  // and the floor.
  const QByteArray gif = testing::GifOfNoise(40, 30);
  EXPECT_EQ(DecodePicture(gif).net, kNetFloor + kNetPerUnit * static_cast<int64_t>(CountPictureWork(gif).work));
}

// GIFs whose codes go on past their frame's end, of 20 kB, 2 MB and 60 MB
// (codes of 9 bits, each a string of some 280 pixels, which Qt's reader
// expanded for seconds to minutes): the codes past the end are not
// expanded, so each is shown or refused by its count alone, the same way
// every time; all three are within the budget, counted as the worst GIF
// above (its 200 x 200 screen and frame at 6 and 24 units a pixel, its
// codes at 32 a byte, its one clear code at 1,200, its bytes at 2; the 60
// MB one some 2,040 million units), and shown whole.
TEST_F(PictureDecoder, GifsOfCodesPastTheFramesEndAreShownOrRefusedByTheirCount) {
  for (const auto& [after, size] : {std::pair{17'500, 20'000}, {1'777'000, 2'000'000}, {53'333'000, 60'000'000}}) {
    const QByteArray b = testing::GifOfLongStrings(200, 200, after);
    EXPECT_NEAR(b.size(), size, size / 50);
    const uint64_t bytes = static_cast<uint64_t>(b.size());
    const TPictureWork counted = CountPictureWork(b);
    EXPECT_EQ(counted.work, 40'000u * 6 + 40'000u * 24 + (bytes - 36) * 32 + 1'200 + bytes * 2) << size;
    EXPECT_LE(counted.work, kDefaultPictureWork);
    for (int k = 0; k < 3; ++k) {
      const TDecodedPicture p = DecodePicture(b);
      ASSERT_TRUE(p.Decoded()) << size << ": " << PictureFaultText(p);
      // Codes past the end are passed over block by block, the clock read
      // once every 16 KiB.
      EXPECT_LE(p.clockReads, b.size() / (16 << 10) + 2);
      EXPECT_EQ(p.image.size(), QSize(200, 200));
      EXPECT_EQ(p.image.pixel(0, 0), p.image.pixel(199, 199));
    }
  }
  // A GIF of noise of some 124 kB, one pixel a code.
  const QByteArray noise = testing::GifOfNoise(300, 300);
  EXPECT_GT(noise.size(), 120'000);
  Seed("gif_noise_124kB.gif", noise);
  const TDecodedPicture p = DecodePicture(noise);
  ASSERT_TRUE(p.Decoded());
  ExpectSamePixels(p.image, ByQt(noise), 0, "noise");
}

// A catalogue picture over its reader's 64 MiB (a progressive photograph
// of 77.7 MB) is refused unread, named with its size and the limit.
TEST_F(PictureDecoder, AFileOverItsReadersSizeIsRefusedUnreadAndNamed) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velta_picture_file_size_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const QByteArray head = ProgressiveGreyJpeg(64, 64);
  std::ofstream(folder / "big.jpg", std::ios::binary).write(head.constData(), head.size());
  // The rest of its 77,700,000 bytes a hole in the file.
  std::filesystem::resize_file(folder / "big.jpg", 77'700'000);
  const TDecodedPicture p = DecodePictureFile(folder / "big.jpg", uint64_t{64} << 20);
  EXPECT_EQ(p.fault, TPictureFault::FileTooLarge);
  EXPECT_TRUE(p.Refused());
  EXPECT_EQ(p.fileBytes, 77'700'000u);
  EXPECT_EQ(p.spent, 0u);
  EXPECT_EQ(PictureFaultText(p), "its file of 74.1 MB is larger than the 64 MB that are read");
  // A byte over the limit, and a file whose size rounds to the limit's:
  // each reads past the limit, never as it (77,700,000 bytes are 74.101
  // MB; 67,108,865 bytes 64.000001; 67,150,000 bytes 64.04).
  for (const auto& [size, text] : {std::pair<uint64_t, const char*>{(uint64_t{64} << 20) + 1, "64.1"},
                                   {67'150'000, "64.1"},
                                   {uint64_t{64} << 20, nullptr}}) {
    std::filesystem::resize_file(folder / "big.jpg", size);
    const TDecodedPicture q = DecodePictureFile(folder / "big.jpg", uint64_t{64} << 20);
    if (text == nullptr) {
      // Just the limit: read.
      EXPECT_NE(q.fault, TPictureFault::FileTooLarge);
      EXPECT_GE(q.work, size * kWorkPerFileByte);
      continue;
    }
    EXPECT_EQ(q.fault, TPictureFault::FileTooLarge) << size;
    EXPECT_EQ(PictureFaultText(q), std::string("its file of ") + text + " MB is larger than the 64 MB that are read");
  }
  std::filesystem::remove_all(folder);
}

// The English account of a refusal names the bound and the count.
TEST_F(PictureDecoder, ARefusalSaysWhichBoundItPassed) {
  TDecodedPicture p;
  p.size = QSize(5000, 4000);
  p.limits.maxBytes = 64u << 20;
  p.fault = TPictureFault::TooLarge;
  EXPECT_EQ(PictureFaultText(p), "5000 x 4000 pixels would take more than the 64 MB it may take decoded");
  p.fault = TPictureFault::TooManyScans;
  p.scans = 1006;
  EXPECT_EQ(PictureFaultText(p), "1006 scans, more than 32");
  p.fault = TPictureFault::TooMuchWork;
  p.work = 2'999'000'000;
  EXPECT_EQ(PictureFaultText(p),
            "decoding it would take 2999 million units of work, more than the 2500 million it "
            "may take");
  p.fault = TPictureFault::TooSlow;
  p.net = std::chrono::milliseconds(30'250);
  EXPECT_EQ(PictureFaultText(p),
            "its decoding was stopped after 30250 ms of processor time, far more than its work "
            "takes");
}

}  // namespace
}  // namespace picture_decoder_test
}  // namespace velta::imaging
