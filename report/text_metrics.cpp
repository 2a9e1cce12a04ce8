/*
 * Measures and breaks report text in whole micrometres, with Qt fonts scaled so that one pixel is
 * one micrometre. A font key leads through entry() to a cached Entry, built from ReportFont on
 * first use, and both metrics() and width() read from it. breakLines() rests on width(), so the
 * trial lines it measures go through the same cache. Even plain measuring changes these caches and
 * nothing locks them, so one TextMetrics must not be used by two threads at once.
 */
#include "report/text_metrics.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/keyed_hash.h"
#include "platform/numeric.h"
#include "platform/text.h"
#include "report/format/archive.h"
#include "report/units.h"

namespace velta::report {
namespace {

QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

int32_t Um(qreal v) { return velta::platform::RoundToInt32(v, "text measure"); }

constexpr size_t kCachedTextLength = 256;
constexpr size_t kMeasurePiece = 1024;

}  // namespace

size_t TextMetrics::TextHash::operator()(const std::u16string& text) const noexcept {
  return static_cast<size_t>(platform::KeyedHash(text));
}

std::u16string PrintedFamily(std::u16string_view name) {
  using velta::platform::EqualsNoCase;
  if (EqualsNoCase(name, u"Arial")) return u"Liberation Sans";
  if (EqualsNoCase(name, u"Times New Roman")) return u"Liberation Serif";
  if (EqualsNoCase(name, u"Courier New")) return u"Liberation Mono";
  return std::u16string(name);
}

QFont ReportFont(const FontKey& key) {
  QFont f(Q(key.family));
  // The size in micrometres is the pixel size: 1000 (10 pt) gives 3527.8, rounded to 3528. At
  // least 1, since Qt refuses a pixel size of zero or less.
  f.setPixelSize(std::max(1, Um(CentiPtToUm(key.size))));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoSubpixelAntialias));
  f.setBold(key.style & kTextBold);
  f.setItalic(key.style & kTextItalic);
  f.setUnderline(key.style & kTextUnderline);
  f.setStrikeOut(key.style & kTextStrikeOut);
  return f;
}

TextMetrics::Entry& TextMetrics::entry(const FontKey& key) {
  // Repeated calls with one font skip the map search. Both pointers stay valid as the cache grows:
  // map nodes do not move, the Entry sits behind a unique_ptr, and nothing here erases one.
  if (last_key_ && *last_key_ == key) return *last_entry_;
  auto it = cache_.find(key);
  if (it == cache_.end()) it = cache_.emplace(key, std::make_unique<Entry>(ReportFont(key))).first;
  last_key_ = &it->first;
  last_entry_ = it->second.get();
  return *last_entry_;
}

LineMetrics TextMetrics::metrics(const FontKey& key) {
  const QFontMetricsF& m = entry(key).metrics;
  // A negative leading counts as 0, so that it cannot pull lines closer than ascent plus descent.
  return LineMetrics{Um(m.ascent()), Um(m.descent()), std::max(0, Um(m.leading()))};
}

int32_t TextMetrics::width(const FontKey& key, std::u16string_view text) {
  if (text.empty()) return 0;
  Entry& e = entry(key);
  const auto it = e.widths.find(std::u16string(text));
  if (it != e.widths.end()) return it->second;
  // Qt measures in 26.6 fixed point, which overflows past 2^25 pixels (33 m
  // at a pixel per micrometre): long texts are measured in pieces.
  int64_t sum = 0;
  for (size_t at = 0; at < text.size();) {
    size_t n = std::min(kMeasurePiece, text.size() - at);
    // A piece must not end on the first half of a surrogate pair; that half moves to the next
    // piece. Only a full piece of 1024 can be shortened here, so the loop still advances by 1023.
    if (at + n < text.size() && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF) --n;
    sum += Um(e.metrics.horizontalAdvance(Q(text.substr(at, n))));
    at += n;
  }
  const auto w = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  // Only short texts are kept: lines and words repeat, and a long text would
  // hold its own copy for every prefix measured while it is broken or cut.
  if (text.size() <= kCachedTextLength && e.widths.size() < 100000) e.widths.emplace(text, w);
  return w;
}

std::vector<std::u16string> TextMetrics::breakLines(const FontKey& key, std::u16string_view text, int32_t width,
                                                    bool wrap) {
  std::vector<std::u16string> lines;
  const auto trim = [](std::u16string s) {
    while (!s.empty() && s.back() == u' ') s.pop_back();
    return s;
  };
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    std::u16string para(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    std::erase(para, u'\r');
    for (auto& c : para)
      if (c == u'\t') c = u' ';
    if (!wrap || this->width(key, trim(para)) <= width) {
      lines.push_back(trim(para));
    } else {
      // Greedy: the longest run of whole words that fits.
      size_t pos = 0;
      while (pos < para.size()) {
        size_t line_end = pos;  // end of the last word that fits
        size_t scan = pos;
        while (scan < para.size()) {
          size_t word_end = scan;
          while (word_end < para.size() && para[word_end] == u' ') ++word_end;
          while (word_end < para.size() && para[word_end] != u' ') ++word_end;
          // Each step adds the blanks before a word and the word itself. At 10 per character and a
          // width of 50, "aa bb cc" tries 20, 50 and 80: line_end stays at 5, and the next line
          // starts at 6 with "cc".
          if (this->width(key, trim(para.substr(pos, word_end - pos))) > width) break;
          line_end = word_end;
          scan = word_end;
        }
        if (line_end == pos) {
          // Not even one word fits: as many characters as fit, at least one.
          size_t n = 1;
          while (pos + n < para.size() && para[pos + n] != u' ' && this->width(key, para.substr(pos, n + 1)) <= width)
            ++n;
          line_end = pos + n;
        }
        lines.push_back(trim(para.substr(pos, line_end - pos)));
        pos = line_end;
        while (pos < para.size() && para[pos] == u' ') ++pos;
      }
      // Only a negative width brings an empty paragraph here, since empty text measures 0; it
      // still gives its one empty line.
      if (para.empty()) lines.emplace_back();
    }
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace velta::report
