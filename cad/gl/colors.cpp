/*
 * Converts between float colours and the packed 0x00BBGGRR form. Channel turns one float into a
 * byte for ColorToWin; WinToColor runs the packed value through ResolveSystemColor first, so a
 * system index is never read as red.
 */
#include "cad/gl/colors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velta::cad::gl {

namespace {

uint8_t Channel(float v) {
  // Written as a negated test because every comparison with NaN is false.
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // 0.5 gives 127.5, which rounds to 128.
  return static_cast<uint8_t>(std::nearbyint(static_cast<double>(v) * 255.0));
}

// Indexed by SystemColor value, so the order must match that enumeration: 13, Highlight, is (0,
// 120, 215).
constexpr std::array<WinColor, 25> kSystemColors = {
    MakeWinColor(200, 200, 200), MakeWinColor(0, 0, 0),       MakeWinColor(153, 180, 209), MakeWinColor(191, 205, 219),
    MakeWinColor(240, 240, 240), MakeWinColor(255, 255, 255), MakeWinColor(100, 100, 100), MakeWinColor(0, 0, 0),
    MakeWinColor(0, 0, 0),       MakeWinColor(0, 0, 0),       MakeWinColor(180, 180, 180), MakeWinColor(244, 247, 252),
    MakeWinColor(171, 171, 171), MakeWinColor(0, 120, 215),   MakeWinColor(255, 255, 255), MakeWinColor(240, 240, 240),
    MakeWinColor(160, 160, 160), MakeWinColor(109, 109, 109), MakeWinColor(0, 0, 0),       MakeWinColor(0, 0, 0),
    MakeWinColor(255, 255, 255), MakeWinColor(105, 105, 105), MakeWinColor(227, 227, 227), MakeWinColor(0, 0, 0),
    MakeWinColor(255, 255, 225),
};

}  // namespace

WinColor ColorToWin(const Color4f& c) { return MakeWinColor(Channel(c.r), Channel(c.g), Channel(c.b)); }

WinColor ResolveSystemColor(WinColor c) {
  if (IsSystemColor(c)) {
    const uint8_t index = static_cast<uint8_t>(c & 0xFFu);
    // An index of 25 or more gives black.
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
  }
  return c & 0x00FFFFFFu;
}

Color4f WinToColor(WinColor c, float alpha) {
  const WinColor rgb = ResolveSystemColor(c);
  return {RedOf(rgb) / 255.0f, GreenOf(rgb) / 255.0f, BlueOf(rgb) / 255.0f, alpha};
}

}  // namespace velta::cad::gl
