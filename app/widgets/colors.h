// Colours as the stored form values give them: one integer in blue-green-red
// byte order (the low byte is red), e.g. 1068281 is RGB 249/76/16.
#pragma once

#include <QColor>
#include <cstdint>

namespace velta::app {

QColor BgrColor(uint32_t bgr);
uint32_t ToBgr(const QColor& c);

// Colours of the main window.
inline constexpr uint32_t kBarColour = 1068281;        // the top bar and tabs
inline constexpr uint32_t kNavigationGrey = 0xA0A0A0;  // navigation highlight shapes

}  // namespace velta::app
