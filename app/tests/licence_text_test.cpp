// The licence window's text: a rich text turned into the edit's document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <string>

#include "app/tests/widget_test_application.h"
#include "app/widgets/dialog_lizenz.h"
#include "platform/report/format/rich_text.h"
#include "platform/text.h"

namespace velta::app {
namespace licence_text_test {

// One paragraph of runs bold and plain by turns: "{\b abc}" then " de ".
std::u16string ManyRuns(int runs) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 ";
  for (int i = 0; i < runs / 2; ++i) rtf += "{\\b abc} de ";
  return platform::Utf8ToUtf16(rtf + "\\par}");
}

QTextCharFormat FormatAt(QTextDocument& doc, int position) {
  QTextCursor c(&doc);
  c.setPosition(position);
  c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  return c.charFormat();
}

// A terms file of one paragraph with 40,000 style runs, shown in an edit:
// every run arrives with its style, and the document the edit lays out
// changes once, not once per run (a layout per run made such a file take
// minutes to open).
TEST(LicenceText, ManyStyleRunsReachAShownEditInOneChange) {
  EnsureWidgetTestApplication();
  constexpr int kRuns = 40000;
  const report::RichDocument rich = report::ReadRichText(ManyRuns(kRuns));
  ASSERT_EQ(rich.paragraphs.size(), 1u);
  ASSERT_EQ(rich.paragraphs[0].runs.size(), static_cast<size_t>(kRuns));

  QTextEdit edit;
  edit.resize(560, 300);
  edit.show();
  QApplication::processEvents();
  QTextDocument& doc = *edit.document();
  int changes = 0;
  QObject::connect(&doc, &QTextDocument::contentsChange, [&](int, int, int) { ++changes; });
  // As many changes for a paragraph of two runs as for one of 40,000.
  RichToTextDocument(report::ReadRichText(ManyRuns(2)), doc);
  const int changesForTwoRuns = changes;
  changes = 0;
  RichToTextDocument(rich, doc);
  EXPECT_EQ(changes, changesForTwoRuns);
  EXPECT_FALSE(doc.isUndoAvailable());

  EXPECT_EQ(doc.blockCount(), 1);
  EXPECT_EQ(doc.characterCount(), kRuns / 2 * 7 + 1);  // "abc" and " de " per pair, and the paragraph end
  const QString text = doc.toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("abc de abc de ")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("abc de ")));
  // Bold and plain by turns, from the first pair to the last.
  for (int pair : {0, 1, kRuns / 4, kRuns / 2 - 1}) {
    EXPECT_EQ(FormatAt(doc, pair * 7).fontWeight(), QFont::Bold) << pair;
    EXPECT_EQ(FormatAt(doc, pair * 7 + 4).fontWeight(), QFont::Normal) << pair;
    EXPECT_EQ(FormatAt(doc, pair * 7).fontFamilies().toStringList(), QStringList{QStringLiteral("Tahoma")});
    EXPECT_EQ(FormatAt(doc, pair * 7 + 4).fontPointSize(), 10.0) << pair;
  }
  // Filled again, the document holds the new text only.
  RichToTextDocument(report::ReadRichText(u"{\\rtf1\\ansi Short}"), doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("Short"));
}

}  // namespace licence_text_test
}  // namespace velta::app
