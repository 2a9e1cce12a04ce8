#include "start/changelog.h"
#include "app/widgets/white_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QSizeF>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace velta::start {

// What the window and the thread that reads its page share: the job, how
// far it has come, and what it found. The reading hands its result over
// only while the window waits for it (`receiver`, under the lock), so that
// the page's document is moved to the window's thread only for a window
// that takes it, and is otherwise let go in the thread it belongs to.
struct TChangelogWork {
  TChangelogJob job;
  TChangelogProgress progress;
  std::mutex mutex;
  QObject* receiver = nullptr;
  QThread* window = nullptr;  // the window's thread
  std::optional<TChangelogRead> read;
  std::atomic<bool> ended{false};  // the reading's thread has let go of everything
};

namespace {

const QEvent::Type kPageRead = static_cast<QEvent::Type>(QEvent::registerEventType());

// The threads of windows closed while their page was still being read:
// each ends within the page's bounds (its counts, the trial's limits), and
// is joined once it has, when the program's application ends, or at the
// latest when the program does.
struct Leaving {
  std::thread thread;
  std::shared_ptr<TChangelogWork> work;
};
struct LeavingThreadList {
  std::vector<Leaving> threads;
  ~LeavingThreadList() {
    for (Leaving& l : threads) l.thread.join();
  }
};
std::mutex& LeavingMutex() {
  static std::mutex m;
  return m;
}
std::vector<Leaving>& LeavingThreads() {
  static LeavingThreadList list;
  return list.threads;
}
void JoinLeaving(bool all) {
  std::vector<std::thread> ended;
  {
    const std::lock_guard lock(LeavingMutex());
    auto& threads = LeavingThreads();
    for (auto it = threads.begin(); it != threads.end();) {
      if (all || it->work->ended) {
        ended.push_back(std::move(it->thread));
        it = threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (std::thread& t : ended) t.join();
}
void JoinAllLeaving() { JoinLeaving(true); }

void LetGo(std::thread thread, std::shared_ptr<TChangelogWork> work) {
  if (!thread.joinable()) return;
  if (work->ended) {
    thread.join();
    return;
  }
  static const bool registered = [] {
    qAddPostRoutine(JoinAllLeaving);
    return true;
  }();
  (void)registered;
  // The mutex outlives the list (made first, it goes last).
  (void)LeavingMutex();
  const std::lock_guard lock(LeavingMutex());
  LeavingThreads().push_back({std::move(thread), std::move(work)});
}

}  // namespace

QString ChangelogDateiname(int language) {
  switch (language) {
    case 0: return QStringLiteral("Changelog_deu.html");
    case 2: return QStringLiteral("Changelog_bul.html");
    case 3: return QStringLiteral("Changelog_dan.html");
    default: return QStringLiteral("Changelog_eng.html");
  }
}

TfrmChangelog::TfrmChangelog(int language, QWidget* parent, std::chrono::milliseconds time)
    : QDialog(parent), time_(time), work_(std::make_shared<TChangelogWork>()) {
  JoinLeaving(false);
  setObjectName(QStringLiteral("frmChangelog"));
  resize(584, 412);
  setMinimumSize(500, 300);
  QVBoxLayout* v = nullptr;
  lblCaption = app::WhiteDialogWithCaption(this, &v);
  auto* content = new QFrame(this);
  content->setObjectName(QStringLiteral("pnlContent"));
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(11, 0, 11, 11);
  // How far the reading of the page has come, with its Cancel (hidden once
  // the page is shown or refused).
  pnlReading = new QWidget(content);
  pnlReading->setObjectName(QStringLiteral("pnlReading"));
  auto* rl = new QHBoxLayout(pnlReading);
  rl->setContentsMargins(0, 0, 0, 6);
  pbReading = new QProgressBar(pnlReading);
  pbReading->setObjectName(QStringLiteral("pbReading"));
  pbReading->setRange(0, 100);
  pbReading->setTextVisible(false);
  rl->addWidget(pbReading, 1);
  btnCancel = new QPushButton(pnlReading);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  rl->addWidget(btnCancel);
  cl->addWidget(pnlReading);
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
  btnCancel->setText(app::Txt(app::txt::kCancel));
  // 2.-3. the page of the language
  const auto folder = platform::folders::Shared(platform::SharedFolder::Changelog);
  file_ = folder / ChangelogDateiname(language).toStdString();
  wbMain->SetFolder(folder);
  wbMain->setPlainText(app::OwnText(app::TOwnText::ChangelogReading).arg(QString::fromStdU16String(file_.u16string())));
  // The page is laid out at the width it is shown at: the window's layouts
  // place the browser now, not only when the window is shown.
  layout()->activate();
  cl->activate();
  wbMain->FitViewport();
  // The window's own font loaded (the first window of a program sets up the
  // font system, which is not the page's work).
  const QTextDocument* shown = wbMain->document();
  (void)QFontMetricsF(shown->defaultFont()).height();

  // The reading, beside the window.
  TChangelogJob& job = work_->job;
  job.folder = folder;
  job.file = file_;
  job.time = time;
  job.font = shown->defaultFont();
  job.margin = shown->documentMargin();
  job.setting.width = wbMain->viewport()->width();
  job.setting.margin = job.margin;
  job.setting.font = job.font.toString();
  job.setting.dpiX = wbMain->viewport()->logicalDpiX();
  job.setting.dpiY = wbMain->viewport()->logicalDpiY();
  work_->receiver = this;
  work_->window = thread();
  connect(btnCancel, &QPushButton::clicked, this, &TfrmChangelog::Cancel);
  // Closed while its page is read: the reading is given up.
  connect(this, &QDialog::finished, this, [this] {
    if (done_) return;
    cancelled_ = true;
    work_->progress.cancelled = true;
  });
  connect(&progress_, &QTimer::timeout, this, &TfrmChangelog::ShowProgress);
  ShowProgress();
  progress_.start(50);
  worker_ = std::thread([work = work_] {
    {
      const std::chrono::nanoseconds start = platform::ThreadCpuTime();
      TChangelogRead read = ReadChangelog(work->job, work->progress);
      read.time = platform::ThreadCpuTime() - start;
      work->progress.stage = TChangelogStage::Done;
      const std::lock_guard lock(work->mutex);
      if (work->receiver) {
        if (read.document) read.document->moveToThread(work->window);
        work->read = std::move(read);
        QCoreApplication::postEvent(work->receiver, new QEvent(kPageRead));
      }
      // What the window does not take goes here, in the thread it belongs to.
    }
    work->ended = true;
  });
}

TfrmChangelog::~TfrmChangelog() {
  std::optional<TChangelogRead> read;
  {
    const std::lock_guard lock(work_->mutex);
    work_->receiver = nullptr;
    // What the reading handed over goes here, in the window's thread.
    read = std::move(work_->read);
  }
  work_->progress.cancelled = true;
  read.reset();
  LetGo(std::move(worker_), std::move(work_));
}

void TfrmChangelog::WaitUntilDone() {
  while (!done_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool TfrmChangelog::event(QEvent* e) {
  if (e->type() == kPageRead) {
    Finish();
    return true;
  }
  return QDialog::event(e);
}

void TfrmChangelog::Cancel() {
  if (done_ || cancelled_) return;
  cancelled_ = true;
  work_->progress.cancelled = true;
  reject();
}

void TfrmChangelog::ShowProgress() {
  int value = 5;
  switch (work_->progress.stage.load()) {
    case TChangelogStage::Reading: value = 5; break;
    case TChangelogStage::Pictures: {
      const int named = std::max(1, work_->progress.picturesNamed.load());
      value = 5 + 55 * std::min(named, work_->progress.picturesRead.load()) / named;
      break;
    }
    case TChangelogStage::Trial: value = 60; break;
    case TChangelogStage::Done: value = 80 + 20 * blocksLaidOut_ / std::max(1, blocks_); break;
  }
  pbReading->setValue(value);
}

void TfrmChangelog::Finish() {
  std::optional<TChangelogRead> read;
  {
    const std::lock_guard lock(work_->mutex);
    read = std::move(work_->read);
    work_->receiver = nullptr;
  }
  if (!read) return;
  counts_ = read->counts;
  trial_ = read->trial;
  timeSpent_ = read->time + read->trial.cpu;
  setting_ = read->setting;
  if (cancelled_ || read->cancelled) {
    cancelled_ = true;
    End();
    return;
  }
  if (!read->fileRead) {
    // The browser's own error page: the file named in the window's area.
    QString text = app::Txt(app::txt::kFileNotFound);
    if (text.isEmpty()) text = QStringLiteral("\"%s\"");
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(file_.u16string()));
    wbMain->setPlainText(text);
    End();
    return;
  }
  if (read->refusal != TChangelogRefusal::None) {
    Refuse(read->refusal);
    End();
    return;
  }
  const std::chrono::nanoseconds start = platform::ThreadCpuTime();
  left_ = read->left;
  wbMain->TakePictures(std::move(read->pictures));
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
  // The page's document, read beside the window, shown from its pictures
  // read there; the browser lays out what it shows at once, and the rest a
  // part at a time.
  TChangelogDocument* doc = read->document.release();
  doc->Seal();
  doc->setParent(wbMain);
  // Not laid out before the browser gives it the width of its page area: a
  // document read without a page size would be laid out whole, each
  // paragraph a line, in one step the moment the browser takes it (to place
  // its cursor), and only then a part at a time at the width it is shown at.
  doc->setPageSize(QSizeF(0, 0));
  const QPointer<QTextDocument> reading = wbMain->document();
  wbMain->viewport()->setUpdatesEnabled(false);
  wbMain->setDocument(doc);
  if (reading && reading->parent() == wbMain) delete reading;
  next_ = doc->begin();
  blocks_ = doc->blockCount();
  blocksLaidOut_ = 0;
  left_ -= platform::ThreadCpuTime() - start;
  timeSpent_ += platform::ThreadCpuTime() - start;
  QTimer::singleShot(0, this, &TfrmChangelog::LayOutPart);
}

void TfrmChangelog::LayOutPart() {
  if (cancelled_) {
    End();
    return;
  }
  const std::chrono::nanoseconds start = platform::ThreadCpuTime();
  QAbstractTextDocumentLayout* layout = wbMain->document()->documentLayout();
  std::chrono::nanoseconds spent{};
  while (next_.isValid()) {
    if (spent >= left_) {
      Refuse(TChangelogRefusal::TooSlow);
      End();
      return;
    }
    layout->blockBoundingRect(next_);
    next_ = next_.next();
    ++blocksLaidOut_;
    spent = platform::ThreadCpuTime() - start;
    if (spent >= kChangelogLayoutPart) break;
  }
  left_ -= spent;
  timeSpent_ += spent;
  if (left_ <= std::chrono::nanoseconds::zero()) {
    Refuse(TChangelogRefusal::TooSlow);
    End();
    return;
  }
  if (next_.isValid()) {
    QTimer::singleShot(0, this, &TfrmChangelog::LayOutPart);
    return;
  }
  loaded_ = true;
  End();
}

void TfrmChangelog::Refuse(TChangelogRefusal refusal) {
  refusal_ = refusal;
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
    case TChangelogRefusal::TooMuchStyle:
      text = app::OwnText(app::TOwnText::ChangelogTooMuchStyle)
                 .arg(name, app::FormatMillions(static_cast<uint64_t>(counts_.styleWork)),
                      app::FormatMillions(static_cast<uint64_t>(kMaxChangelogStyleWork), false));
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
  // The page refused goes (the browser's own first document it removes
  // itself).
  const QPointer<QTextDocument> page = wbMain->document();
  auto* message = new QTextDocument(wbMain);
  message->setPlainText(text);
  wbMain->setDocument(message);
  if (page && page->parent() == wbMain) delete page;
  lblPictures->setVisible(false);
}

void TfrmChangelog::End() {
  done_ = true;
  progress_.stop();
  // The browser takes the progress's room now, not only when shown; its
  // width stays, at which the page is laid out.
  pnlReading->setVisible(false);
  layout()->activate();
  pnlReading->parentWidget()->layout()->activate();
  wbMain->FitViewport();
  wbMain->viewport()->setUpdatesEnabled(true);
  emit pageDone();
}

}  // namespace velta::start
