// The progress counters of a check, download or install: files done and
// files in all, with a lock of their own so that they can be read while a
// reduction or an install runs.
#pragma once

#include <cstdint>
#include <shared_mutex>

namespace velta::update {

class TDLCount {
 public:
  int32_t FilesDone() const;
  int32_t FilesTotal() const;
  void SetFilesTotal(int32_t v);
  void Reset();
  void IncFilesDone();
  void IncFilesTotal();
  void DecFilesDone();
  void DecFilesTotal();

 private:
  mutable std::shared_mutex fSync;
  int32_t fFilesDone = 0;
  int32_t fFilesTotal = 0;
};

}  // namespace velta::update
