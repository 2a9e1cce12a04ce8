// What the licence terms window lays out: a rich text within limits that
// keep its layout short. Read from a file the user was sent, so checked
// before the edit sees it.
#pragma once

#include <QtGlobal>
#include <cstddef>

namespace velta::report {
struct RichDocument;
}

namespace velta::app {

// The edit lays a paragraph out in a time that grows with the square of its
// style runs (10,000 runs take it 0.5 s, 80,000 runs 27 s) and of the length
// of each word longer than a line (1,990 words of 1,000 letters 14 s), and
// loads each font it meets; many paragraphs and runs cost memory and time of
// their own. A word is what the edit cannot break into lines: letters joined
// by no-break spaces are one.
// Licence terms stay far below these limits; a text beyond one is refused.
inline constexpr size_t kMaxLicenceParagraphs = 10000;
inline constexpr size_t kMaxLicenceRuns = 20000;
inline constexpr size_t kMaxLicenceParagraphRuns = 10000;
inline constexpr size_t kMaxLicenceWordLength = 1000;
// The words' lengths squared and added up: 100 words at the length limit.
inline constexpr qint64 kMaxLicenceWordSquares = 100'000'000;
// Fonts: family, size, weight and slant together.
inline constexpr size_t kMaxLicenceFonts = 100;
// Whether the text keeps within those limits.
bool FitsLicenceWindow(const report::RichDocument& rich);

}  // namespace velta::app
