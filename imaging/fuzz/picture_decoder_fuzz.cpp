// Every picture from outside goes through the one decoder: any bytes decode
// within their budget of size, scans and counted work, or are refused or
// unreadable, never a crash; and the count is the decoder's: its decoder
// never meets more work than the bytes count (which it would refuse as
// miscounted), and the processor-time net, far above what the count takes,
// never stops one. Its seeds are the tests' pictures (VELTA_WRITE_SEEDS set
// for imaging_tests): the worst picture of each path, a noise GIF of 124 kB,
// a progressive JPEG with its last scan repeated past the limit among them.
// Its inputs run to 128 KiB, long enough for every format's paths (Qt's
// readers and giflib read 4 to 16 KiB at a time).
#include <QByteArrayView>
#include <QImage>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/picture_decoder.h"
#include "imaging/picture_work.h"
#include "platform/testing/fuzz_target.h"

// Inputs of up to 128 KiB unless the run names its own longest (libFuzzer
// calls this once before the first input; the corpus driver never does).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int k = 1; k < *argc; ++k) {
    if (std::strncmp((*argv)[k], "-max_len=", 9) == 0) return 0;
  }
  static std::vector<char*> args;
  static char longest[] = "-max_len=131072";
  args.assign(*argv, *argv + *argc);
  args.push_back(longest);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::imaging;
  TPictureLimits limits;
  limits.maxBytes = uint64_t{16} << 20;
  limits.maxWork = 250'000'000;
  limits.applyOrientation = (size & 1) != 0;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TDecodedPicture p = DecodePicture(bytes, limits);
  if (p.miscounted || p.fault == TPictureFault::TooSlow) std::abort();
  if (p.Decoded()) {
    if (p.image.isNull()) std::abort();
    const uint64_t pixels = static_cast<uint64_t>(p.image.width()) * static_cast<uint64_t>(p.image.height());
    if (pixels * kPictureBytesPerPixel > limits.maxBytes) std::abort();
    if (p.work > limits.maxWork) std::abort();
    if (p.format == "jpeg" && p.scans > limits.maxScans) std::abort();
  } else {
    if (!p.image.isNull()) std::abort();
  }
  if (p.fault == TPictureFault::TooLarge && p.bytes <= limits.maxBytes) std::abort();
  if (p.fault == TPictureFault::TooMuchWork && p.work <= limits.maxWork) std::abort();
  // The count is the same each time: it depends on the bytes alone.
  if (CountPictureWork(bytes).work != p.work) std::abort();
  return 0;
}
