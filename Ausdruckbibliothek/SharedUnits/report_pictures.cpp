#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"

#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "Ausdruckbibliothek/SharedUnits/resampler.h"

namespace velta::print {

namespace {

constexpr double kOversize = 1.2;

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
  return Resample(picture, size, TResampleFilter::Lanczos3).convertToFormat(QImage::Format_RGB888);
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
    const QImage b = Resample(rod, QSize(w, rod_h), TResampleFilter::Spline).convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rod_h; ++y) {
      std::copy_n(b.constScanLine(y), static_cast<size_t>(w) * 3, out.scanLine(a.height() + y));
    }
  }
  return out;
}

QImage CropWhiteBorder(const QImage& picture) {
  if (picture.isNull()) return {};
  const QImage img = picture.convertToFormat(QImage::Format_RGB888);
  int left = img.width(), right = -1, top = img.height(), bottom = -1;
  for (int y = 0; y < img.height(); ++y) {
    const uchar* line = img.constScanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      const uchar* p = line + static_cast<size_t>(x) * 3;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return img;
  return img.copy(left, top, right - left + 1, bottom - top + 1);
}

QImage LoadPictureFile(const std::filesystem::path& file) {
  if (file.empty()) return {};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  QImageReader reader(QString::fromStdU16String(file.u16string()));
  reader.setAutoTransform(true);
  return reader.read();
}

}  // namespace velta::print
