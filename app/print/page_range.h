// The page list of the print dialog: page numbers and ranges separated by
// commas ("1,3,5-12"), blanks allowed around them. A range may be written
// either way round ("12-5" is 5 to 12). Pages are kept in the order written,
// each once. Anything else in the text (letters, "0", "3-", a number above
// kMaxPage) makes the whole text invalid: the result is then empty, as for an
// empty text.
#pragma once

#include <string_view>
#include <vector>

namespace velta::app {

inline constexpr int kMaxPage = 9999;
inline constexpr int kMinCopies = 1;
inline constexpr int kMaxCopies = 999;

std::vector<int> ParsePageRange(std::u16string_view text);

// The text of a page list as the dialog shows it: runs of consecutive pages
// as ranges ("1,3,5-12").
std::u16string PageRangeText(const std::vector<int>& pages);

// The copies field: a whole number clamped to 1..999; any other text is 1.
int CopiesFromText(std::u16string_view text);

// The pages of the list that the odd/even choice keeps (0 all, 1 odd, 2 even).
std::vector<int> FilterPages(const std::vector<int>& pages, int print_what);

}  // namespace velta::app
