/*
 * Prints the double from probe::Value() with %g, so 1e-9 shows as 1e-09.
 */
#include <cstdio>

#include "probe.h"

int main() { std::printf("%g\n", probe::Value()); }
