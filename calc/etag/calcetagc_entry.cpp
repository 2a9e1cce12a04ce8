// The export of Calcetagc.so. No exception leaves it: a failure comes back as
// a non-zero result with a UTF-8 message, and the sink is called once, only
// after the whole run succeeded.
#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/etag/etag_calc.h"
#include "platform/velta_abi.h"

namespace {

void WriteError(char* err, size_t err_cap, const std::string& message) {
  if (err == nullptr || err_cap == 0) return;
  size_t n = std::min(message.size(), err_cap - 1);
  // Do not cut a UTF-8 sequence in half.
  while (n > 0 && n < message.size() && (static_cast<unsigned char>(message[n]) & 0xC0) == 0x80) --n;
  std::memcpy(err, message.data(), n);
  err[n] = '\0';
}

}  // namespace

VELTA_EXPORT int32_t Bemessen(const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx,
                              char* err, size_t err_cap) {
  std::vector<uint8_t> out;
  try {
    if (sink == nullptr) throw std::invalid_argument("no output sink");
    if (in == nullptr && in_size != 0) throw std::invalid_argument("no input image");
    out = velta::calc::CalcetagcBemessen(in, in_size);
  } catch (const std::exception& e) {
    WriteError(err, err_cap, e.what());
    return 1;
  } catch (...) {
    WriteError(err, err_cap, "unknown error");
    return 1;
  }
  sink(sink_ctx, out.data(), out.size());
  return 0;
}
