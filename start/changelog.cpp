#include "start/changelog.h"
#include "app/widgets/white_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QFrame>
#include <QLayout>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace velta::start {

namespace {
// A change log is a page of text; a file far beyond that is not one. The
// browser takes seconds to lay out 8 MB of ordinary text, a fraction of one
// for 2 MB.
constexpr uint64_t kMaxChangelogBytes = 2u << 20;
}  // namespace

QString ChangelogDateiname(int language) {
  switch (language) {
    case 0: return QStringLiteral("Changelog_deu.html");
    case 2: return QStringLiteral("Changelog_bul.html");
    case 3: return QStringLiteral("Changelog_dan.html");
    default: return QStringLiteral("Changelog_eng.html");
  }
}

TThreadTimeBudget::TThreadTimeBudget(std::chrono::milliseconds budget) : end_(platform::ThreadCpuTime() + budget) {}

bool TThreadTimeBudget::Expired() const { return platform::ThreadCpuTime() >= end_; }

std::chrono::nanoseconds TThreadTimeBudget::Remaining() const {
  return std::max(std::chrono::nanoseconds::zero(), end_ - platform::ThreadCpuTime());
}

namespace {

// Reads every picture the page names (each file once, within the browser's
// budgets of pixels and of work for the page's pictures), as the browser
// would when it first draws them; their sizes, by the names the page gives
// them, go to `sizes`.
void ReadPictures(QTextDocument& doc, std::map<QString, QSize>& sizes) {
  // In the order the page first names them: the page's pictures share a
  // budget, and which of them fit it must not depend on a hash's order.
  QStringList names;
  QSet<QString> named;
  const auto name = [&](const QString& n) {
    if (!named.contains(n)) {
      named.insert(n);
      names << n;
    }
  };
  for (const QTextFormat& format : doc.allFormats()) {
    if (format.isImageFormat()) name(format.toImageFormat().name());
    if (format.hasProperty(QTextFormat::BackgroundImageUrl))
      name(format.stringProperty(QTextFormat::BackgroundImageUrl));
  }
  for (const QString& n : names) {
    const QUrl url(n);
    const QSize size = doc.resource(QTextDocument::ImageResource, url).value<QPixmap>().size();
    if (!size.isEmpty()) sizes[url.toString()] = size;
  }
}

// Lays the browser's page out to its end, a paragraph (or a table) at a
// time; false when the budget ran out first.
bool LaidOutWithin(QTextDocument& doc, const TThreadTimeBudget& budget) {
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (budget.Expired()) return false;
    layout->blockBoundingRect(block);
  }
  return !budget.Expired();
}

}  // namespace

TfrmChangelog::TfrmChangelog(int language, QWidget* parent, std::chrono::milliseconds time)
    : QDialog(parent), time_(time) {
  setObjectName(QStringLiteral("frmChangelog"));
  resize(584, 412);
  setMinimumSize(500, 300);
  QVBoxLayout* v = nullptr;
  lblCaption = app::WhiteDialogWithCaption(this, &v);
  auto* content = new QFrame(this);
  content->setObjectName(QStringLiteral("pnlContent"));
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(11, 0, 11, 11);
  // The pictures of the page that are not shown for their cost, named with
  // the reason (hidden while there are none).
  lblPictures = new QLabel(content);
  lblPictures->setObjectName(QStringLiteral("lblPictures"));
  lblPictures->setWordWrap(true);
  lblPictures->setTextFormat(Qt::PlainText);
  lblPictures->setContentsMargins(0, 0, 0, 6);
  lblPictures->setVisible(false);
  cl->addWidget(lblPictures);
  wbMain = new TChangelogBrowser(content);
  wbMain->setObjectName(QStringLiteral("wbMain"));
  wbMain->setOpenLinks(false);
  wbMain->setOpenExternalLinks(false);
  // As the web browser control: the vertical bar is always there, and the
  // page's width does not change when it grows longer than the window.
  wbMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  cl->addWidget(wbMain);
  v->addWidget(content, 1);
  btnClose = app::WhiteDialogCloseButton(this, v, "btnClose");

  // 1. texts
  setWindowTitle(app::Txt(app::txt::kChangelog));
  lblCaption->setText(app::Txt(app::txt::kChangelog));
  btnClose->setText(app::Txt(app::txt::kClose));
  // 2.-3. the page of the language
  const auto folder = platform::folders::Shared(platform::SharedFolder::Changelog);
  file_ = folder / ChangelogDateiname(language).toStdString();
  wbMain->SetFolder(folder);
  // The page is laid out at the width it is shown at: the window's layouts
  // place the browser now, not only when the window is shown.
  layout()->activate();
  cl->activate();
  wbMain->FitViewport();
  // The page's time starts here, the window's own font loaded (the first
  // window of a program sets up the font system, which is not the page's
  // work).
  (void)QFontMetricsF(wbMain->document()->defaultFont()).height();
  TThreadTimeBudget budget(time);
  try {
    // Opened in the folder: a link out of it is not followed.
    const auto bytes = platform::ReadFileInFolder(folder, file_.filename().u16string(), kMaxChangelogBytes);
    const QString html =
        QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    refusal_ = Show(html, budget);
    loaded_ = refusal_ == TChangelogRefusal::None;
  } catch (const std::exception&) {
    loaded_ = false;
  }
  if (Refused()) {
    // The page in the window is ours: the file named, and why it is not shown.
    const QString name = QString::fromStdU16String(file_.u16string());
    QString text;
    switch (refusal_) {
      case TChangelogRefusal::TooDeep:
        text = app::OwnText(app::TOwnText::ChangelogRefused)
                   .arg(name, app::FormatWhole(kMaxChangelogDepth), app::FormatWhole(kMaxChangelogTables));
        break;
      case TChangelogRefusal::TooLarge:
        text = app::OwnText(app::TOwnText::ChangelogTooLarge)
                   .arg(name, app::FormatWhole(kMaxChangelogElements), app::FormatWhole(kMaxChangelogCells),
                        app::FormatWhole(kMaxChangelogSelectors), app::FormatWhole(kMaxChangelogWordLength));
        break;
      case TChangelogRefusal::TooSlow:
        text = app::OwnText(app::TOwnText::ChangelogTooSlow)
                   .arg(name, app::FormatGeneral(std::chrono::duration<double>(time_).count()));
        break;
      case TChangelogRefusal::TooMuchMemory:
        text = app::OwnText(app::TOwnText::ChangelogTooMuchMemory)
                   .arg(name, app::FormatWhole(kChangelogLayoutMemoryBytes >> 20));
        break;
      case TChangelogRefusal::LayoutFailed: text = app::OwnText(app::TOwnText::ChangelogLayoutFailed).arg(name); break;
      default:
        text = app::OwnText(app::TOwnText::ChangelogTooCostly)
                   .arg(name, app::FormatWhole(kMaxChangelogPictures), app::FormatWhole(kMaxChangelogAnchors));
        break;
    }
    // The page refused goes (the browser's own first document it removes itself).
    const QPointer<QTextDocument> page = wbMain->document();
    auto* message = new QTextDocument(wbMain);
    message->setPlainText(text);
    wbMain->setDocument(message);
    if (page && page->parent() == wbMain) delete page;
  } else if (!loaded_) {
    // The browser's own error page: the file named in the window's area.
    QString text = app::Txt(app::txt::kFileNotFound);
    if (text.isEmpty()) text = QStringLiteral("\"%s\"");
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(file_.u16string()));
    wbMain->setPlainText(text);
  }
}

