/*
 * Decodes an archive's pictures in index order against one budget, asking for the limits anew
 * before each decode so that earlier pictures narrow what later ones may take. Results are kept by
 * archive index, with an empty slot where nothing was decoded.
 */
#include "report/page_pictures.h"

#include <QByteArrayView>

#include "imaging/picture_budget.h"

namespace velta::report {

PagePictures::PagePictures(const Archive& archive, const std::vector<std::shared_ptr<const QImage>>& decoded,
                           uint64_t bytes, uint64_t work)
    : images_(archive.pictures.size()), work_(work) {
  imaging::TPictureBudget total(bytes, work);
  const imaging::TPictureLimits own;
  for (size_t k = 0; k < archive.pictures.size(); ++k) {
    // An image decoded earlier skips the budget, so it takes nothing from the total.
    if (k < decoded.size() && decoded[k]) {
      images_[k] = decoded[k];
      continue;
    }
    const auto& data = archive.pictures[k].data;
    imaging::TDecodedPicture p = imaging::DecodePicture(
        QByteArrayView(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
        total.Limits(own));
    total.Spend(p);
    if (p.Decoded()) {
      images_[k] = std::make_shared<const QImage>(std::move(p.image));
    } else if (p.Refused()) {
      // Asked before the result is moved into the list below.
      const bool forTotal = total.RefusedForTotal(p, own);
      refused_.push_back({static_cast<uint32_t>(k), std::move(p), forTotal});
    }
  }
  spent_ = work - total.WorkLeft();
}

const QImage& PagePictures::image(uint32_t index) const {
  return index < images_.size() && images_[index] ? *images_[index] : none_;
}

}  // namespace velta::report
