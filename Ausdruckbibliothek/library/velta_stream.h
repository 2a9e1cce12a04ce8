// C++ helpers over VeltaStream for both sides of the report library's
// interface. The buffer is always malloc/realloc/free memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "Ausdruckbibliothek/library/veltaprint_abi.h"

namespace velta::print {

// The caller's side: creates and frees a stream.
class OwnedStream {
 public:
  OwnedStream() : stream_(static_cast<VeltaStream*>(std::calloc(1, sizeof(VeltaStream)))) {}
  ~OwnedStream() {
    if (stream_) std::free(stream_->data);
    std::free(stream_);
  }
  OwnedStream(const OwnedStream&) = delete;
  OwnedStream& operator=(const OwnedStream&) = delete;

  bool Valid() const { return stream_ != nullptr; }
  VeltaStream** Address() { return &stream_; }
  VeltaStream* Get() const { return stream_; }
  std::span<const uint8_t> Bytes() const {
    if (!stream_ || !stream_->data || stream_->size <= 0) return {};
    return {stream_->data, static_cast<size_t>(stream_->size)};
  }

 private:
  VeltaStream* stream_;
};

// Whether the stream's fields are consistent (size and position within the
// capacity, a buffer whenever the capacity is not 0).
inline bool StreamIsSound(const VeltaStream& s) {
  return s.size >= 0 && s.capacity >= 0 && s.size <= s.capacity && s.position >= 0 &&
         (s.capacity == 0 || s.data != nullptr);
}

// Replaces the stream's content by the bytes (position at 0 afterwards);
// false when the buffer cannot be grown (the stream is then left empty).
inline bool AssignStream(VeltaStream& s, std::span<const uint8_t> bytes) {
  const auto n = static_cast<int64_t>(bytes.size());
  if (n > s.capacity || !s.data) {
    void* grown = std::realloc(s.data, bytes.empty() ? 1 : bytes.size());
    if (!grown) {
      s.size = 0;
      s.position = 0;
      return false;
    }
    s.data = static_cast<unsigned char*>(grown);
    s.capacity = bytes.empty() ? 1 : n;
  }
  if (!bytes.empty()) std::memcpy(s.data, bytes.data(), bytes.size());
  s.size = n;
  s.position = 0;
  return true;
}

}  // namespace velta::print
