/*
 * Turns the text fields of a print dialog into page lists and copy counts, and page lists back
 * into text. ParsePageRange cuts the text at commas and sends single numbers and both ends of a
 * range through Page, where one bad number empties the whole result. The functions share no state
 * and report bad input through their result, an empty list or the smallest copy count, not by an
 * exception.
 */
#include "app/print/page_range.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace velta::app {
namespace {

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// A page number 1..kMaxPage of digits only.
std::optional<int> Page(std::u16string_view s) {
  s = Trim(s);
  // At most five characters keep the sum far inside int: "00012" gives 12, while "000012" is
  // refused for its length.
  if (s.empty() || s.size() > 5) return std::nullopt;
  int v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c - u'0');
  }
  if (v < 1 || v > kMaxPage) return std::nullopt;
  return v;
}

}  // namespace

std::vector<int> ParsePageRange(std::u16string_view text) {
  std::vector<int> pages;
  std::set<int> seen;
  auto add = [&](int p) {
    if (seen.insert(p).second) pages.push_back(p);
  };
  if (Trim(text).empty()) return {};
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(u',', start);
    const std::u16string_view part =
        Trim(text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start));
    // An empty part is skipped, so "1,,3" and "1,3," both give 1 and 3.
    if (!part.empty()) {
      const size_t dash = part.find(u'-');
      if (dash == std::u16string_view::npos) {
        const auto p = Page(part);
        if (!p) return {};
        add(*p);
      } else {
        const auto a = Page(part.substr(0, dash));
        const auto b = Page(part.substr(dash + 1));
        if (!a || !b) return {};
        const int lo = std::min(*a, *b), hi = std::max(*a, *b);
        for (int p = lo; p <= hi; ++p) add(p);
      }
    }
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return pages;
}

std::u16string PageRangeText(const std::vector<int>& pages) {
  std::u16string out;
  auto num = [](int v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  };
  // j walks to the end of a run that rises by one: 7,5,6 becomes "7,5-6", while 3,2,1 stays
  // "3,2,1".
  for (size_t i = 0; i < pages.size();) {
    size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    if (!out.empty()) out += u',';
    out += num(pages[i]);
    if (j > i) out += u'-' + num(pages[j]);
    i = j + 1;
  }
  return out;
}

int CopiesFromText(std::u16string_view text) {
  text = Trim(text);
  // Nine digits still fit an int, so the clamp sees the true value: "0" gives 1, "1000" gives 999.
  if (text.empty() || text.size() > 9) return kMinCopies;
  int v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return kMinCopies;
    v = v * 10 + (c - u'0');
  }
  return std::clamp(v, kMinCopies, kMaxCopies);
}

std::vector<int> FilterPages(const std::vector<int>& pages, int print_what) {
  std::vector<int> out;
  for (int p : pages) {
    if (print_what == 1 && p % 2 == 0) continue;
    if (print_what == 2 && p % 2 == 1) continue;
    out.push_back(p);
  }
  return out;
}

}  // namespace velta::app
