// Colours of the CAD library: four floats red, green, blue, alpha in 0..1 as
// OpenGL takes them, and the packed integer form 0x00BBGGRR (red in the low
// byte) in which drawings, palettes and settings store them. Every
// conversion between the two goes through ColorToWin and WinToColor.
#pragma once

#include <cstdint>

namespace velta::cad::gl {

struct Color4f {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color4f&, const Color4f&) = default;
  const float* data() const { return &r; }
};

// Packed colour 0x00BBGGRR. Values with 0xFF in the top byte name a system
// colour (its index in the low byte).
using WinColor = uint32_t;

inline constexpr uint8_t RedOf(WinColor c) { return static_cast<uint8_t>(c & 0xFFu); }
inline constexpr uint8_t GreenOf(WinColor c) { return static_cast<uint8_t>((c >> 8) & 0xFFu); }
inline constexpr uint8_t BlueOf(WinColor c) { return static_cast<uint8_t>((c >> 16) & 0xFFu); }
// Bits 24..31 of the result are zero.
inline constexpr WinColor MakeWinColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<WinColor>(r) | (static_cast<WinColor>(g) << 8) | (static_cast<WinColor>(b) << 16);
}

// The packed colour of the RGB components (alpha dropped); each component is
// clamped to 0..1 and scaled to 0..255, rounded half to even.
WinColor ColorToWin(const Color4f& c);
// The colour vector of a packed colour with the given alpha; a system colour
// is resolved to its RGB value first.
Color4f WinToColor(WinColor c, float alpha = 1.0f);

// System colours: 0xFF000000 | index. The values are fixed (a light desktop
// scheme), so pictures do not depend on the machine.
enum class SystemColor : uint8_t {
  ScrollBar = 0,
  Background = 1,
  ActiveCaption = 2,
  InactiveCaption = 3,
  Menu = 4,
  Window = 5,
  WindowFrame = 6,
  MenuText = 7,
  WindowText = 8,
  CaptionText = 9,
  ActiveBorder = 10,
  InactiveBorder = 11,
  AppWorkSpace = 12,
  Highlight = 13,
  HighlightText = 14,
  BtnFace = 15,
  BtnShadow = 16,
  GrayText = 17,
  BtnText = 18,
  InactiveCaptionText = 19,
  BtnHighlight = 20,
  DkShadow3D = 21,
  Light3D = 22,
  InfoText = 23,
  InfoBk = 24,
};
inline constexpr WinColor SystemColorValue(SystemColor c) { return 0xFF000000u | static_cast<uint8_t>(c); }
inline constexpr bool IsSystemColor(WinColor c) { return (c & 0xFF000000u) == 0xFF000000u; }
// A system colour as RGB; any other value with its top byte cleared.
WinColor ResolveSystemColor(WinColor c);

}  // namespace velta::cad::gl
