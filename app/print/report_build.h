// One build of the report beside the window. The report's content is filled,
// the report library lays out its pages and the pages' pictures are decoded
// on a thread of the build's own, which starts with the interface language
// and the number format of the window's thread; the window's thread handles
// its events meanwhile (it repaints, answers and takes the Cancel of the
// build's window). What only the window's thread may do, such as drawing the
// design through the views' drawing layer or naming a picture in the
// interface language, the build's thread asks it for between its events
// (OnWindowThread) and waits for.
//
// Cancel stops the build at its next step (Checkpoint): before the next
// catalogue picture or drawing, between the report library's steps. A
// picture being decoded is decoded to its end first, within its bounds.
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace velta::app {

// Thrown on the build's thread once the build is cancelled.
struct TReportCancelled : std::exception {
  const char* what() const noexcept override { return "the report was cancelled"; }
};

class TReportBuild : public QObject {
  Q_OBJECT

 public:
  explicit TReportBuild(QObject* parent = nullptr);
  ~TReportBuild() override;
  TReportBuild(const TReportBuild&) = delete;
  TReportBuild& operator=(const TReportBuild&) = delete;

  // Runs `work` on the build's thread and returns once it is over, the
  // window's events handled meanwhile (also when an event loop is told to
  // end: the build is then cancelled and waited for). What `work` throws
  // ends it: TReportCancelled as cancelled, anything else as its error.
  void Run(const std::function<void(TReportBuild&)>& work);
  bool Cancelled() const;
  // The message of what the work threw; empty when it ended or was
  // cancelled.
  const QString& Error() const { return error_; }

  // Asks the build to stop at its next step (any thread).
  void Cancel();

  // On the build's thread: throws TReportCancelled once cancelled.
  void Checkpoint() const;
  // On the build's thread: runs `f` on the window's thread between its
  // events and waits for it; what `f` throws is thrown here. Throws
  // TReportCancelled, without running `f`, once cancelled.
  void OnWindowThread(const std::function<void()>& f);
  // On the build's thread: `done` of `total` steps (0 of 0: steps not
  // counted), told to the window's thread.
  void Progress(int done, int total);

 signals:
  // On the window's thread.
  void ProgressChanged(int done, int total);

 private:
  struct Call {
    const std::function<void()>* f = nullptr;
    bool done = false;
    bool dropped = false;
    std::exception_ptr error;
  };
  // Runs (or, once cancelled, drops) the calls asked of the window's thread.
  void RunWindowCalls();
  // Cancels a build not yet over, runs its window calls until it is, and
  // joins its thread.
  void Join();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Call*> calls_;
  bool cancel_ = false;
  bool cancelled_ = false;
  bool over_ = false;
  QString error_;
  std::thread thread_;
};

}  // namespace velta::app
