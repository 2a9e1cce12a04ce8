// A total of decoded size and counted work shared by a group of pictures: a
// change-log page's, a report template's, a report's pages'. Each picture is
// decoded within its own limits and within what is left of the total, and
// what it cost is taken from what is left: its counted work whether or not
// it decoded (its decoder did that work, also for a damaged picture), its
// decoded size once decoded. So the group's pictures cost no more than its
// total together, and which of them are shown depends on their bytes and
// their order alone.
#pragma once

#include <cstdint>

#include "imaging/picture_decoder.h"

namespace velta::imaging {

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

  uint64_t Bytes() const { return bytes_; }
  uint64_t Work() const { return work_; }
  uint64_t BytesLeft() const { return bytesLeft_; }
  uint64_t WorkLeft() const { return workLeft_; }

 private:
  uint64_t bytes_, work_;
  uint64_t bytesLeft_, workLeft_;
};

}  // namespace velta::imaging
