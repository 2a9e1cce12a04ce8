#include "app/widgets/dialog_lizenz.h"
#include "app/widgets/white_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cerrno>
#include <exception>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "design/services/shared_folders.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "report/format/rich_text.h"

namespace velta::app {

namespace {
// A licence text is a few pages; a file far beyond that is not one. The edit
// takes seconds to lay out 8 MB of ordinary text, a fraction of one for 2 MB.
constexpr uint64_t kMaxLicenceBytes = 2u << 20;
}  // namespace

void RichToTextDocument(const report::RichDocument& rich, QTextDocument& doc) {
  // One edit block for the whole text: a document shown in an edit lays out
  // again after every change, and a paragraph of many thousand style runs,
  // inserted run by run, would be laid out once per run. Nothing here is to
  // be undone.
  const bool undo = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  doc.clear();
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  bool first = true;
  for (const auto& para : rich.paragraphs) {
    QTextBlockFormat block;
    block.setBottomMargin(3);
    switch (para.alignment) {
      case report::RichAlignment::Center: block.setAlignment(Qt::AlignHCenter); break;
      case report::RichAlignment::Right: block.setAlignment(Qt::AlignRight); break;
      case report::RichAlignment::Justify: block.setAlignment(Qt::AlignJustify); break;
      default: block.setAlignment(Qt::AlignLeft); break;
    }
    if (first) {
      cursor.setBlockFormat(block);
      first = false;
    } else {
      cursor.insertBlock(block);
    }
    for (const auto& run : para.runs) {
      QTextCharFormat f;
      const auto& s = run.style;
      if (s.font >= 0 && static_cast<size_t>(s.font) < rich.fonts.size()) {
        f.setFontFamilies({QString::fromStdU16String(rich.fonts[static_cast<size_t>(s.font)].name)});
      }
      if (s.halfPoints > 0) f.setFontPointSize(s.halfPoints / 2.0);
      f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
      f.setFontItalic(s.italic);
      f.setFontUnderline(s.underline);
      if (s.script == report::RichScript::Super) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
      if (s.script == report::RichScript::Sub) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
      if (s.colour > 0 && static_cast<size_t>(s.colour) < rich.colours.size()) {
        f.setForeground(QColor::fromRgb(rich.colours[static_cast<size_t>(s.colour)]));
      }
      // Line breaks inside a paragraph stay inside it.
      QString text = QString::fromStdU16String(run.text);
      text.replace(QLatin1Char('\n'), QChar::LineSeparator);
      cursor.insertText(text, f);
    }
  }
  cursor.endEditBlock();
  doc.setUndoRedoEnabled(undo);
}

std::filesystem::path TfrmDialogLizenz::LicenceFile(int language) {
  return platform::folders::Shared(platform::SharedFolder::Dokumente) /
         design::PathFromText(design::GetLicenseFileName(language != 0));
}

TfrmDialogLizenz::TfrmDialogLizenz(int language, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDialogLizenz"));
  resize(584, 362);
  setMinimumSize(500, 300);
  QVBoxLayout* v = nullptr;
  lblCaption = WhiteDialogWithCaption(this, &v);
  rtfLizenz = new QTextEdit(this);
  rtfLizenz->setObjectName(QStringLiteral("rtfLizenz"));
  rtfLizenz->setReadOnly(true);
  rtfLizenz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* mid = new QHBoxLayout;
  mid->setContentsMargins(11, 0, 11, 11);
  mid->addWidget(rtfLizenz);
  v->addLayout(mid, 1);
  btnOK = WhiteDialogCloseButton(this, v, "btnOK");

  // 1. texts
  setWindowTitle(Txt(txt::kLicenceTerms));
  lblCaption->setText(Txt(txt::kLicenceTerms));
  btnOK->setText(Txt(txt::kOK));
  // 2.-3. the file of the language, when it exists: opened in its folder, a
  // link followed only to a file of the folder itself
  file_ = LicenceFile(language);
  rtfLizenz->clear();
  try {
    const auto bytes = platform::ReadFileInFolder(file_.parent_path(), file_.filename().u16string(), kMaxLicenceBytes);
    const std::u16string text =
        platform::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const report::RichDocument rich = report::ReadRichText(text);
    if (FitsLicenceWindow(rich)) {
      RichToTextDocument(rich, *rtfLizenz->document());
    } else {
      // The window names the file and the limits it passes.
      refused_ = true;
      rtfLizenz->setPlainText(OwnText(TOwnText::LicenceTooLarge)
                                  .arg(QString::fromStdU16String(file_.u16string()), FormatWhole(kMaxLicenceParagraphs),
                                       FormatWhole(kMaxLicenceRuns), FormatWhole(kMaxLicenceParagraphRuns),
                                       FormatWhole(kMaxLicenceWordLength)));
    }
  } catch (const std::exception& e) {
    // Missing: an empty window. Too large, unreadable or a link out of the
    // folder: the window names the file and why.
    const auto* file = dynamic_cast<const platform::FileError*>(&e);
    if (!file || file->Code() != ENOENT) {
      rtfLizenz->setPlainText(
          OwnText(TOwnText::LicenceUnreadable)
              .arg(QString::fromStdU16String(file_.u16string()), FormatWhole(kMaxLicenceBytes >> 20)));
    }
  }
  rtfLizenz->moveCursor(QTextCursor::Start);
}

}  // namespace velta::app
