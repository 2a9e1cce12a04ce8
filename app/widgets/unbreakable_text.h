// The words of a text as the text layout sees them: the stretches between
// two places where it may end a line. The layout lays out a word longer than
// a line in a time that grows with the square of its length, so what it
// cannot break (letters joined by no-break spaces, a space before a closing
// bracket, a line that may not wrap) is one word, however it looks.
#pragma once

#include <QStringView>
#include <QtGlobal>

namespace velta::app {

struct UnbreakableText {
  qsizetype longest = 0;  // characters of the longest word (spaces after it not counted)
  qint64 squares = 0;     // the words' lengths squared, added up

  // Adds the words of one paragraph. wrap false: a line that may not wrap,
  // which ends only at a line break.
  void Add(QStringView paragraph, bool wrap = true);
};

}  // namespace velta::app
