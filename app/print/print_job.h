// One print run of the report: chosen pages of a finished report archive
// drawn onto a printer by a worker thread, so that the user interface keeps
// drawing itself (and, when printing in the background, stays usable) while
// the printer driver works. The job reports each page it has drawn and its
// end through queued signals on the thread that made it; Cancel stops it
// before the next page is drawn and aborts the print run; where the print
// engine cannot abort a run (Qt's CUPS and PDF engines), the pages drawn so
// far are all that is handed over.
//
// A page is drawn at its own size from the paper's corner; on a smaller paper
// it is reduced to fit, never enlarged. The sheet takes the orientation of
// the report's pages (portrait) whatever orientation the printer's properties
// chose, so a page is never turned and shrunk into half the sheet.
//
// The job uses the printer it is given (set up by the print dialog, its page
// set-up and driver options included) only on its worker thread while it
// runs, and shares the archive, which stays valid however the print page
// rebuilds its report meanwhile.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "report/format/archive.h"
#include "report/page_pictures.h"

class QPrinter;
class QThread;

namespace velta::app {

class TPrintJob : public QObject {
  Q_OBJECT

 public:
  enum class Outcome { Printed, Cancelled, Failed };

  // pages: numbers from 1 in print order (each must exist in the archive);
  // pictures: the archive's pictures decoded (those the preview draws), or
  // null to decode them for the run.
  TPrintJob(std::shared_ptr<const report::Archive> archive, std::vector<int> pages, std::shared_ptr<QPrinter> printer,
            QObject* parent = nullptr, std::shared_ptr<const report::PagePictures> pictures = nullptr);
  // Cancels a running job and waits for its thread.
  ~TPrintJob() override;

  void Start();
  void Cancel();
  bool Running() const { return running_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The pages of the run that reached the printer: all when printed; when
  // cancelled, those drawn before unless the engine dropped the run; none
  // when it failed. Valid once Finished has been emitted.
  std::vector<int> PagesHandedOver() const;
  QString PrinterName() const;

  // Tests hold the worker before a page to see the job in flight (called on
  // the worker with the number of pages drawn so far).
  std::function<void(int done)> beforePage;

 signals:
  // Pages drawn so far, of PageCount().
  void Progress(int done, int total);
  // The run is over; the job may be deleted from here.
  void Finished(velta::app::TPrintJob::Outcome outcome);

 private:
  Outcome Run();

  std::shared_ptr<const report::Archive> archive_;
  std::shared_ptr<const report::PagePictures> pictures_;
  std::vector<int> pages_;
  std::shared_ptr<QPrinter> printer_;
  std::unique_ptr<QThread> thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<int> handed_over_{0};
  bool running_ = false;
};

}  // namespace velta::app
