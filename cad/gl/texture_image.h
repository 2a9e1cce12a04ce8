// Pictures that texture faces: RGBA bytes with row 0 at the bottom (the
// order OpenGL takes them in), shared between the materials that use them
// and the contexts that made textures of them. Each picture has a serial
// number of its own, so a context knows whether it made a texture of it
// already.
//
// Pictures come from Windows bitmaps (files, or bitmaps embedded in the
// program) or are made by the program itself. A bitmap is outside input:
// its sizes are checked against the bytes there are before anything is
// allocated, and a damaged one fails as a whole with a PictureError.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velta::cad::gl {

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TextureImage {
 public:
  // The longest side a texture picture may have.
  static constexpr int kMaxSide = 4096;

  // rgba: width x height pixels of four bytes, row 0 at the bottom.
  // PictureError for a side outside 1 .. kMaxSide or a byte count that does
  // not match.
  TextureImage(int width, int height, std::vector<uint8_t> rgba);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Rgba() const { return rgba_; }
  uint64_t Serial() const { return serial_; }
  // The pixel at x from the left and y from the bottom.
  const uint8_t* Pixel(int x, int y) const { return rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4; }

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
  uint64_t serial_;
};

// Reads a Windows bitmap: a whole file (beginning with "BM") or a bitmap
// as embedded in a program (beginning with its information header).
// Uncompressed pictures of 8 (with a colour table), 24 or 32 bits per pixel
// are read, bottom-up or top-down; name appears in the error messages.
std::shared_ptr<const TextureImage> ReadBitmap(std::span<const uint8_t> bytes, const std::string& name);
// A whole bitmap file (24 bits per pixel, bottom-up) of the picture; its
// alpha is left out.
std::vector<uint8_t> WriteBitmap(const TextureImage& image);

}  // namespace velta::cad::gl
