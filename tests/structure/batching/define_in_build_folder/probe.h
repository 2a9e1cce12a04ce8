#pragma once
namespace probe {
inline constexpr int kCount = 3;
double Value();
}  // namespace probe
