/*
 * Packing and unpacking both feed zlib in pieces, because its counters are uInt while a span may
 * be longer. Packing is a single function with a local stream. Unpacking keeps its z_stream in
 * ZlibInflater, where Read refills the input, runs inflate and checks the output limit.
 * ZlibInflate is a loop over Read, so both ways of unpacking share the same checks.
 */
#include "design/services/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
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
    // Z_FINISH goes with the last chunk alone and makes deflate write what it still holds and the
    // checksum. Empty input is its own last chunk, so it too becomes a complete stream.
    const int flush = left == chunk ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled buffer may mean that more output is waiting, so deflate runs again until
    // it leaves room.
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

struct ZlibInflater::Stream {
  z_stream zs{};
  ~Stream() { inflateEnd(&zs); }
};

ZlibInflater::ZlibInflater(std::span<const uint8_t> data, size_t max_output) : FLeft(data), FMax(max_output) {
  auto s = std::make_unique<Stream>();
  if (inflateInit(&s->zs) != Z_OK) {
    // inflateEnd of a stream that did not start is harmless.
    throw ZlibError("cannot start unpacking");
  }
  FStream = std::move(s);
}

ZlibInflater::~ZlibInflater() = default;

size_t ZlibInflater::Read(std::span<uint8_t> out) {
  z_stream& zs = FStream->zs;
  while (!FEnded) {
    if (zs.avail_in == 0 && !FLeft.empty()) {
      const uInt chunk = static_cast<uInt>(std::min<size_t>(FLeft.size(), UINT_MAX));
      zs.next_in = const_cast<Bytef*>(FLeft.data());
      zs.avail_in = chunk;
      FLeft = FLeft.subspan(chunk);
    }
    const uInt room = static_cast<uInt>(std::min<size_t>(out.size(), UINT_MAX));
    zs.next_out = out.data();
    zs.avail_out = room;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = room - zs.avail_out;
    // FProduced never passes FMax, so the difference cannot wrap. With FMax 100 and 60 bytes
    // handed out, 40 more pass and 41 throw.
    if (produced > FMax - FProduced) {
      throw ZlibError("the data unpack to more than " + std::to_string(FMax) + " bytes");
    }
    FProduced += produced;
    if (rc == Z_STREAM_END) {
      FEnded = true;
      if (zs.avail_in != 0 || !FLeft.empty()) throw ZlibError("bytes follow the end of the zlib stream");
    } else if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR) {
      throw ZlibError(std::string("the data are not a valid zlib stream") +
                      (zs.msg ? std::string(" (") + zs.msg + ")" : std::string()));
    } else if (rc == Z_MEM_ERROR) {
      throw ZlibError("out of memory while unpacking");
    } else if (rc == Z_BUF_ERROR) {
      // No progress was possible: with room for output that means the input
      // ran out before the stream's end.
      throw ZlibError("the zlib stream ends early");
    }
    // inflate can take input, such as the header, without giving output. Returning 0 then would
    // look like the end of the stream, so the loop goes on.
    if (produced > 0) return produced;
  }
  return 0;
}

std::vector<uint8_t> ZlibInflate(std::span<const uint8_t> data, size_t max_output) {
  ZlibInflater inflater(data, max_output);
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  while (const size_t n = inflater.Read(buf)) out.insert(out.end(), buf, buf + n);
  return out;
}

}  // namespace velta::design
