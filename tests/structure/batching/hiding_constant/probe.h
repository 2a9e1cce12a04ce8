#pragma once
namespace probe {
inline constexpr double kTol = 1e-9;
double Value();
}  // namespace probe
