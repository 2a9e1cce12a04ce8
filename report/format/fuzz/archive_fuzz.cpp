// Report archives may come back from a file: any bytes are either refused
// with ArchiveError or read into an archive that writes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/testing/fuzz_target.h"
#include "report/format/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::report;
  Archive a;
  try {
    a = ReadArchive(std::span<const uint8_t>(data, size));
  } catch (const ArchiveError&) {
    return 0;
  }
  const std::vector<uint8_t> again = WriteArchive(a);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
