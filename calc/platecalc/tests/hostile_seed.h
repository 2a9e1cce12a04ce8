// The hostile parameter lists of the tests are also seeds of the calculation
// libraries' fuzz targets. With VELTA_WRITE_SEEDS set to a folder, a test
// writes its list there under the given name (to regenerate the committed
// seeds); otherwise nothing happens.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace velta::calc::seeds {

inline void WriteSeed(const std::string& name, const std::vector<uint8_t>& image) {
  const char* folder = std::getenv("VELTA_WRITE_SEEDS");
  if (folder == nullptr || *folder == '\0') return;
  std::ofstream out(std::string(folder) + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

}  // namespace velta::calc::seeds
