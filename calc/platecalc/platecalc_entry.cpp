// The export of Platecalc.so.
#include "calc/common/bemessen_export.h"
#include "calc/platecalc/ankerplatte.h"

// Runs the plate design, returning 0 with the result passed to sink, or non-zero with error text
// cut to err_cap.
VELTA_EXPORT int32_t Bemessen(const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx, char* err,
                              size_t err_cap) {
  return velta::calc::RunBemessen(velta::calc::PlatecalcBemessen, in, in_size, sink, sink_ctx, err, err_cap);
}
