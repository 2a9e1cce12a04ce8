// The frame of the Bemessen export of a calculation library: no exception
// leaves it, a failure comes back as a non-zero result with a UTF-8 message
// (cut to the buffer, never inside a UTF-8 sequence), and the sink is called
// exactly once, only after the whole run succeeded. Header-only so that every
// calculation library can use it in its own entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/velta_abi.h"

namespace velta::calc {

inline void WriteBemessenError(char* err, size_t err_cap, const std::string& message) {
  if (err == nullptr || err_cap == 0) return;
  size_t n = std::min(message.size(), err_cap - 1);
  while (n > 0 && n < message.size() && (static_cast<unsigned char>(message[n]) & 0xC0) == 0x80) --n;
  std::memcpy(err, message.data(), n);
  err[n] = '\0';
}

// compute(in, in_size) returns the output image or throws.
template <typename Compute>
int32_t RunBemessen(Compute&& compute, const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx, char* err,
                    size_t err_cap) {
  std::vector<uint8_t> out;
  try {
    if (sink == nullptr) throw std::invalid_argument("no output sink");
    if (in == nullptr && in_size != 0) throw std::invalid_argument("no input image");
    out = compute(in, in_size);
  } catch (const std::exception& e) {
    WriteBemessenError(err, err_cap, e.what());
    return 1;
  } catch (...) {
    WriteBemessenError(err, err_cap, "unknown error");
    return 1;
  }
  sink(sink_ctx, out.data(), out.size());
  return 0;
}

}  // namespace velta::calc
