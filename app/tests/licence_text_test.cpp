// The licence window's text: a rich text turned into the edit's document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/widget_test_application.h"
#include "app/widgets/dialog_lizenz.h"
#include "design/services/tests/test_installation.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "report/format/rich_text.h"

namespace velta::app {
namespace licence_text_test {
namespace {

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

// What the licence window refuses: more paragraphs, runs or runs in one
// paragraph than its limits, or a word longer than its limit (a word goes
// on from one run into the next, and ends at a space or a paragraph's end).
TEST(LicenceText, TextsBeyondTheWindowsLimitsAreRefused) {
  auto runs = [](size_t n) {
    report::RichParagraph p;
    for (size_t i = 0; i < n; ++i) p.runs.push_back({{}, i % 2 == 0 ? u"ab " : u"cd "});
    return p;
  };
  auto word = [](size_t letters, size_t pieces) {
    report::RichParagraph p;
    for (size_t i = 0; i < pieces; ++i) p.runs.push_back({{}, std::u16string(letters / pieces, u'w')});
    return p;
  };
  struct Case {
    const char* name;
    std::vector<report::RichParagraph> paragraphs;
    bool fits;
  };
  const Case cases[] = {
      {"runs of a paragraph at the limit", {runs(kMaxLicenceParagraphRuns)}, true},
      {"runs of a paragraph past the limit", {runs(kMaxLicenceParagraphRuns + 1)}, false},
      {"runs at the limit", std::vector<report::RichParagraph>(kMaxLicenceRuns / 1000, runs(1000)), true},
      {"runs past the limit", std::vector<report::RichParagraph>(kMaxLicenceRuns / 1000 + 1, runs(1000)), false},
      {"paragraphs at the limit", std::vector<report::RichParagraph>(kMaxLicenceParagraphs, runs(1)), true},
      {"paragraphs past the limit", std::vector<report::RichParagraph>(kMaxLicenceParagraphs + 1, runs(0)), false},
      {"a word at the limit", {word(kMaxLicenceWordLength, 1)}, true},
      {"a word past the limit over two runs", {word(kMaxLicenceWordLength + 2, 2)}, false},
      {"words at the limit in paragraphs side by side",
       {word(kMaxLicenceWordLength, 2), word(kMaxLicenceWordLength, 2)},
       true},
  };
  for (const Case& c : cases) {
    report::RichDocument rich;
    rich.paragraphs = c.paragraphs;
    EXPECT_EQ(FitsLicenceWindow(rich), c.fits) << c.name;
  }
}

// What the edit cannot break into lines is one word, however it is written:
// letters joined by no-break spaces (a Unicode escape, a code-page escape or
// the byte itself), spaces each before a closing bracket. Many words at the
// length limit, or more fonts than terms use, are refused too.
TEST(LicenceText, WordsTheEditCannotBreakAndFontsAreCounted) {
  const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}{\\f1 Arial;}}\\f0\\fs20 ";
  auto repeat = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  const size_t half = kMaxLicenceWordLength / 2;
  auto fonts = [](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
      out += "{\\f" + std::to_string(i % 2) + "\\fs" + std::to_string(100 + i / 2) + " x} ";
    return out;
  };
  struct Case {
    const char* name;
    std::string body;
    bool fits;
  };
  const Case cases[] = {
      {"letters and spaces", repeat("a ", 4 * kMaxLicenceWordLength), true},
      {"\\u160? at the limit", repeat("a\\u160?", half), true},
      {"\\u160? past the limit", repeat("a\\u160?", half + 1), false},
      {"\\'a0 past the limit", repeat("a\\'a0", half + 1), false},
      {"raw no-break spaces past the limit", repeat("a\xA0", half + 1), false},
      {"spaces before closing brackets past the limit", "a" + repeat(" )", half + 1), false},
      {"words at the limit, 100 of them", repeat(std::string(kMaxLicenceWordLength, 'w') + " ", 100), true},
      {"words at the limit, 101 of them", repeat(std::string(kMaxLicenceWordLength, 'w') + " ", 101), false},
      // With the paragraph's own font.
      {"fonts at the limit", fonts(kMaxLicenceFonts - 1), true},
      {"fonts past the limit", fonts(kMaxLicenceFonts), false},
  };
  for (const Case& c : cases) {
    const report::RichDocument rich = report::ReadRichText(platform::Cp1252ToUtf16(head + c.body + "\\par}"));
    EXPECT_EQ(FitsLicenceWindow(rich), c.fits) << c.name;
  }
}

// A terms file beyond the limits is not laid out: the window names the file
// and the limits instead.
TEST(LicenceText, TheWindowRefusesTermsBeyondItsLimits) {
  EnsureWidgetTestApplication();
  design::testing::TestInstallation inst;
  const auto file = inst.Shared(platform::SharedFolder::Dokumente) / "License_enUK.rtf";
  design::testing::TestInstallation::WriteFile(file, platform::Utf16ToUtf8(ManyRuns(kMaxLicenceParagraphRuns + 2)));
  // The limits in the region's format: 10,000 paragraphs, 20,000 runs,
  // 10,000 in a paragraph, words of 1,000 characters.
  const platform::UniFormatSettings region = platform::UniFormat();
  platform::UniFormat().DecimalSeparator = u'.';
  platform::UniFormat().ThousandSeparator = u',';
  TfrmDialogLizenz refused(1);
  platform::UniFormat() = region;
  EXPECT_TRUE(refused.Refused());
  const QString text = refused.rtfLizenz->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("License_enUK.rtf"))) << text.toStdString();
  EXPECT_TRUE(
      text.contains(QStringLiteral("more than 10,000 paragraphs, 20,000 style runs or 10,000 style runs in "
                                   "one paragraph, too many fonts, or a word that cannot be broken of more "
                                   "than 1,000 characters.")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("abc de")));

  design::testing::TestInstallation::WriteFile(file, platform::Utf16ToUtf8(ManyRuns(kMaxLicenceParagraphRuns)));
  TfrmDialogLizenz shown(1);
  EXPECT_FALSE(shown.Refused());
  EXPECT_TRUE(shown.rtfLizenz->toPlainText().startsWith(QStringLiteral("abc de")));
}

