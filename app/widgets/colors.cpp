/*
 * Converts colours by moving bytes, with no range check; bits above the low 24 are dropped and
 * come back zero.
 */
#include "app/widgets/colors.h"

namespace velta::app {

QColor BgrColor(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                static_cast<int>((bgr >> 16) & 0xFFu));
}

uint32_t ToBgr(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace velta::app
