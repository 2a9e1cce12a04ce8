#include "app/print/report_build.h"

#include <QEventLoop>
#include <QMetaObject>

#include <chrono>

#include "design/services/language_binding.h"
#include "platform/number_format.h"

namespace velta::app {

TReportBuild::TReportBuild(QObject* parent) : QObject(parent) {}

TReportBuild::~TReportBuild() {
  // Run waits for its thread; one left running would ask a window call of
  // a build that is gone.
  if (thread_.joinable()) Join();
}

void TReportBuild::Run(const std::function<void(TReportBuild&)>& work) {
  design::TSprachBibliothek* const binding = design::GetSprachBibliothek();
  const platform::UniFormatSettings format = platform::UniFormat();
  QEventLoop loop;
  thread_ = std::thread([this, &work, &loop, binding, format] {
    // The texts and numbers of the window's thread.
    design::SetSprachBibliothek(binding);
    platform::UniFormat() = format;
    QString error;
    bool cancelled = false;
    try {
      work(*this);
    } catch (const TReportCancelled&) {
      cancelled = true;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("the report could not be built");
    }
    design::SetSprachBibliothek(nullptr);
    {
      const std::lock_guard lock(mutex_);
      // Cancelled is cancelled, also when the work got to its end (or to an
      // error) before it looked.
      cancelled_ = cancelled || cancel_;
      if (!cancelled_) error_ = error;
      over_ = true;
    }
    changed_.notify_all();
    // Ends the wait on the window's thread.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  // An event loop told to end (the program quits) ends this one too: the
  // build stops at its next step, its calls refused meanwhile.
  Join();
}

void TReportBuild::Join() {
  std::unique_lock lock(mutex_);
  if (!over_) {
    lock.unlock();
    Cancel();
    lock.lock();
    while (!over_) {
      lock.unlock();
      RunWindowCalls();
      lock.lock();
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  lock.unlock();
  thread_.join();
}

bool TReportBuild::Cancelled() const {
  const std::lock_guard lock(mutex_);
  return cancelled_;
}

void TReportBuild::Cancel() {
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  changed_.notify_all();
}

void TReportBuild::Checkpoint() const {
  const std::lock_guard lock(mutex_);
  if (cancel_) throw TReportCancelled();
}

void TReportBuild::OnWindowThread(const std::function<void()>& f) {
  Call call;
  call.f = &f;
  {
    const std::lock_guard lock(mutex_);
    if (cancel_) throw TReportCancelled();
    calls_.push_back(&call);
  }
  QMetaObject::invokeMethod(
      this, [this] { RunWindowCalls(); }, Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return call.done; });
  if (call.dropped) throw TReportCancelled();
  if (call.error) std::rethrow_exception(call.error);
}

void TReportBuild::Progress(int done, int total) {
  QMetaObject::invokeMethod(
      this, [this, done, total] { emit ProgressChanged(done, total); }, Qt::QueuedConnection);
}

void TReportBuild::RunWindowCalls() {
  for (;;) {
    Call* call = nullptr;
    bool drop = false;
    {
      const std::lock_guard lock(mutex_);
      if (calls_.empty()) return;
      call = calls_.front();
      calls_.pop_front();
      drop = cancel_;
    }
    if (drop) {
      call->dropped = true;
    } else {
      try {
        (*call->f)();
      } catch (...) {
        call->error = std::current_exception();
      }
    }
    {
      const std::lock_guard lock(mutex_);
      call->done = true;
    }
    changed_.notify_all();
  }
}

}  // namespace velta::app
