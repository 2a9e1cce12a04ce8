#include "report/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <stdexcept>

#include "imaging/picture_decoder.h"
#include "platform/numeric.h"

namespace velta::report {
namespace {

int32_t NaturalLength(int pixels, int dots_per_metre) {
  const double dpm = dots_per_metre > 0 ? dots_per_metre : 96.0 / 0.0254;
  return velta::platform::RoundToInt32(pixels / dpm * 1e6, "picture size");
}

}  // namespace

PicturePtr PictureFromImage(const QImage& image) {
  if (image.isNull()) throw std::runtime_error("empty picture");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("picture cannot be stored as PNG");
  auto p = std::make_shared<Picture>();
  p->data.assign(bytes.begin(), bytes.end());
  p->width = NaturalLength(image.width(), image.dotsPerMeterX());
  p->height = NaturalLength(image.height(), image.dotsPerMeterY());
  return p;
}

PicturePtr PictureFromData(std::vector<uint8_t> data) {
  // Through the one decoder of pictures from outside, within its bounds.
  const imaging::TDecodedPicture decoded = imaging::DecodePicture(
      QByteArrayView(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
  if (!decoded.Decoded()) {
    throw std::runtime_error((decoded.Refused() ? "picture refused: " : "picture cannot be read: ") +
                             imaging::PictureFaultText(decoded));
  }
  const QImage& image = decoded.image;
  auto p = std::make_shared<Picture>();
  p->data = std::move(data);
  p->width = NaturalLength(image.width(), image.dotsPerMeterX());
  p->height = NaturalLength(image.height(), image.dotsPerMeterY());
  return p;
}

}  // namespace velta::report
