/*
 * Shares one allowance of bytes and work among several picture files and decodes each file once.
 * DecodeFile looks the file up by its key, and only for a new one lowers the caller's limits to
 * what is left, decodes, charges the cost and keeps the result, failures included.
 */
#include "imaging/picture_budget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#include "platform/files.h"

namespace velta::imaging {

TPictureFileKey PictureFileKey(const std::filesystem::path& file) {
  TPictureFileKey key;
  try {
    struct stat st {};
    const int fd = platform::OpenFileInFolder(file.parent_path(), file.filename().u16string(), &st);
    ::close(fd);
    key.device = static_cast<uint64_t>(st.st_dev);
    key.inode = static_cast<uint64_t>(st.st_ino);
  } catch (const std::exception&) {
    // A file that cannot be opened is known by its normalised path instead of its device and
    // inode.
    key.name = file.lexically_normal();
  }
  return key;
}

TPictureLimits TPictureBudget::Limits(TPictureLimits own) const {
  own.maxBytes = std::min(own.maxBytes, bytesLeft_);
  own.maxWork = std::min(own.maxWork, workLeft_);
  return own;
}

void TPictureBudget::Spend(const TDecodedPicture& picture) {
  // The counters are unsigned, so the amount is capped to stop at 0. Work is charged even for a
  // failed picture, bytes only for a decoded one.
  workLeft_ -= std::min(workLeft_, picture.spent);
  if (picture.Decoded()) bytesLeft_ -= std::min(bytesLeft_, picture.bytes);
}

bool TPictureBudget::RefusedForTotal(const TDecodedPicture& picture, const TPictureLimits& own) const {
  switch (picture.fault) {
    // With 100 bytes allowed and 40 left, a picture of 60 failed only because of the total.
    case TPictureFault::TooLarge: return picture.bytes <= own.maxBytes;
    case TPictureFault::TooMuchWork: return !picture.miscounted && picture.work <= own.maxWork;
    default: return false;
  }
}

const TDecodedPicture& TPictureBudget::DecodeFile(const std::filesystem::path& file, uint64_t maxFileBytes,
                                                  const TPictureLimits& own) {
  ++uses_;
  const TPictureFileKey key = PictureFileKey(file);
  const auto known = files_.find(key);
  if (known != files_.end()) return known->second;
  TDecodedPicture decoded = DecodePictureFile(file, maxFileBytes, Limits(own));
  Spend(decoded);
  return files_.emplace(key, std::move(decoded)).first->second;
}

}  // namespace velta::imaging
