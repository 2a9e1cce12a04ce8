// A total of decoded size and counted work shared by a group of pictures: a
// change-log page's, a report template's, a report's pages'. Each picture is
// decoded within its own limits and within what is left of the total, and
// what it cost is taken from what is left: its counted work whether or not
// it decoded (its decoder did that work, also for a damaged picture), its
// decoded size once decoded. So the group's pictures cost no more than its
// total together, and which of them are shown depends on their bytes and
// their order alone.
//
// A picture file is decoded once for the group however many places show it
// (DecodeFile): the file is told by its identity, the device and inode it is
// stored at, so that its other names (a link of its folder to it, a second
// hard link) are the same file; a file that cannot be opened is told by its
// name. The first use decodes it and pays for it; every later use shares
// the decoded picture (QImage shares its pixels) or its refusal, at no cost.
// A group is used from one thread at a time.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>

#include "imaging/picture_decoder.h"

namespace velta::imaging {

// What tells one picture file of a group from another: the device and inode
// of the file opened, or for a file that cannot be opened its name (the
// device and inode then 0).
struct TPictureFileKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  std::filesystem::path name;
  auto operator<=>(const TPictureFileKey&) const = default;
};
// The key of a picture file, opened as the decoder opens it in its folder (a
// link followed only to a file of the same folder).
TPictureFileKey PictureFileKey(const std::filesystem::path& file);

class TPictureBudget {
 public:
  TPictureBudget(uint64_t bytes, uint64_t work) : bytes_(bytes), work_(work), bytesLeft_(bytes), workLeft_(work) {}

  // A picture's own limits narrowed to what is left.
  TPictureLimits Limits(TPictureLimits own = {}) const;
  // Takes what the picture cost from what is left.
  void Spend(const TDecodedPicture& picture);
  // Whether the picture was refused for what was left of the total rather
  // than for its own limits.
  bool RefusedForTotal(const TDecodedPicture& picture, const TPictureLimits& own = {}) const;

  // The picture file decoded once for the group: its first use decodes it
  // (DecodePictureFile, within `own` narrowed to what is left) and spends
  // what it cost; a later use of the same file, under whatever name, gets
  // the same picture or refusal and spends nothing. The reference stays
  // valid as long as the group.
  const TDecodedPicture& DecodeFile(const std::filesystem::path& file, uint64_t maxFileBytes,
                                    const TPictureLimits& own = {});
  // The files decoded (each once) and the uses of DecodeFile in all.
  int FilesDecoded() const { return static_cast<int>(files_.size()); }
  int FileUses() const { return uses_; }

  uint64_t Bytes() const { return bytes_; }
  uint64_t Work() const { return work_; }
  uint64_t BytesLeft() const { return bytesLeft_; }
  uint64_t WorkLeft() const { return workLeft_; }

 private:
  uint64_t bytes_, work_;
  uint64_t bytesLeft_, workLeft_;
  std::map<TPictureFileKey, TDecodedPicture> files_;
  int uses_ = 0;
};

}  // namespace velta::imaging
