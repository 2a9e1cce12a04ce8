// zlib streams (RFC 1950: header, deflate data, Adler-32 check) in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace velta::design {

class ZlibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Packs the bytes at the default compression level.
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data);

// Unpacks one complete zlib stream. Throws ZlibError when the bytes are not a
// zlib stream, are damaged, end early, carry bytes after the stream's end, or
// unpack to more than max_output bytes (checked while unpacking, so a small
// input cannot make it allocate more).
std::vector<uint8_t> ZlibInflate(std::span<const uint8_t> data, size_t max_output);

// Unpacks one zlib stream piece by piece, so that a reader of its content
// holds one piece at a time instead of the whole output. The checks and
// errors are those of ZlibInflate; each is raised by the Read that meets it
// (bytes after the stream's end by the Read that reaches the end).
class ZlibInflater {
 public:
  // `data` must outlive the inflater.
  ZlibInflater(std::span<const uint8_t> data, size_t max_output);
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // Up to out.size() bytes of output (out must not be empty); 0 once the
  // stream has ended. Throws ZlibError.
  size_t Read(std::span<uint8_t> out);
  // Bytes handed out so far.
  size_t Produced() const { return FProduced; }

 private:
  struct Stream;
  std::unique_ptr<Stream> FStream;
  std::span<const uint8_t> FLeft;
  size_t FMax;
  size_t FProduced = 0;
  bool FEnded = false;
};

}  // namespace velta::design
