#include "design/services/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace velta::design {

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data) {
  z_stream zs{};
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw ZlibError("cannot start packing");
  std::vector<uint8_t> out;
  const uint8_t* in = data.data();
  size_t left = data.size();
  uint8_t buf[65536];
  int rc = Z_OK;
  do {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = chunk;
    const int flush = left == chunk ? Z_FINISH : Z_NO_FLUSH;
    do {
      zs.next_out = buf;
      zs.avail_out = sizeof buf;
      rc = deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR) {
        deflateEnd(&zs);
        throw ZlibError("packing failed");
      }
      out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
    } while (zs.avail_out == 0);
    in += chunk;
    left -= chunk;
  } while (rc != Z_STREAM_END);
  deflateEnd(&zs);
  return out;
}

std::vector<uint8_t> ZlibInflate(std::span<const uint8_t> data, size_t max_output) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw ZlibError("cannot start unpacking");
  struct End {
    z_stream* zs;
    ~End() { inflateEnd(zs); }
  } end{&zs};

  std::vector<uint8_t> out;
  const uint8_t* in = data.data();
  size_t left = data.size();
  uint8_t buf[65536];
  for (;;) {
    if (zs.avail_in == 0 && left > 0) {
      const uInt chunk = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = chunk;
      in += chunk;
      left -= chunk;
    }
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = sizeof buf - zs.avail_out;
    if (produced > max_output - out.size()) {
      throw ZlibError("the data unpack to more than " + std::to_string(max_output) + " bytes");
    }
    out.insert(out.end(), buf, buf + produced);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR) {
      throw ZlibError(std::string("the data are not a valid zlib stream") +
                      (zs.msg ? std::string(" (") + zs.msg + ")" : std::string()));
    }
    if (rc == Z_MEM_ERROR) throw ZlibError("out of memory while unpacking");
    // No progress was possible: with a fresh output buffer that means the
    // input ran out before the stream's end.
    if (rc == Z_BUF_ERROR) throw ZlibError("the zlib stream ends early");
  }
  if (zs.avail_in != 0 || left != 0) throw ZlibError("bytes follow the end of the zlib stream");
  return out;
}

}  // namespace velta::design
