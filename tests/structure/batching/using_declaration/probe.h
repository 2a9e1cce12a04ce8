#pragma once
namespace probe {
namespace alt {
inline int Pick(int) { return 1; }
}  // namespace alt
inline int Pick(double) { return 2; }
double Value();
}  // namespace probe
