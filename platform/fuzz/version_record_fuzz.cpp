// Version records are read from files the user may have replaced: any bytes
// must give an answer without reading outside the input.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/testing/fuzz_target.h"
#include "platform/version_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto v = velta::platform::ParseFileVersion(std::span<const uint8_t>(data, size));
  if (v && size < velta::platform::kVersionRecordSize) std::abort();
  return 0;
}
