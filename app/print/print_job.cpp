#include "app/print/print_job.h"

#include <QMetaObject>
#include <QPainter>
#include <QPrinter>
#include <QThread>

#include <algorithm>

#include "report/page_painter.h"

namespace velta::app {

TPrintJob::TPrintJob(std::shared_ptr<const report::Archive> archive, std::vector<int> pages,
                     std::shared_ptr<QPrinter> printer, QObject* parent,
                     std::shared_ptr<const report::PagePictures> pictures)
    : QObject(parent),
      archive_(std::move(archive)),
      pictures_(std::move(pictures)),
      pages_(std::move(pages)),
      printer_(std::move(printer)) {}

TPrintJob::~TPrintJob() {
  cancel_ = true;
  if (thread_) thread_->wait();
}

QString TPrintJob::PrinterName() const { return printer_ ? printer_->printerName() : QString(); }

void TPrintJob::Start() {
  if (running_ || thread_) return;
  running_ = true;
  thread_.reset(QThread::create([this] {
    const Outcome outcome = Run();
    // Back on the thread of the job: the run is over there.
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
          running_ = false;
          if (thread_) thread_->wait();
          emit Finished(outcome);
        },
        Qt::QueuedConnection);
  }));
  thread_->start();
}

void TPrintJob::Cancel() { cancel_ = true; }

std::vector<int> TPrintJob::PagesHandedOver() const {
  const auto n = static_cast<size_t>(std::clamp(handed_over_.load(), 0, PageCount()));
  return {pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(n)};
}

TPrintJob::Outcome TPrintJob::Run() {
  if (!archive_ || !printer_ || pages_.empty()) return Outcome::Failed;
  // The report keeps its own orientation: an orientation chosen in the
  // printer's properties would turn each page and shrink it into half the
  // sheet.
  const int first = pages_.front() - 1;
  if (first >= 0 && static_cast<size_t>(first) < archive_->pages.size()) {
    const report::ArchivePage& page = archive_->pages[static_cast<size_t>(first)];
    printer_->setPageOrientation(page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait);
  }
  QPainter painter;
  if (!painter.begin(printer_.get())) return Outcome::Failed;
  report::PagePainter pages(*archive_, pictures_);
  const double natural = report::PagePainter::DeviceScale(*printer_);
  const QRectF paper = printer_->paperRect(QPrinter::DevicePixel);
  const int total = PageCount();
  for (int i = 0; i < total; ++i) {
    if (beforePage) beforePage(i);
    if (cancel_) {
      // Engines that can abort drop the run; Qt's CUPS and PDF engines
      // cannot, and hand over the pages drawn so far when the painter ends.
      const bool dropped = printer_->abort();
      painter.end();
      handed_over_ = dropped ? 0 : i;
      return Outcome::Cancelled;
    }
    if (i > 0 && !printer_->newPage()) {
      painter.end();
      return Outcome::Failed;
    }
    const int index = pages_[static_cast<size_t>(i)] - 1;
    double scale = natural;
    if (index >= 0 && static_cast<size_t>(index) < archive_->pages.size()) {
      const report::ArchivePage& page = archive_->pages[static_cast<size_t>(index)];
      if (page.width > 0 && page.height > 0 && !paper.isEmpty())
        scale = std::min({natural, paper.width() / page.width, paper.height() / page.height});
    }
    pages.paint(painter, index, scale);
    emit Progress(i + 1, total);
  }
  if (!painter.end() || printer_->printerState() == QPrinter::Error) return Outcome::Failed;
  handed_over_ = total;
  return Outcome::Printed;
}

}  // namespace velta::app
