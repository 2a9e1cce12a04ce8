#include "imaging/picture_budget.h"

#include <algorithm>

namespace velta::imaging {

TPictureLimits TPictureBudget::Limits(TPictureLimits own) const {
  own.maxBytes = std::min(own.maxBytes, bytesLeft_);
  own.maxWork = std::min(own.maxWork, workLeft_);
  return own;
}

void TPictureBudget::Spend(const TDecodedPicture& picture) {
  workLeft_ -= std::min(workLeft_, picture.spent);
  if (picture.Decoded()) bytesLeft_ -= std::min(bytesLeft_, picture.bytes);
}

bool TPictureBudget::RefusedForTotal(const TDecodedPicture& picture, const TPictureLimits& own) const {
  switch (picture.fault) {
    case TPictureFault::TooLarge: return picture.bytes <= own.maxBytes;
    case TPictureFault::TooMuchWork: return !picture.miscounted && picture.work <= own.maxWork;
    default: return false;
  }
}

}  // namespace velta::imaging
