// Every picture from outside goes through the one decoder: any bytes decode
// within its budget of size, scans and time, or are refused or unreadable,
// never a crash. Its seeds are the tests' pictures (VELTA_WRITE_SEEDS set for
// imaging_tests), a progressive JPEG with its last scan repeated past the
// limit among them, so that inputs are large enough to repeat scans.
#include <QByteArrayView>
#include <QImage>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/picture_decoder.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::imaging;
  TPictureLimits limits;
  limits.maxBytes = uint64_t{16} << 20;
  limits.applyOrientation = (size & 1) != 0;
  const TDecodedPicture p = DecodePicture(QByteArrayView(reinterpret_cast<const char*>(data), size), limits);
  if (p.Decoded()) {
    if (p.image.isNull()) std::abort();
    const uint64_t pixels = static_cast<uint64_t>(p.image.width()) * static_cast<uint64_t>(p.image.height());
    if (pixels * kPictureBytesPerPixel > limits.maxBytes) std::abort();
    if (p.format == "jpeg" && p.scans > limits.maxScans) std::abort();
  } else {
    if (!p.image.isNull()) std::abort();
  }
  if (p.fault == TPictureFault::TooLarge && p.bytes <= limits.maxBytes) std::abort();
  // Stopped where it stood: beyond its limit by no more than the work
  // between two looks at the clock and what follows a decode that ended
  // (within 16 MB of pixels).
  if (p.cpu > limits.cpu + std::chrono::milliseconds(500)) std::abort();
  return 0;
}
