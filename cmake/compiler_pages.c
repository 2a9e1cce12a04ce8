/* Preloaded into the compiler and the linker while the project builds (see
 * the top CMakeLists.txt): asks the kernel to back every large anonymous
 * mapping they make with huge pages. The compiler's garbage-collected heap is
 * such mappings; with 4 KiB pages a heavy file takes some 200,000 page
 * faults, and on a virtual machine each is a trip to the hypervisor. Nothing
 * else changes: the mapping, its result and errno are the caller's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

enum { kHugePage = 2u << 20 };

typedef void* (*MapFunction)(void*, size_t, int, int, int, off_t);

static MapFunction NextMap(void) {
  static MapFunction next;
  if (!next) next = (MapFunction)dlsym(RTLD_NEXT, "mmap");
  return next;
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  MapFunction next = NextMap();
  if (!next) {
    errno = ENOSYS;
    return MAP_FAILED;
  }
  void* p = next(addr, length, prot, flags, fd, offset);
  if (p != MAP_FAILED && (flags & MAP_ANONYMOUS) && length >= kHugePage) {
    int saved = errno;
    madvise(p, length, MADV_HUGEPAGE);
    errno = saved;
  }
  return p;
}
