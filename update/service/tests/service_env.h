// Helpers of the update service tests: containers built in memory or with
// the pack tool, and small files.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/child_process.h"
#include "update/service/zlib_container.h"
#include "update/shared/tests/update_env.h"

namespace velta::update::testing {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) { return platform::ReadFileBytes(p); }

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(p.parent_path());
  platform::WriteFileAtomic(p, std::span<const uint8_t>(b.data(), b.size()));
}

// Packs the file into a container next to it (name + ".zlf") and returns the
// container's path.
inline std::filesystem::path Pack(const std::filesystem::path& file, std::filesystem::path container = {}) {
  if (container.empty()) container = file.string() + ".zlf";
  TZlibHandler z;
  z.Input = file;
  z.Output = container;
  if (z.Compress() != zrOK) throw std::runtime_error("packing failed: " + file.string());
  return container;
}

// Runs the pack tool with the arguments; how it ended.
inline velta::testing::ChildEnd RunPackTool(std::vector<std::string> args) {
  args.insert(args.begin(), VELTA_PACK_TOOL);
  return velta::testing::RunChild(args);
}

// Rewrites a container's header and, when asked, its packed checksum.
inline void PatchHeader(std::vector<uint8_t>& c, const std::function<void(TZPackedFileInfo&)>& fn,
                        bool fix_packed_crc = true) {
  TZPackedFileInfo h = *ParsePackedFileInfo(c);
  fn(h);
  if (fix_packed_crc) {
    h.PackedCRC = static_cast<int32_t>(
        StreamCRC(std::span<const uint8_t>(c.data() + kPackedHeaderSize, c.size() - kPackedHeaderSize)));
  }
  const auto b = SerializePackedFileInfo(h);
  std::copy(b.begin(), b.end(), c.begin());
}

}  // namespace velta::update::testing
