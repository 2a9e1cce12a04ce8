#include "start/changelog.h"
#include "app/widgets/white_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace velta::start {

namespace {
// A change log is a page of text; a file far beyond that is not one.
constexpr uint64_t kMaxChangelogBytes = 8u << 20;
}  // namespace

QString ChangelogDateiname(int language) {
  switch (language) {
    case 0: return QStringLiteral("Changelog_deu.html");
    case 2: return QStringLiteral("Changelog_bul.html");
    case 3: return QStringLiteral("Changelog_dan.html");
    default: return QStringLiteral("Changelog_eng.html");
  }
}

QVariant TChangelogBrowser::loadResource(int type, const QUrl& name) {
  // Only plain names of files in the change-log folder (pictures of the page).
  if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("file")) return {};
  const QString file = name.isLocalFile() ? name.toLocalFile() : name.path();
  const std::filesystem::path p(file.toStdString());
  const std::u16string leaf = p.filename().u16string();
  if (folder_.empty() || leaf.empty() || !platform::IsPlainFileName(leaf)) return {};
  if (p.has_parent_path() && p.parent_path() != folder_) return {};
  std::error_code ec;
  const auto full = folder_ / p.filename();
  if (!std::filesystem::is_regular_file(full, ec)) return {};
  try {
    const auto bytes = platform::ReadFileBytes(full, kMaxChangelogBytes);
    (void)type;
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  } catch (const std::exception&) {
    return {};
  }
}

TfrmChangelog::TfrmChangelog(int language, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmChangelog"));
  resize(584, 412);
  setMinimumSize(500, 300);
  QVBoxLayout* v = nullptr;
  lblCaption = app::WhiteDialogWithCaption(this, &v);
  auto* content = new QFrame(this);
  content->setObjectName(QStringLiteral("pnlContent"));
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(11, 0, 11, 11);
  wbMain = new TChangelogBrowser(content);
  wbMain->setObjectName(QStringLiteral("wbMain"));
  wbMain->setOpenLinks(false);
  wbMain->setOpenExternalLinks(false);
  cl->addWidget(wbMain);
  v->addWidget(content, 1);
  auto* bottom = new QFrame(this);
  bottom->setObjectName(QStringLiteral("pnlBottom"));
  bottom->setFixedHeight(45);
  bottom->setAutoFillBackground(true);
  QPalette bp = bottom->palette();
  bp.setColor(QPalette::Window, QColor(240, 240, 240));
  bottom->setPalette(bp);
  auto* bh = new QHBoxLayout(bottom);
  bh->setContentsMargins(11, 9, 11, 9);
  bh->addStretch(1);
  btnClose = new QPushButton(bottom);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setMinimumSize(75, 25);
  btnClose->setDefault(true);
  bh->addWidget(btnClose);
  v->addWidget(bottom);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  // 1. texts
  setWindowTitle(app::Txt(app::txt::kChangelog));
  lblCaption->setText(app::Txt(app::txt::kChangelog));
  btnClose->setText(app::Txt(app::txt::kClose));
  // 2.-3. the page of the language
  const auto folder = platform::folders::Shared(platform::SharedFolder::Changelog);
  file_ = folder / ChangelogDateiname(language).toStdString();
  wbMain->SetFolder(folder);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file_, ec)) {
    try {
      const auto bytes = platform::ReadFileBytes(file_, kMaxChangelogBytes);
      wbMain->setHtml(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<qsizetype>(bytes.size())));
      loaded_ = true;
    } catch (const std::exception&) {
      loaded_ = false;
    }
  }
  if (!loaded_) {
    // The browser's own error page: the file named in the window's area.
    QString text = app::Txt(app::txt::kFileNotFound);
    if (text.isEmpty()) text = QStringLiteral("\"%s\"");
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(file_.u16string()));
    wbMain->setPlainText(text);
  }
}

}  // namespace velta::start
