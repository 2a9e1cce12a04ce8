// Per-thread module state without a thread-exit hook that would keep a
// run-time library mapped. A C++ thread_local with a destructor makes the C
// library pin the module until the thread ends, so that dlclose would not
// unload it and a replaced file would not take effect; this holder keeps each
// thread's value behind a POSIX thread key instead. A thread's value is made
// from the defaults on its first use and freed when the thread ends; whatever
// is left is freed with the holder (at unload or program end).
//
// Every module that links a library using it has its own holder, so each
// run-time library keeps its own copy of the state, as it keeps its own
// copy of every other module setting.
#pragma once

#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace velta::platform {

template <typename T>
class ThreadState {
 public:
  ThreadState() {
    if (pthread_key_create(&key_, &ThreadEnded) != 0) std::abort();
  }
  ~ThreadState() {
    pthread_key_delete(key_);
    std::lock_guard lock(mutex_);
    for (Slot* s : slots_) delete s;
    slots_.clear();
  }
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;

  // The calling thread's value.
  T& Get() {
    if (void* p = pthread_getspecific(key_)) return static_cast<Slot*>(p)->value;
    auto* s = new Slot{this, T{}};
    {
      std::lock_guard lock(mutex_);
      slots_.insert(s);
    }
    if (pthread_setspecific(key_, s) != 0) std::abort();
    return s->value;
  }

 private:
  struct Slot {
    ThreadState* owner;
    T value;
  };
  static void ThreadEnded(void* p) {
    auto* s = static_cast<Slot*>(p);
    {
      std::lock_guard lock(s->owner->mutex_);
      s->owner->slots_.erase(s);
    }
    delete s;
  }

  pthread_key_t key_{};
  std::mutex mutex_;
  std::unordered_set<Slot*> slots_;
};

}  // namespace velta::platform
