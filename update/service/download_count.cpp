/*
 * Keeps two progress counts that several threads may read and change: readers share the lock, a
 * change takes it alone. Each call is atomic by itself, so a done count and a total read one after
 * the other can belong to different moments.
 */
#include "update/service/download_count.h"

#include <mutex>

namespace velta::update {

int32_t TDLCount::FilesDone() const {
  std::shared_lock lock(fSync);
  return fFilesDone;
}
int32_t TDLCount::FilesTotal() const {
  std::shared_lock lock(fSync);
  return fFilesTotal;
}
void TDLCount::SetFilesTotal(int32_t v) {
  std::unique_lock lock(fSync);
  fFilesTotal = v;
}
void TDLCount::Reset() {
  std::unique_lock lock(fSync);
  fFilesDone = fFilesTotal = 0;
}
void TDLCount::IncFilesDone() {
  std::unique_lock lock(fSync);
  ++fFilesDone;
}
void TDLCount::IncFilesTotal() {
  std::unique_lock lock(fSync);
  ++fFilesTotal;
}
void TDLCount::DecFilesDone() {
  std::unique_lock lock(fSync);
  --fFilesDone;
}
void TDLCount::DecFilesTotal() {
  std::unique_lock lock(fSync);
  --fFilesTotal;
}

}  // namespace velta::update
