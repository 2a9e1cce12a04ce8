// The pictures of a report's pages, each decoded once for every painter of
// the pages (the preview, a print, a PDF): within a total for all of them,
// in the order the archive holds them, so that which are drawn depends on
// the report alone. A picture the layout decoded already is taken as it is.
// A picture past a bound, its own or what is left of the total, is left out
// (its places stay empty) and listed with the reason.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/picture_decoder.h"
#include "report/format/archive.h"

namespace velta::report {

// The pictures of a report's pages together: 512 MB decoded and twice the
// work one picture may take (a design's report of 6 to 15 pictures, its
// drawings, formulas and catalogue pictures, counts 70 to 100 million
// units).
inline constexpr uint64_t kPagePicturesBytes = uint64_t{512} << 20;
inline constexpr uint64_t kPagePicturesWork = 2 * imaging::kDefaultPictureWork;

class PagePictures {
 public:
  struct Refused {
    uint32_t index = 0;  // in the archive's pictures
    imaging::TDecodedPicture picture;
    bool forTotal = false;  // past what was left of the total, not its own bounds
  };

  // Every picture of the archive decoded, those given decoded already
  // (by index; null or missing ones are decoded) taken as they are.
  explicit PagePictures(const Archive& archive, const std::vector<std::shared_ptr<const QImage>>& decoded = {},
                        uint64_t bytes = kPagePicturesBytes, uint64_t work = kPagePicturesWork);

  // The picture of that index; a null image for one left out or out of range.
  const QImage& image(uint32_t index) const;
  const std::vector<Refused>& refused() const { return refused_; }
  // The total's work and the work the pictures decoded here took of it.
  uint64_t work() const { return work_; }
  uint64_t workSpent() const { return spent_; }

 private:
  std::vector<std::shared_ptr<const QImage>> images_;
  std::vector<Refused> refused_;
  uint64_t work_ = 0, spent_ = 0;
  QImage none_;
};

}  // namespace velta::report
