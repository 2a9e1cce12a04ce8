#include "app/drawing/material_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

namespace velta::app {

namespace {

constexpr int kSize = 256;

// A fixed hash of a lattice point: the pictures are the same everywhere,
// whatever the standard library's random generators do.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
double Unit(uint32_t h) { return (h & 0xFFFFFF) / double(0xFFFFFF); }

// Value noise in 0..1 over the picture with cells_x x cells_y cells; the
// lattice wraps, so the noise repeats at the picture's edges.
double Noise(double x, double y, int cells_x, int cells_y, uint32_t seed) {
  const double fx = x * cells_x / kSize, fy = y * cells_y / kSize;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  auto at = [&](int i, int j) {
    const auto wi = static_cast<uint32_t>(((i % cells_x) + cells_x) % cells_x);
    const auto wj = static_cast<uint32_t>(((j % cells_y) + cells_y) % cells_y);
    return Unit(Hash(wi, wj, seed));
  };
  auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double sx = smooth(tx), sy = smooth(ty);
  const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// The shortest distance on the repeating picture.
double Wrapped(double d) {
  d = std::fmod(std::fabs(d), double(kSize));
  return std::min(d, kSize - d);
}

std::shared_ptr<const cad::gl::TextureImage> MakeBeton() {
  std::vector<double> grey(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Cement paste: a cloudy light grey.
      double v = 0.84;
      v += 0.06 * (Noise(x, y, 4, 4, 11) - 0.5);
      v += 0.05 * (Noise(x, y, 16, 16, 12) - 0.5);
      v += 0.05 * (Noise(x, y, 64, 64, 13) - 0.5);
      v += 0.05 * (Unit(Hash(x, y, 14)) - 0.5);
      grey[static_cast<size_t>(y) * kSize + x] = v;
    }
  }
  // Sand and gravel showing at the surface: small, slightly darker or
  // lighter grains; then pores, small dark dots.
  auto blob = [&](double cx, double cy, double r, double shade, double hardness) {
    const int reach = static_cast<int>(std::ceil(r)) + 1;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const int x = ((static_cast<int>(cx) + dx) % kSize + kSize) % kSize;
        const int y = ((static_cast<int>(cy) + dy) % kSize + kSize) % kSize;
        const double d = std::hypot(Wrapped(x + 0.5 - cx), Wrapped(y + 0.5 - cy)) / r;
        if (d >= 1) continue;
        const double w = std::min(1.0, (1 - d) * hardness);
        double& g = grey[static_cast<size_t>(y) * kSize + x];
        g += (shade - g) * w;
      }
    }
  };
  for (uint32_t i = 0; i < 170; ++i) {
    const double shade = 0.70 + 0.22 * Unit(Hash(i, 3, 21));
    blob(kSize * Unit(Hash(i, 0, 21)), kSize * Unit(Hash(i, 1, 21)), 1.5 + 4.0 * Unit(Hash(i, 2, 21)), shade, 2.5);
  }
  for (uint32_t i = 0; i < 260; ++i) {
    blob(kSize * Unit(Hash(i, 0, 22)), kSize * Unit(Hash(i, 1, 22)), 0.8 + 1.2 * Unit(Hash(i, 2, 22)), 0.52, 3.0);
  }
  std::vector<uint8_t> rgba;
  rgba.reserve(kSize * kSize * 4);
  for (double g : grey) rgba.insert(rgba.end(), {Byte(g), Byte(g * 0.99), Byte(g * 0.96), 255});
  return std::make_shared<const cad::gl::TextureImage>(kSize, kSize, std::move(rgba));
}

std::shared_ptr<const cad::gl::TextureImage> MakeMetall() {
  std::vector<uint8_t> rgba;
  rgba.reserve(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Brushing marks run along x: noise that changes fast across the
      // marks and slowly along them.
      double v = 0.86;
      v += 0.07 * (Noise(x, y, 2, 128, 31) - 0.5);
      v += 0.05 * (Noise(x, y, 4, 256, 32) - 0.5);
      v += 0.04 * (Noise(x, y, 3, 3, 33) - 0.5);
      v += 0.02 * (Unit(Hash(x, y, 34)) - 0.5);
      rgba.insert(rgba.end(), {Byte(v * 0.97), Byte(v * 0.99), Byte(v), 255});
    }
  }
  return std::make_shared<const cad::gl::TextureImage>(kSize, kSize, std::move(rgba));
}

}  // namespace

std::shared_ptr<const cad::gl::TextureImage> BetonTextur() {
  static const std::shared_ptr<const cad::gl::TextureImage> picture = MakeBeton();
  return picture;
}

std::shared_ptr<const cad::gl::TextureImage> MetallTextur() {
  static const std::shared_ptr<const cad::gl::TextureImage> picture = MakeMetall();
  return picture;
}

void TexturenVorbereiten() {
  // The pictures are made once, under the guard of their function-local
  // statics: whichever thread comes first makes a picture, the other waits.
  // The future waits for the thread when the program ends.
  static const std::future<void> vorbereitung = std::async(std::launch::async, [] {
    BetonTextur();
    MetallTextur();
  });
}

}  // namespace velta::app
