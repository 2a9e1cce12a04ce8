// Windows bitmaps read as texture pictures: the kinds of bitmap files and
// embedded bitmaps there are, and damaged ones, which fail as a whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cad/gl/texture_image.h"

namespace velta::cad::gl {
namespace texture_image_test {
namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An information header of 40 bytes.
std::vector<uint8_t> Info(int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0, uint32_t colours = 0) {
  std::vector<uint8_t> b;
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(w));
  Put32(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, colours);
  Put32(b, 0);
  return b;
}

// A file: file header, then the rest, the pixels starting at pixels_at.
std::vector<uint8_t> File(const std::vector<uint8_t>& rest, uint32_t pixels_at) {
  std::vector<uint8_t> b{'B', 'M'};
  Put32(b, static_cast<uint32_t>(14 + rest.size()));
  Put32(b, 0);
  Put32(b, pixels_at);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

std::string Px(const TextureImage& img, int x, int y) {
  const uint8_t* p = img.Pixel(x, y);
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

TEST(TextureImages, BitmapKindsAreRead) {
  // 2 x 2, 24 bits, bottom-up: rows of 6 bytes padded to 8; pixels BGR.
  std::vector<uint8_t> b24 = Info(2, 2, 24);
  b24.insert(b24.end(), {0, 0, 255, 0, 255, 0, 0, 0, /*top row*/ 255, 0, 0, 10, 20, 30, 0, 0});
  const auto a = ReadBitmap(File(b24, 54), "a.bmp");
  EXPECT_EQ(Px(*a, 0, 0), "255,0,0,255");
  EXPECT_EQ(Px(*a, 1, 0), "0,255,0,255");
  EXPECT_EQ(Px(*a, 0, 1), "0,0,255,255");
  EXPECT_EQ(Px(*a, 1, 1), "30,20,10,255");

  // The same picture embedded (no file header) reads the same.
  EXPECT_EQ(ReadBitmap(b24, "embedded")->Rgba(), a->Rgba());

  // 32 bits, top-down: the first row in the file is the top one; the
  // unused fourth byte does not make the picture transparent.
  std::vector<uint8_t> b32 = Info(1, -2, 32);
  b32.insert(b32.end(), {1, 2, 3, 0, /*bottom*/ 4, 5, 6, 0});
  const auto t = ReadBitmap(File(b32, 54), "t.bmp");
  EXPECT_EQ(Px(*t, 0, 1), "3,2,1,255");
  EXPECT_EQ(Px(*t, 0, 0), "6,5,4,255");

  // 32 bits with colour masks after the header (red in the low byte here).
  std::vector<uint8_t> bf = Info(1, 1, 32, 3);
  Put32(bf, 0x000000FF);
  Put32(bf, 0x0000FF00);
  Put32(bf, 0x00FF0000);
  bf.insert(bf.end(), {200, 100, 50, 0});
  EXPECT_EQ(Px(*ReadBitmap(File(bf, 66), "m.bmp"), 0, 0), "200,100,50,255");

  // 8 bits with a colour table of two entries; rows padded to 4 bytes.
  std::vector<uint8_t> b8 = Info(3, 1, 8, 0, 2);
  b8.insert(b8.end(), {0, 0, 0, 0, /*1:*/ 40, 80, 120, 0});
  b8.insert(b8.end(), {1, 0, 1, 0});
  const auto p = ReadBitmap(File(b8, 62), "p.bmp");
  EXPECT_EQ(Px(*p, 0, 0), "120,80,40,255");
  EXPECT_EQ(Px(*p, 1, 0), "0,0,0,255");
  EXPECT_EQ(Px(*p, 2, 0), "120,80,40,255");

  // What WriteBitmap writes, ReadBitmap reads back.
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 5 * 3; ++i) rgba.insert(rgba.end(), {uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i), 255});
  const TextureImage odd(5, 3, rgba);
  EXPECT_EQ(ReadBitmap(WriteBitmap(odd), "odd")->Rgba(), rgba);
  EXPECT_NE(odd.Serial(), a->Serial());
}

// 1 x 1, 32 bits, with the given colour masks after a 40-byte header.
std::vector<uint8_t> Masked(uint32_t red, uint32_t green, uint32_t blue) {
  std::vector<uint8_t> b = Info(1, 1, 32, 3);
  Put32(b, red);
  Put32(b, green);
  Put32(b, blue);
  b.insert(b.end(), {1, 2, 3, 4});
  return b;
}

// 1 x 1, 8 bits, a colour table of two entries, then the pixel row.
std::vector<uint8_t> Paletted() {
  std::vector<uint8_t> b = Info(1, 1, 8, 0, 2);
  b.insert(b.end(), {0, 0, 0, 0, 40, 80, 120, 0, 1, 0, 0, 0});
  return b;
}

TEST(TextureImages, DamagedBitmapsFailWithTheirName) {
  std::vector<uint8_t> good = Info(2, 2, 24);
  good.resize(good.size() + 16, 0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"file header only", {'B', 'M', 0, 0}},
      {"pixels cut off", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"pixels beyond the end", File(good, 1000)},
      {"16 bits", Info(2, 2, 16)},
      {"run-length compressed", Info(2, 2, 8, 1)},
      {"no width", Info(0, 2, 24)},
      {"too wide", Info(TextureImage::kMaxSide + 1, 1, 24)},
      {"too high upside down", Info(1, -(TextureImage::kMaxSide + 1), 24)},
      {"colour table cut off", Info(1, 1, 8, 0, 200)},
      {"colour table too long", Info(1, 1, 8, 0, 300)},
      {"pixels inside the information header", File(good, 20)},
      {"pixels inside the colour table", File(Paletted(), 58)},
      {"pixels inside the colour masks", File(Masked(0xFF0000, 0xFF00, 0xFF), 60)},
      {"no red mask", File(Masked(0, 0xFF00, 0xFF), 66)},
      {"no blue mask", File(Masked(0xFF0000, 0xFF00, 0), 66)},
      {"red mask with a gap", File(Masked(0xF0F000, 0xFF00, 0xFF), 66)},
      {"masks overlapping", File(Masked(0xFFFF00, 0xFF00, 0xFF), 66)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadBitmap(c.bytes, "damaged.bmp");
      ADD_FAILURE() << "read";
    } catch (const PictureError& e) {
      EXPECT_NE(std::string(e.what()).find("damaged.bmp"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(TextureImage(2, 2, std::vector<uint8_t>(15)), PictureError);
}

}  // namespace
}  // namespace texture_image_test
}  // namespace velta::cad::gl
