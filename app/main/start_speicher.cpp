#include "app/main/start_speicher.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

namespace velta::app {

namespace {

// The C library serves a block from its heap while it is smaller than its
// mmap threshold and maps larger ones on their own, which come back as new
// memory every time. When a mapped block is freed, it raises the threshold
// to that block's size, and the threshold for giving the heap's top back to
// the system to twice that; it raises it no further than 32 MiB on a 64-bit
// system (mallopt(3)).
constexpr std::size_t kHoechsteSchwelle = std::size_t{32} << 20;
constexpr std::size_t kUeber = std::size_t{1} << 20;
// Pages are at least this large: touching every 4 KiB touches every page.
constexpr std::size_t kSeite = 4096;

// Keeps the compiler from leaving out a block that is freed unused.
void* Behalten(void* p) {
  asm volatile("" : : "g"(p) : "memory");
  return p;
}

}  // namespace

std::size_t TStartSpeicher::Fuer(QSize fenster) {
  // The views' four samples of colour and depth (32 bytes), their resolved
  // picture and its copy read back (8 bytes), the window's image and its
  // copy for compositing (8 bytes). The views' share of the window is known
  // only once it is laid out: they are counted over all of it.
  constexpr std::size_t kJePixel = 48;
  return static_cast<std::size_t>(std::max(0, fenster.width())) *
         static_cast<std::size_t>(std::max(0, fenster.height())) * kJePixel;
}

TStartSpeicher::TStartSpeicher(std::size_t bytes) {
  // Two halves, so that up to twice the largest threshold can be served
  // from the heap. A mapped block a little larger than a half, freed,
  // raises the threshold above the halves and the trim threshold above
  // both: the halves come from the heap and stay there once freed. Glibc
  // would do the same after the program's first such block.
  const std::size_t haelfte = std::min(bytes / 2, kHoechsteSchwelle - kUeber) / kSeite * kSeite;
  if (haelfte == 0) return;
  std::free(Behalten(std::malloc(haelfte + kUeber)));
  char* a = static_cast<char*>(std::malloc(haelfte));
  char* b = static_cast<char*>(std::malloc(haelfte));
  if (a == nullptr || b == nullptr) {
    std::free(a);
    std::free(b);
    return;
  }
  thread_ = std::thread([a, b, haelfte] {
    for (char* p : {a, b})
      for (std::size_t i = 0; i < haelfte; i += kSeite) static_cast<volatile char*>(p)[i] = 0;
    // The upper half first: it joins the heap's free top, and the lower
    // one joins both.
    std::free(b);
    std::free(a);
  });
}

void TStartSpeicher::WarteBisBereit() {
  if (thread_.joinable()) thread_.join();
}

TStartSpeicher::~TStartSpeicher() {
  WarteBisBereit();
  malloc_trim(0);
}

}  // namespace velta::app
