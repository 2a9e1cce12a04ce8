// A tiny run-time module for the loader tests, built twice with different
// values.
#include "platform/velta_abi.h"

namespace {
// A function-local static in an inline function: without -fno-gnu-unique
// such objects can pin a module in memory after dlclose.
inline int& Counter() {
  static int count = 0;
  return count;
}
}  // namespace

// The exports, which the loader tests find by name.
VELTA_EXPORT int32_t velta_test_value();
VELTA_EXPORT int32_t velta_test_bump();

VELTA_EXPORT int32_t velta_test_value() { return VELTA_TEST_MODULE_VALUE; }
VELTA_EXPORT int32_t velta_test_bump() { return ++Counter(); }
