#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "imaging/resampler.h"

namespace velta::print {

namespace {

constexpr double kOversize = 1.2;
// A catalogue picture is a photograph or drawing of some MB at most.
constexpr uint64_t kMaxPictureFileBytes = uint64_t{64} << 20;

// A catalogue picture's own limits: a camera's photograph stands as it was
// taken.
imaging::TPictureLimits CataloguePictureLimits() {
  imaging::TPictureLimits limits;
  limits.applyOrientation = true;
  return limits;
}

int RoundPixels(double v) {
  if (!(v >= 0) || v > 1e6) return 0;  // not finite or absurd: no picture
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

QSize SizeForBox(QSize picture, QSize box) {
  if (picture.width() <= 0 || picture.height() <= 0 || box.width() <= 0 || box.height() <= 0) return {};
  const double s = std::min(static_cast<double>(box.width()) / picture.width(),
                            static_cast<double>(box.height()) / picture.height()) *
                   kOversize;
  const QSize out(RoundPixels(picture.width() * s), RoundPixels(picture.height() * s));
  if (out.width() <= 0 || out.height() <= 0) return {};
  return out;
}

QImage ScaleToBox(const QImage& picture, QSize box) {
  if (picture.isNull()) return {};
  const QSize size = SizeForBox(picture.size(), box);
  if (size.isEmpty()) return {};
  // A picture many times larger than it is sent (a drawing made at three
  // times its box) is first shrunk by the whole factor that keeps it at
  // least as large as the result, by exact block means; Lanczos-3 then takes
  // it the rest of the way, over far fewer pixels (both row by row).
  const int factor = std::min(picture.width() / size.width(), picture.height() / size.height());
  return imaging::ShrinkAndResampleRgb888(picture, factor, size, imaging::TResampleFilter::Lanczos3);
}

QImage StackArticleAndRod(const QImage& article, const QImage& rod) {
  if (article.isNull()) return {};
  if (rod.isNull() || rod.width() <= 0) return article.convertToFormat(QImage::Format_RGB888);
  const int w = article.width();
  const int rod_h = RoundPixels(static_cast<double>(w) / rod.width() * rod.height());
  QImage out(w, article.height() + rod_h, QImage::Format_RGB888);
  out.fill(Qt::white);
  const QImage a = article.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < a.height(); ++y) {
    std::copy_n(a.constScanLine(y), static_cast<size_t>(w) * 3, out.scanLine(y));
  }
  if (rod_h > 0) {
    const QImage b = imaging::Resample(rod, QSize(w, rod_h), imaging::TResampleFilter::Spline)
                         .convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rod_h; ++y) {
      std::copy_n(b.constScanLine(y), static_cast<size_t>(w) * 3, out.scanLine(a.height() + y));
    }
  }
  return out;
}

QImage CropWhiteBorder(const QImage& picture) {
  if (picture.isNull()) return {};
  // Words of 0xAARRGGBB: white when red, green and blue are all 255.
  const QImage img = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                         ? picture
                         : picture.convertToFormat(QImage::Format_RGB32);
  constexpr QRgb kColour = 0x00FFFFFFu;
  const int w = img.width(), h = img.height();
  const auto row = [&](int y) { return reinterpret_cast<const QRgb*>(img.constScanLine(y)); };
  const auto blank = [&](int y) {
    const QRgb* line = row(y);
    for (int x = 0; x < w; ++x)
      if ((line[x] & kColour) != kColour) return false;
    return true;
  };
  // Top and bottom: the first and last rows with anything on them.
  int top = 0;
  while (top < h && blank(top)) ++top;
  if (top == h) return img.convertToFormat(QImage::Format_RGB32);
  int bottom = h - 1;
  while (bottom > top && blank(bottom)) --bottom;
  // Left and right: each row only needs looking at up to the edges found.
  int left = w, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const QRgb* line = row(y);
    for (int x = 0; x < left; ++x)
      if ((line[x] & kColour) != kColour) {
        left = x;
        break;
      }
    for (int x = w - 1; x > right; --x)
      if ((line[x] & kColour) != kColour) {
        right = x;
        break;
      }
  }
  if (img.format() != QImage::Format_RGB32) {
    return img.copy(left, top, right - left + 1, bottom - top + 1).convertToFormat(QImage::Format_RGB32);
  }
  // The part of the picture itself, not a copy (a drawing is many megabytes):
  // a read-only view of its rows that keeps the picture's pixels alive until
  // the view goes; writing to the view would copy it first.
  auto* kept = new QImage(img);
  return QImage(
      kept->constScanLine(top) + static_cast<size_t>(left) * 4, right - left + 1, bottom - top + 1,
      kept->bytesPerLine(), QImage::Format_RGB32, [](void* info) { delete static_cast<QImage*>(info); }, kept);
}

imaging::TDecodedPicture DecodePictureFile(const std::filesystem::path& file) {
  // Opened in its folder: a link out of it is not followed.
  return imaging::DecodePictureFile(file, kMaxPictureFileBytes, CataloguePictureLimits());
}

QImage LoadPictureFile(const std::filesystem::path& file) { return DecodePictureFile(file).image; }

ReportPictures::ReportPictures(uint64_t bytes, uint64_t work) : total_(bytes, work) {}

const imaging::TDecodedPicture& ReportPictures::Decode(const std::filesystem::path& file) {
  return total_.DecodeFile(file, kMaxPictureFileBytes, CataloguePictureLimits());
}

QImage ReportPictures::Scaled(const std::filesystem::path& file, QSize box) {
  const imaging::TDecodedPicture& decoded = Decode(file);
  if (decoded.image.isNull() || box.isEmpty()) return {};
  const auto key = std::make_tuple(imaging::PictureFileKey(file), box.width(), box.height());
  const auto known = scaled_.find(key);
  if (known != scaled_.end()) return known->second;
  return scaled_.emplace(key, ScaleToBox(decoded.image, box)).first->second;
}

bool ReportPictures::RefusedForTotal(const imaging::TDecodedPicture& picture) const {
  return total_.RefusedForTotal(picture, CataloguePictureLimits());
}

bool RefusedForReportTotal(const imaging::TDecodedPicture& picture) {
  switch (picture.fault) {
    case imaging::TPictureFault::TooLarge: return picture.bytes <= imaging::kDefaultPictureBytes;
    case imaging::TPictureFault::TooMuchWork:
      return !picture.miscounted && picture.work <= imaging::kDefaultPictureWork;
    default: return false;
  }
}

}  // namespace velta::print
