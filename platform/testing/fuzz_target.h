// The entry of a fuzz target: libFuzzer calls it with each input, and in a
// build without libFuzzer the driver (fuzz_driver.cpp) calls it once with
// every file of the target's corpus. Returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
