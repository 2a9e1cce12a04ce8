// How long the window's thread goes without handling its events while the
// program works: a thread beside it posts an event to an object of the
// window's thread whenever the one posted before has been handled (every
// 2 ms at most), and each handled event reads the processor time of the
// window's thread. The longest stretch is the most processor time that
// thread spent between two handled events: what the thread itself worked
// without answering, whatever the load of the machine (the wall time of the
// same stretch is kept beside it, to read, never to judge).
//
// Made, stopped and read on the window's thread, whose stretches count from
// the moment it is made to the moment it is stopped; the events are handled
// wherever that thread handles events (the program's own event loops
// included).
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/process.h"

namespace velta::app::testing {

class EventGaps {
 public:
  EventGaps() : receiver_(*this) {
    Mark();
    poster_ = std::thread([this] {
      while (!stop_.load()) {
        if (!posted_.exchange(true)) QCoreApplication::postEvent(&receiver_, new QEvent(Type()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~EventGaps() { Stop(); }
  EventGaps(const EventGaps&) = delete;
  EventGaps& operator=(const EventGaps&) = delete;

  // Stops posting; the stretch since the last handled event counts too.
  void Stop() {
    if (stop_.exchange(true)) return;
    if (poster_.joinable()) poster_.join();
    QCoreApplication::removePostedEvents(&receiver_, Type());
    Mark();
  }

  // The most processor time of the window's thread between two handled
  // events, and the wall time of the longest wall stretch.
  std::chrono::nanoseconds LongestCpu() const { return longest_cpu_; }
  std::chrono::nanoseconds LongestWall() const { return longest_wall_; }
  // Events handled so far.
  int Handled() const { return handled_; }

 private:
  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  class Receiver : public QObject {
   public:
    explicit Receiver(EventGaps& gaps) : gaps_(gaps) {}
    bool event(QEvent* e) override {
      if (e->type() != Type()) return QObject::event(e);
      gaps_.Handle();
      return true;
    }

   private:
    EventGaps& gaps_;
  };

  void Handle() {
    Mark();
    ++handled_;
    posted_ = false;
  }
  // Ends a stretch and starts the next.
  void Mark() {
    const std::chrono::nanoseconds cpu = platform::ThreadCpuTime();
    const auto wall = std::chrono::steady_clock::now();
    if (marked_) {
      longest_cpu_ = std::max(longest_cpu_, cpu - last_cpu_);
      longest_wall_ = std::max<std::chrono::nanoseconds>(longest_wall_, wall - last_wall_);
    }
    marked_ = true;
    last_cpu_ = cpu;
    last_wall_ = wall;
  }

  Receiver receiver_;
  std::thread poster_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> posted_{false};
  int handled_ = 0;
  bool marked_ = false;
  std::chrono::nanoseconds last_cpu_{}, longest_cpu_{}, longest_wall_{};
  std::chrono::steady_clock::time_point last_wall_{};
};

}  // namespace velta::app::testing
