// Text measurement for the layout. Fonts are measured at one fixed layout
// resolution, one pixel per micrometre, with hinting off, so that metrics
// scale linearly and do not depend on the screen or the platform plugin; the
// layout breaks text into lines once and every device draws those lines.
// The painter uses the same fonts (ReportFont) under a scaling transform.
//
// Needs a QGuiApplication (the font database).
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace velta::report {

struct FontKey {
  std::u16string family;  // as printed (see PrintedFamily)
  int32_t size = 1000;    // hundredths of a point
  uint8_t style = 0;      // archive TextStyle bits
  bool operator<(const FontKey& o) const { return std::tie(family, size, style) < std::tie(o.family, o.size, o.style); }
  bool operator==(const FontKey&) const = default;
};

// "Arial" prints as "Liberation Sans", "Times New Roman" as "Liberation
// Serif", "Courier New" as "Liberation Mono" (case ignored); other names stay.
std::u16string PrintedFamily(std::u16string_view name);

// The font in micrometre pixels: pixel size = the size in micrometres.
QFont ReportFont(const FontKey& key);

struct LineMetrics {
  int32_t ascent = 0, descent = 0, leading = 0;
  int32_t height() const { return ascent + descent + leading; }
};

class TextMetrics {
 public:
  LineMetrics metrics(const FontKey& key);
  int32_t width(const FontKey& key, std::u16string_view text);
  // Lines of a text: paragraphs split at "\n" ("\r" dropped); with wrap, each
  // paragraph broken at blanks (a word longer than the width at characters)
  // so that every line fits the width. Trailing blanks are cut from lines.
  std::vector<std::u16string> breakLines(const FontKey& key, std::u16string_view text, int32_t width, bool wrap);

 private:
  // The texts come from projects and the catalogue: hashed with the
  // process's key (platform/keyed_hash.h), so that no text chosen to collide
  // makes each lookup walk the texts before it.
  struct TextHash {
    size_t operator()(const std::u16string& text) const noexcept;
  };
  struct Entry {
    explicit Entry(const QFont& f) : metrics(f) {}
    QFontMetricsF metrics;
    std::unordered_map<std::u16string, int32_t, TextHash> widths;  // texts measured before
  };
  Entry& entry(const FontKey& key);
  std::map<FontKey, std::unique_ptr<Entry>> cache_;
  const FontKey* last_key_ = nullptr;
  Entry* last_entry_ = nullptr;
};

}  // namespace velta::report
