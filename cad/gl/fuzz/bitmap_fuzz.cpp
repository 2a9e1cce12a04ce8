// Texture pictures come from bitmap files beside the catalogue and from the
// user's material folders: any bytes either read as a picture whose sizes
// hold, or fail with PictureError; a picture that was read writes and reads
// back with the same colours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cad/gl/texture_image.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::cad::gl;
  std::shared_ptr<const TextureImage> image;
  try {
    image = ReadBitmap(std::span<const uint8_t>(data, size), "fuzz.bmp");
  } catch (const PictureError&) {
    return 0;
  }
  if (!image) std::abort();
  const int w = image->Width(), h = image->Height();
  if (w < 1 || h < 1 || w > TextureImage::kMaxSide || h > TextureImage::kMaxSide) std::abort();
  if (image->Rgba().size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) std::abort();
  // Reading gives opaque pixels, which the written file keeps whole.
  const auto back = ReadBitmap(WriteBitmap(*image), "again.bmp");
  if (back->Width() != w || back->Height() != h) std::abort();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* a = image->Pixel(x, y);
      const uint8_t* b = back->Pixel(x, y);
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) std::abort();
    }
  }
  return 0;
}
