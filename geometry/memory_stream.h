// A growable in-memory byte stream with a position, the carrier of the list
// and matrix records. Numbers are little-endian. Reads go through the
// platform's byte reader: a read past the end raises platform::ByteReadError
// and leaves the position where it was.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/byte_io.h"

namespace velta::geo {

class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : buf_(std::move(bytes)) {}

  const std::vector<uint8_t>& Bytes() const { return buf_; }
  size_t Size() const { return buf_.size(); }
  // Truncates or zero-extends; the position is kept within the new size.
  void SetSize(size_t n) {
    buf_.resize(n);
    if (pos_ > n) pos_ = n;
  }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) {
    Reader().Seek(pos);  // raises past the end
    pos_ = pos;
  }
  size_t Remaining() const { return buf_.size() - pos_; }

  // Throws unless `count` items of `item_size` bytes can still be read.
  void NeedItems(int64_t count, size_t item_size) const { Reader().NeedItems(count, item_size); }

  void Write(const void* data, size_t n) {
    if (pos_ + n > buf_.size()) buf_.resize(pos_ + n);
    if (n) std::memcpy(buf_.data() + pos_, data, n);
    pos_ += n;
  }
  void Read(void* data, size_t n) {
    platform::ByteReader r = Reader();
    r.Read(data, n);
    pos_ = r.Position();
  }

  void WriteU8(uint8_t v) { Write(&v, 1); }
  void WriteU16(uint16_t v) { Write(&v, 2); }
  void WriteI32(int32_t v) { Write(&v, 4); }
  void WriteF64(double v) { Write(&v, 8); }
  uint8_t ReadU8() { return Get<uint8_t>(); }
  uint16_t ReadU16() { return Get<uint16_t>(); }
  int32_t ReadI32() { return Get<int32_t>(); }
  double ReadF64() { return Get<double>(); }

 private:
  // A reader over the bytes, standing at the stream's position.
  platform::ByteReader Reader() const {
    platform::ByteReader r(buf_);
    r.Seek(pos_);
    return r;
  }
  template <typename T>
  T Get() {
    T v;
    Read(&v, sizeof v);
    return v;
  }
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
};

static_assert(std::endian::native == std::endian::little, "the stream records assume a little-endian host");

}  // namespace velta::geo
