// Memory for the main window's first pictures, made ready while the window
// is built.
//
// The views' first pictures and the window's first frame take some tens of
// megabytes of new memory (multisampled frame buffers, the window's image).
// Each page of it is zeroed by the system when it is first touched, and on
// a virtual machine the host has to provide it as well: a good part of the
// time the first pictures take. TStartSpeicher takes that much from the
// heap at start, has a thread of its own touch every page while the window
// is built and gives it back to the heap, where the pictures find it ready.
// It is made on the thread that draws the pictures: the C library serves
// each thread from a heap (arena) of its own.
#pragma once

#include <QSize>
#include <cstddef>
#include <thread>

namespace velta::app {

class TStartSpeicher {
 public:
  // How much new memory the first pictures and frame of a window of
  // `fenster` (device pixels) take at most.
  static std::size_t Fuer(QSize fenster);

  // Takes `bytes` (at most twice the largest block the heap serves, see
  // the source) from the heap and makes them ready on a thread.
  explicit TStartSpeicher(std::size_t bytes);
  // Returns once the memory is ready (back in the heap, every page touched).
  void WarteBisBereit();
  // Waits for the thread and gives the heap's unused memory back to the
  // system: once the window is on screen, what it did not take is not kept.
  ~TStartSpeicher();

  TStartSpeicher(const TStartSpeicher&) = delete;
  TStartSpeicher& operator=(const TStartSpeicher&) = delete;

 private:
  std::thread thread_;
};

}  // namespace velta::app
