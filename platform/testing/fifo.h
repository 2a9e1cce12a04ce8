// A named pipe in place of a file, for tests that show a reader does not
// block on one: ExpectReturnsOnFifo runs the reader on the calling thread
// while a watchdog waits; when the reader has not returned in time, the
// watchdog opens the pipe for writing (which releases a reader blocked in
// open()) and the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace velta::testing {

inline void MakeFifo(const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file; }

inline void ExpectReturnsOnFifo(const std::filesystem::path& fifo, const std::function<void()>& reader) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool blocked = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    blocked = true;
    // Keep releasing until the reader is through (it may open more than once).
    while (!done) {
      lock.unlock();
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      lock.lock();
      cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
    }
  });
  reader();
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  EXPECT_FALSE(blocked) << "the reader blocked on the FIFO " << fifo;
}

}  // namespace velta::testing
