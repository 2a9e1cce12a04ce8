#include "platform/memory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace velta::platform {

bool ReturnFreeMemory() { return malloc_trim(0) != 0; }

std::size_t ResidentBytes() {
  std::size_t pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  if (!(statm >> pages >> resident)) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? resident * static_cast<std::size_t>(page) : 0;
}

}  // namespace velta::platform
