// Change-log pages built to be slow for the browser's style rules, for the
// tests, the benchmark and the fuzz seeds of the change-log window: rules of
// compound class selectors over paragraphs of long class attributes, and
// rules of deep descendant selectors over deep trees of divisions; and a
// GIF that is slow for Qt's reader. And the costliest pages that the
// window's counts let through, each at the limit of one count, and one near
// every limit at once.
#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>

#include "start/changelog_page.h"

namespace velta::start::testing {

inline std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `rules` rules of one selector of `tests` classes ".a.a…a" over
// `paragraphs` paragraphs whose class attribute holds `names` names, the
// last of them "a": each class of each rule is compared with every name of
// every paragraph. 100 rules of 250 classes over 200 or 400 paragraphs of
// 250 names are pages of 154 kB and 257 kB, of 400 classes over 400
// paragraphs one of 287 kB.
inline std::string CompoundClassPage(size_t rules, size_t tests, size_t paragraphs, size_t names) {
  const std::string rule = Repeat(".a", tests) + "{color:red}";
  const std::string classes = Repeat("b ", names - 1) + "a";
  return "<html><head><style>" + Repeat(rule, rules) + "</style></head><body>" +
         Repeat("<p class=\"" + classes + "\">x</p>", paragraphs) + "</body></html>";
}

// `rules` rules ".cN div div … div" of `steps` divisions over `chains`
// chains of `depth` divisions inside one another: the browser walks up
// every division's ancestors for each rule, and does so again for each
// division inside it. 40 rules of 36 steps over 27 chains of 38 divisions
// are a page of 17.7 kB.
inline std::string DeepSelectorPage(size_t rules, size_t steps, size_t chains, size_t depth) {
  std::string css;
  for (size_t r = 0; r < rules; ++r) css += ".c" + std::to_string(r) + Repeat(" div", steps) + "{color:red}";
  return "<html><head><style>" + css + "</style></head><body>" +
         Repeat(Repeat("<div>", depth) + "x" + Repeat("</div>", depth), chains) + "</body></html>";
}

// The largest n from 1 to `most` for which page(n) passes the counts the
// page's HTML is read with (RebuildHtml with the change log's limits: its
// elements, style work, pictures and so on), the counts growing with n; 0
// when none does.
template <class Page>
size_t MostWithinCounts(Page page, size_t most) {
  const auto fits = [&](size_t n) { return RebuildHtml(QString::fromStdString(page(n)), kChangelogLimits).complete; };
  size_t low = 0, high = most;
  while (low < high) {
    const size_t mid = low + (high - low + 1) / 2;
    if (fits(mid)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

// At the limit of the style work: 100 rules of 12 classes over as many
// paragraphs of 250 class names as the count lets through.
inline std::string StyleWorkAtItsLimit() {
  const auto page = [](size_t n) { return CompoundClassPage(100, 12, n, 250); };
  return page(MostWithinCounts(page, 400));
}
// The same for the deep descendant selectors: 40 rules of 36 steps over as
// many chains of 38 divisions as the count lets through.
inline std::string DeepSelectorsAtTheStyleLimit() {
  const auto page = [](size_t n) { return DeepSelectorPage(40, 36, n, 38); };
  return page(MostWithinCounts(page, 100));
}
// `paragraphs` paragraphs of ordinary words, each of `letters` characters.
inline std::string OrdinaryParagraphs(size_t paragraphs, size_t letters) {
  const std::string words = "The anchor plate is checked against the edge distances of the base material. ";
  return Repeat("<p>" + Repeat(words, letters / words.size()) + "</p>", paragraphs);
}
// At the limit of the layout's work: 8 paragraphs of 240,000 characters of
// ordinary words (each a little under the limit of a paragraph, 1.9 million
// units in all).
inline std::string TextAtTheLayoutLimit() { return "<html><body>" + OrdinaryParagraphs(8, 240000) + "</body></html>"; }
// The same in Chinese (no spaces: the layout may end a line between any two
// characters; 7 units a character): 8 paragraphs of 31,500 characters.
inline std::string ChineseAtTheLayoutLimit() {
  // "The anchor plate is checked against the edge distances of the base
  // material." (14 characters)
  const std::string sentence =
      "\xE9\x94\x9A\xE6\xA0\x93\xE6\x9D\xBF\xE6\x8C\x89\xE5\x9F\xBA\xE6\x9D\x90"
      "\xE7\x9A\x84\xE8\xBE\xB9\xE8\xB7\x9D\xE8\xBF\x9B\xE8\xA1\x8C\xE9\xAA\x8C"
      "\xE7\xAE\x97\xE3\x80\x82";
  return "<html><body>" + Repeat("<p>" + Repeat(sentence, 2250) + "</p>", 8) + "</body></html>";
}
// Ordinary words in a font of one pixel: 8 paragraphs at the layout's
// limit, in a few hundred pixels of height.
inline std::string TinyTextAtTheLayoutLimit() {
  return "<html><body style=\"font-size:1px\">" + OrdinaryParagraphs(8, 240000) + "</body></html>";
}
// Ten tables near the limit of a table's work, each of 2 rows of 100 narrow
// columns of 240 characters: the costliest tables (narrow columns cost the
// layout most).
inline std::string TablesAtTheirLimit() {
  const std::string table =
      "<table>" + Repeat("<tr>" + Repeat("<td>" + Repeat("abcd ", 48) + "</td>", 100) + "</tr>", 2) + "</table>";
  return "<html><body>" + Repeat(table + "<p>Version</p>", 10) + "</body></html>";
}
// Near every limit at once: 8 paragraphs of 230,000 characters (1.85
// million units of layout), the pictures `pictures` (their files the
// caller's) each named once, and the style work at its limit.
inline std::string EveryCountNearItsLimit(const std::string& pictures) {
  const std::string more = "<p>" + pictures + "</p>" + OrdinaryParagraphs(8, 230000);
  const auto page = [&](size_t n) {
    std::string p = CompoundClassPage(100, 12, n, 250);
    p.insert(p.rfind("</body>"), more);
    return p;
  };
  return page(MostWithinCounts(page, 400));
}

// A GIF of 200 x 200 pixels whose codes go on long after the frame's
// pixels end, each standing for one of the longest strings of its code table
// (Qt's reader writes every pixel of every string, into the frame or past
// it): a clear code, a colour, then each new code of the table in turn (a
// string one longer than the one before, up to 3,839 colours), then the
// longest again until the file is `bytes` long. 20 kB take Qt's reader some
// 50 million pixel steps.
inline std::string SlowGif(size_t bytes = 20000) {
  std::string gif = "GIF89a";
  const auto word = [&](unsigned v) {
    gif += static_cast<char>(v & 0xFF);
    gif += static_cast<char>(v >> 8);
  };
  word(200);
  word(200);
  gif += static_cast<char>(0xF7);  // a colour table of 256 colours
  gif += '\0';
  gif += '\0';
  for (int c = 0; c < 256; ++c) gif += std::string{static_cast<char>(c), static_cast<char>(255 - c), '\x40'};
  gif += ',';
  word(0);
  word(0);
  word(200);
  word(200);
  gif += '\0';
  gif += '\x08';  // codes of 8-bit colours: clear 256, end 257
  // The codes, as wide as the reader reads them: 9 bits, one more each time
  // the table reaches 512, 1,024 and 2,048 entries, 12 at most.
  std::string data;
  uint32_t accum = 0;
  int bits = 0, width = 9, next = 258;
  const auto code = [&](unsigned c) {
    accum |= c << bits;
    bits += width;
    while (bits >= 8) {
      data += static_cast<char>(accum & 0xFF);
      accum >>= 8;
      bits -= 8;
    }
  };
  // After the first colour each code read adds an entry; the width grows
  // once the table's next entry reaches its size.
  const auto added = [&] {
    if (next < 4096) {
      ++next;
      if (next >= (1 << width) && width < 12) ++width;
    }
  };
  code(256);
  code(0);
  while (next < 4096) {
    code(static_cast<unsigned>(next));  // the entry being made: the last string and its first colour
    added();
  }
  const size_t room = bytes > gif.size() + 16 ? bytes - gif.size() - 16 : 0;
  while (data.size() + data.size() / 255 + 2 < room) code(4095);
  code(257);
  if (bits > 0) data += static_cast<char>(accum & 0xFF);
  for (size_t k = 0; k < data.size(); k += 255) {
    const size_t n = std::min<size_t>(255, data.size() - k);
    gif += static_cast<char>(n);
    gif += data.substr(k, n);
  }
  gif += '\0';
  gif += ';';
  return gif;
}

}  // namespace velta::start::testing
