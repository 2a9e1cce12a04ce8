// The process's own memory figures for tests, benchmarks and fuzz targets:
// fields of /proc/self/status.
#pragma once

#include <fstream>
#include <string>

namespace velta::testing {

// A field of /proc/self/status in MB ("VmRSS", "VmHWM"); 0 when unknown.
inline double StatusMegabytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

}  // namespace velta::testing