TChangelogRefusal TfrmChangelog::Show(const QString& html, TThreadTimeBudget& budget) {
  const RebuiltHtml page = RebuildHtml(html, kChangelogLimits);
  if (!page.complete) {
    const auto& n = page.nesting;
    const auto& c = page.counts;
    if (n.depth > kMaxChangelogDepth || n.tables > kMaxChangelogTables) return TChangelogRefusal::TooDeep;
    if (c.pictures > kMaxChangelogPictures || c.floats > kMaxChangelogFloats ||
        c.pictureWork > kMaxChangelogPictureWork || c.anchors > kMaxChangelogAnchors) {
      return TChangelogRefusal::TooCostly;
    }
    return TChangelogRefusal::TooLarge;
  }
  // The page is parsed into a document of its own, with the browser's font
  // and margin, and counted before anything lays it out.
  const QTextDocument* shown = wbMain->document();
  auto doc = std::make_unique<QTextDocument>(wbMain);
  doc->setDefaultFont(shown->defaultFont());
  doc->setDocumentMargin(shown->documentMargin());
  doc->setHtml(page.page);
  const LayoutCounts counts = ChangelogLayoutCounts(*doc);
  if (!FitsChangelogLayout(counts)) {
    const bool words = counts.longestWord > kMaxChangelogWordLength || counts.wordSquares > kMaxChangelogWordSquares;
    return words || counts.fonts > kMaxChangelogFonts ? TChangelogRefusal::TooLarge : TChangelogRefusal::TooCostly;
  }
  setting_ = {};
  // The pictures are read and decoded on their own time, which the page's
  // layout does not count: a picture that passes its bounds is refused
  // alone and named above the page, and the page is shown without it.
  const std::chrono::nanoseconds decoding = wbMain->DecodeTime();
  ReadPictures(*doc, setting_.pictures);
  budget.Exclude(wbMain->DecodeTime() - decoding);
  const QString refused = wbMain->RefusedPicturesText();
  if (!refused.isEmpty()) {
    lblPictures->setText(refused);
    lblPictures->setVisible(true);
    // The browser keeps its width (only its height gives way to the
    // message), at which the page is laid out.
    layout()->activate();
    lblPictures->parentWidget()->layout()->activate();
    wbMain->FitViewport();
  }
  // The page laid out on trial as the browser will lay it out: at the width
  // of its page area, with its font, margin and resolution and the sizes of
  // the pictures read; within half the time left, so that the window's own
  // layout of the page has the other half.
  setting_.width = wbMain->viewport()->width();
  setting_.margin = doc->documentMargin();
  setting_.font = doc->defaultFont().toString();
  setting_.dpiX = wbMain->viewport()->logicalDpiX();
  setting_.dpiY = wbMain->viewport()->logicalDpiY();
  trial_ = TryChangelogLayout(page.page, setting_, budget.Remaining() / 2, kChangelogLayoutMemoryBytes);
  budget.Spend(trial_.cpu);
  switch (trial_.trial) {
    case TChangelogTrial::LaidOut: break;
    case TChangelogTrial::TimeRanOut: return TChangelogRefusal::TooSlow;
    case TChangelogTrial::OutOfMemory: return TChangelogRefusal::TooMuchMemory;
    case TChangelogTrial::Failed: return TChangelogRefusal::LayoutFailed;
  }
  wbMain->setDocument(doc.release());
  if (!LaidOutWithin(*wbMain->document(), budget)) return TChangelogRefusal::TooSlow;
  return TChangelogRefusal::None;
}

}  // namespace velta::start
