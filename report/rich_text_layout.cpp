/*
 * Breaks a rich-text document into lines and returns runs with fixed positions. Each paragraph is
 * cut into pieces that stay whole, pieces are gathered until the next word would cross the width,
 * and the finished line gets its height, alignment and baseline. The caller's TextMetrics does the
 * measuring, and y carries the top of the next line across paragraphs. Trailing blanks stay in the
 * runs until the end, because joining neighbours measures them.
 */
#include "report/rich_text_layout.h"

#include <algorithm>

#include "platform/numeric.h"
#include "report/format/archive.h"
#include "report/units.h"

namespace velta::report {
namespace {

constexpr int32_t kTabStop = 12700;

struct Piece {
  FontKey font;
  uint32_t colour;
  int32_t shift;
  std::u16string text;  // a word with its trailing blanks, a tab, or a line break
  bool tab = false, lineBreak = false;
};

int32_t HalfPointsToUm(int half_points) {
  return velta::platform::RoundToInt32(half_points * 0.5 * kMicrometresPerPoint);
}

}  // namespace

// Half points times 50 are hundredths of a point: 24 half points give 1200, or 800 as a
// superscript. The floor of 1 keeps the size of a script run positive whatever halfPoints holds.
int32_t RichRunSize(const RichStyle& style) {
  const int32_t full = style.halfPoints * 50;
  return style.script == RichScript::Normal ? full : std::max(1, full * 2 / 3);
}

// An explicit offset wins over the script, even an offset of 0. Without one, a 12 pt run (24 half
// points, 4233 micrometres) rises 1411 as a superscript and sinks 705 as a subscript.
int32_t RichRunShift(const RichStyle& style) {
  if (style.hasOffset) return HalfPointsToUm(style.offsetHalfPoints);
  switch (style.script) {
    case RichScript::Super: return HalfPointsToUm(style.halfPoints) / 3;
    case RichScript::Sub: return -HalfPointsToUm(style.halfPoints) / 6;
    case RichScript::Normal: break;
  }
  return 0;
}

RichLayout LayoutRichText(const RichDocument& doc, const Font& fallback, int32_t width, TextMetrics& metrics) {
  RichLayout out;
  const auto font_of = [&](const RichStyle& s) {
    FontKey k;
    k.family = PrintedFamily(s.font >= 0 && static_cast<size_t>(s.font) < doc.fonts.size() &&
                                     !doc.fonts[static_cast<size_t>(s.font)].name.empty()
                                 ? doc.fonts[static_cast<size_t>(s.font)].name
                                 : fallback.name);
    k.size = RichRunSize(s);
    k.style = static_cast<uint8_t>((s.bold ? kTextBold : 0) | (s.italic ? kTextItalic : 0) |
                                   (s.underline ? kTextUnderline : 0));
    return k;
  };
  const auto colour_of = [&](const RichStyle& s) {
    if (s.colour <= 0 || static_cast<size_t>(s.colour) >= doc.colours.size()) return fallback.colour;
    return doc.colours[static_cast<size_t>(s.colour)];
  };

  int32_t y = 0;
  for (const auto& para : doc.paragraphs) {
    // Split the runs into pieces.
    std::vector<Piece> pieces;
    for (const auto& run : para.runs) {
      const FontKey font = font_of(run.style);
      const uint32_t colour = colour_of(run.style);
      const int32_t shift = RichRunShift(run.style);
      size_t i = 0;
      while (i < run.text.size()) {
        Piece p{font, colour, shift, {}};
        const char16_t c = run.text[i];
        if (c == u'\t' || c == u'\n') {
          p.tab = c == u'\t';
          p.lineBreak = c == u'\n';
          ++i;
        } else {
          // Blanks after a word go with it, so "one  two" gives "one  " and "two"; leading blanks
          // occur only at the start of a run or after a tab or line break. The piece is never
          // empty, so i advances.
          size_t j = i;
          while (j < run.text.size() && run.text[j] == u' ') ++j;
          while (j < run.text.size() && run.text[j] != u' ' && run.text[j] != u'\t' && run.text[j] != u'\n') ++j;
          while (j < run.text.size() && run.text[j] == u' ') ++j;
          p.text = run.text.substr(i, j - i);
          i = j;
        }
        pieces.push_back(std::move(p));
      }
    }
    // An empty paragraph is as high as a line of its first style (or the default).
    const FontKey empty_font = para.runs.empty() ? FontKey{PrintedFamily(fallback.name), RichRunSize(RichStyle{}), 0}
                                                 : font_of(para.runs.front().style);

    size_t k = 0;
    // The body runs at least once, so an empty paragraph still takes one line. A closing line
    // break adds no further line, since k then equals the piece count.
    do {
      // One line: pieces[k, end).
      struct Placed {
        size_t piece;
        int32_t x, w;
      };
      std::vector<Placed> line;
      int32_t x = 0;
      size_t end = k;
      while (end < pieces.size()) {
        const Piece& p = pieces[end];
        if (p.lineBreak) {
          ++end;
          break;
        }
        if (p.tab) {
          // Moves strictly past x: 5000 goes to 12700, and 12700 to 25400.
          x = (x / kTabStop + 1) * kTabStop;
          ++end;
          continue;
        }
        std::u16string trimmed = p.text;
        while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
        const int32_t w_trim = metrics.width(p.font, trimmed);
        // Trailing blanks may hang over the width. A word that starts its line is placed even when
        // too wide; otherwise end would stay at k and the outer loop would never finish.
        if (!line.empty() && x + w_trim > width) break;
        const int32_t w = metrics.width(p.font, p.text);
        line.push_back({end, x, w});
        x += w;
        ++end;
      }
      // Line height from the pieces, with their shifts.
      int32_t ascent = 0, descent = 0, leading = 0;
      if (line.empty()) {
        const LineMetrics m = metrics.metrics(empty_font);
        ascent = m.ascent;
        descent = m.descent;
        leading = m.leading;
      }
      int32_t line_width = 0;
      for (const auto& pl : line) {
        const Piece& p = pieces[pl.piece];
        const LineMetrics m = metrics.metrics(p.font);
        // A raised run needs more room above the baseline and less below it, a lowered one the
        // reverse.
        ascent = std::max(ascent, m.ascent + p.shift);
        descent = std::max(descent, m.descent - p.shift);
        leading = std::max(leading, m.leading);
        std::u16string trimmed = p.text;
        while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
        line_width = std::max(line_width, pl.x + metrics.width(p.font, trimmed));
      }
      int32_t offset = 0;
      // A word wider than the box gives a negative offset, so it sticks out on both sides when
      // centred and to the left when aligned right.
      if (para.alignment == RichAlignment::Center) offset = (width - line_width) / 2;
      if (para.alignment == RichAlignment::Right) offset = width - line_width;
      const int32_t baseline = y + ascent;
      for (const auto& pl : line) {
        const Piece& p = pieces[pl.piece];
        const int32_t px = offset + pl.x;
        const int32_t pb = baseline - p.shift;
        // Pieces join only when they adjoin exactly in the same style; the gap left by a tab keeps
        // them apart.
        if (!out.runs.empty()) {
          PlacedRun& last = out.runs.back();
          if (last.font == p.font && last.colour == p.colour && last.baseline == pb &&
              last.x + metrics.width(last.font, last.text) == px) {
            last.text += p.text;
            continue;
          }
        }
        out.runs.push_back(PlacedRun{px, pb, p.font, p.colour, p.text, p.shift});
      }
      y += ascent + descent + leading;
      k = end;
    } while (k < pieces.size());
  }
  // Trailing blanks of runs are not drawn.
  for (auto& r : out.runs)
    while (!r.text.empty() && r.text.back() == u' ') r.text.pop_back();
  std::erase_if(out.runs, [](const PlacedRun& r) { return r.text.empty(); });
  out.height = y;
  return out;
}

}  // namespace velta::report
