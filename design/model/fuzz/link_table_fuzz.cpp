// Link-table files are outside input: any bytes either load or fail with
// LinkTableError, a failed load leaves the table as it was, and a table that
// loaded writes a file that loads back to the same table.
#include <cstdint>
#include <cstdlib>
#include <span>

#include <vector>

#include "design/model/link_tables.h"
#include "design/services/zlib_stream.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::design;
  // A small cap keeps the fuzzer fast; the loader's own cap works the same way.
  constexpr size_t kCap = 1u << 20;
  LinkTable table;
  Guid marker;
  marker.bytes[15] = 1;
  table.Connect(marker, marker);
  const LinkTable before = table;
  // Inputs starting with 'J' are the unpacked text (UTF-16 LE) and are packed
  // here, so that the fuzzer reaches the JSON and GUID checks past zlib's
  // checksum.
  std::vector<uint8_t> packed;
  std::span<const uint8_t> input(data, size);
  if (size > 0 && data[0] == 'J') {
    packed = ZlibCompress(input.subspan(1));
    input = packed;
  }
  try {
    table.LoadFromBytes(input, "fuzz", kCap);
  } catch (const LinkTableError&) {
    if (!(table == before)) std::abort();
    return 0;
  }
  LinkTable again;
  again.LoadFromBytes(table.SaveToBytes(), "again", 64u << 20);
  if (!(again == table)) std::abort();
  return 0;
}
