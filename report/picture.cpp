/*
 * Makes shared Picture objects, either from a QImage, which is encoded as PNG, or from encoded
 * bytes, which are decoded once to check them and to learn their size. Both ways derive the
 * natural size from pixels and resolution. A shared budget, when given, narrows the limits of the
 * decode and is charged for it, and a refusal caused by that budget gets its own message.
 */
#include "report/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <stdexcept>
#include <string>

#include "imaging/picture_budget.h"
#include "imaging/picture_decoder.h"
#include "platform/numeric.h"

namespace velta::report {
namespace {

int32_t NaturalLength(int pixels, int dots_per_metre) {
  // Without a resolution 96 dpi is assumed, about 3780 dots per metre, so 96 pixels become 25400
  // micrometres, one inch.
  const double dpm = dots_per_metre > 0 ? dots_per_metre : 96.0 / 0.0254;
  return velta::platform::RoundToInt32(pixels / dpm * 1e6, "picture size");
}

// Millions of a count, up, and of a bound, down: a count past a bound never
// reads as the bound.
std::string Millions(uint64_t count) { return std::to_string((count + 999'999) / 1'000'000); }
// A bound of 2,500,000 reads as 2 while a count of 2,500,001 reads as 3.
std::string MillionsDown(uint64_t bound) { return std::to_string(bound / 1'000'000); }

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
  p->image = std::make_shared<const QImage>(image);
  return p;
}

PicturePtr PictureFromData(std::vector<uint8_t> data, imaging::TPictureBudget* total, bool keep) {
  // Through the one decoder of pictures from outside, within its bounds.
  const QByteArrayView bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  const imaging::TPictureLimits own;
  imaging::TDecodedPicture decoded = imaging::DecodePicture(bytes, total ? total->Limits(own) : own);
  // The budget is told of the decode before the result is looked at, so a picture that is refused
  // or damaged is reported to it too.
  if (total) total->Spend(decoded);
  if (!decoded.Decoded()) {
    // What was left of the total when it was decoded is in its limits.
    if (total && total->RefusedForTotal(decoded, own)) {
      throw std::runtime_error(
          "picture refused: " +
          (decoded.fault == imaging::TPictureFault::TooLarge
               ? std::to_string(decoded.size.width()) + " x " + std::to_string(decoded.size.height()) +
                     " pixels would take more than the " + MillionsDown(decoded.limits.maxBytes) +
                     " million bytes left of the " + MillionsDown(total->Bytes()) +
                     " million that the pictures may take together decoded"
               : "decoding it would take " + Millions(decoded.work) + " million units of work, more than the " +
                     MillionsDown(decoded.limits.maxWork) + " million left of the " + MillionsDown(total->Work()) +
                     " million that the pictures may take together"));
    }
    throw std::runtime_error((decoded.Refused() ? "picture refused: " : "picture cannot be read: ") +
                             imaging::PictureFaultText(decoded));
  }
  auto p = std::make_shared<Picture>();
  // The view `bytes` points into this vector, so the data may move on only after the decoding is
  // over.
  p->data = std::move(data);
  // Both sizes are read before the image may be moved away below.
  p->width = NaturalLength(decoded.image.width(), decoded.image.dotsPerMeterX());
  p->height = NaturalLength(decoded.image.height(), decoded.image.dotsPerMeterY());
  if (keep) p->image = std::make_shared<const QImage>(std::move(decoded.image));
  return p;
}

}  // namespace velta::report
