#include "app/widgets/unbreakable_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace velta::app {

namespace {

bool IsLineEnd(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}
// What the layout lets hang past a line's end.
bool Hangs(QChar c) { return c == u' ' || c == u'\t' || IsLineEnd(c); }

}  // namespace

void UnbreakableText::Add(QStringView paragraph, bool wrap) {
  auto word = [&](qsizetype from, qsizetype to) {
    while (to > from && Hangs(paragraph[to - 1])) --to;
    const qint64 n = to - from;
    longest = std::max<qsizetype>(longest, n);
    squares += n * n;
  };
  qsizetype from = 0;
  if (!wrap) {
    for (qsizetype k = 0; k < paragraph.size(); ++k) {
      if (IsLineEnd(paragraph[k])) {
        word(from, k + 1);
        from = k + 1;
      }
    }
    word(from, paragraph.size());
    return;
  }
  // The places the layout may end a line, found by its own rules.
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, paragraph.data(), paragraph.size());
  for (qsizetype at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary()) {
    word(from, at);
    from = at;
  }
  if (from < paragraph.size()) word(from, paragraph.size());
}

}  // namespace velta::app
