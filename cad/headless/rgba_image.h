// An RGBA picture read back from a render target (row 0 at the top), with
// pixel probes, comparison with a tolerance and PNG output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/gl/colors.h"

namespace velta::cad::headless {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
// Opaque pixel of a packed colour 0x00BBGGRR.
Rgba RgbaOf(gl::WinColor c);
std::string ToString(const Rgba& c);

class RgbaImage {
 public:
  RgbaImage() = default;
  RgbaImage(int width, int height, Rgba fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  // x from the left, y from the top; std::out_of_range outside the picture.
  Rgba At(int x, int y) const;
  void Set(int x, int y, Rgba c);
  std::vector<uint8_t>& Bytes() { return pixels_; }
  const std::vector<uint8_t>& Bytes() const { return pixels_; }

  // Number of pixels whose RGB equals c within tol per channel.
  int64_t CountColor(Rgba c, int tol = 0) const;
  // Whether a pixel of colour c (within tol) lies in the square of radius
  // r about (x, y).
  bool HasColorNear(int x, int y, int r, Rgba c, int tol = 0) const;
  // The largest channel difference of two equal-sized pictures (256 when
  // the sizes differ).
  int MaxDifference(const RgbaImage& other) const;
  // A picture that is black where both agree within tol and red elsewhere.
  RgbaImage Difference(const RgbaImage& other, int tol) const;

  // Writes a PNG (8-bit RGBA, no interlace) through a temporary file in the
  // same folder (platform::PlaceFile); std::runtime_error on failure
  // (platform::FileError naming the file when it cannot be written).
  void SavePng(const std::filesystem::path& file) const;
  // Reads a PNG written by SavePng (8-bit RGBA or RGB, no interlace);
  // std::runtime_error for anything else or a damaged file.
  static RgbaImage LoadPng(const std::filesystem::path& file);

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace velta::cad::headless