// The terms file is opened in its folder without following a link out of
// it: a link to terms outside the folder (through "..", or with an absolute
// target) shows no text of them but says the file cannot be read; a link to
// a file of the folder itself is followed.
TEST(LicenceText, ALinkInTheFolderShowsNoTermsFromOutsideIt) {
  EnsureWidgetTestApplication();
  design::testing::TestInstallation inst;
  const auto folder = inst.Shared(platform::SharedFolder::Dokumente);
  design::testing::TestInstallation::WriteFile(inst.path() / "outside.rtf", "{\\rtf1\\ansi Outside terms\\par}");
  design::testing::TestInstallation::WriteFile(folder / "terms.rtf", "{\\rtf1\\ansi Our terms\\par}");
  struct Case {
    std::filesystem::path target;
    const char* shown;  // empty: the message that the file cannot be read
  };
  const Case cases[] = {
      {std::filesystem::relative(inst.path() / "outside.rtf", folder), ""},
      {inst.path() / "outside.rtf", ""},
      {"terms.rtf", "Our terms"},
  };
  const auto file = folder / "License_enUK.rtf";
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    std::filesystem::create_symlink(c.target, file);
    TfrmDialogLizenz d(1);
    const QString text = d.rtfLizenz->toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("Outside terms"))) << c.target;
    if (*c.shown) {
      EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.shown))) << c.target << text.toStdString();
    } else {
      EXPECT_TRUE(text.contains(QStringLiteral("License_enUK.rtf"))) << c.target << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("cannot be read"))) << c.target << text.toStdString();
    }
  }
}

}  // namespace
}  // namespace licence_text_test
}  // namespace velta::app
