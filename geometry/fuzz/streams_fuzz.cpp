// The stored geometry records read from memory streams: the first byte picks
// the reader, the rest is the record. A damaged record must fail with the
// stream's read error or the matrix format error and leave the target as it
// was; a matrix that loads must save back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/dense_matrix.h"
#include "geometry/lists.h"
#include "platform/testing/fuzz_target.h"

using namespace velta::geo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t which = data[0] % 3;
  std::vector<uint8_t> bytes(data + 1, data + size);
  MemoryStream s(bytes);
  switch (which) {
    case 0: {
      TPoint3DList l;
      l.Add({1, 2, 3});
      try {
        l.LoadFromSream(s);
      } catch (const velta::platform::ByteReadError&) {
        if (l.Count() != 1) std::abort();
        return 0;
      }
      int32_t n = 0;
      std::memcpy(&n, bytes.data(), 4);
      if (l.Count() != n) std::abort();
      break;
    }
    case 1: {
      TVertexList l;
      l.AddPoint({1, 2, 3}, 0);
      try {
        l.LoadFrom_MemoryStream(s);
      } catch (const velta::platform::ByteReadError&) {
        if (l.Count() != 1 || s.Position() != 0) std::abort();
        return 0;
      }
      if (l.Count() < 1) std::abort();
      break;
    }
    default: {
      TMatrix m(1, 1);
      try {
        m.LoadFromStream(s);
      } catch (const velta::platform::ByteReadError&) {
        if (m.ColCount() != 1 || m.RowCount() != 1) std::abort();
        return 0;
      } catch (const EMatrixFormatError&) {
        if (m.ColCount() != 1 || m.RowCount() != 1) std::abort();
        return 0;
      }
      MemoryStream out;
      m.SaveToStream(out);
      if (std::vector<uint8_t>(bytes.begin(), bytes.begin() + out.Size()) != out.Bytes()) std::abort();
      break;
    }
  }
  return 0;
}
