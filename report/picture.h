// A picture of a report template or a pipeline: the encoded image (PNG or
// JPEG), its natural size in micrometres and, where it was decoded, the
// decoded image, which the pages draw without decoding it again. Pictures
// are immutable and shared; the archive stores each distinct picture once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class QImage;

namespace velta::imaging {
class TPictureBudget;
}

namespace velta::report {

struct Picture {
  std::vector<uint8_t> data;
  int32_t width = 0;  // natural size, micrometres
  int32_t height = 0;
  // The picture decoded: the image it was made from, or its data decoded
  // when it was read and kept; null when not kept.
  std::shared_ptr<const QImage> image;
};

using PicturePtr = std::shared_ptr<const Picture>;

// An image as PNG; its natural size follows from its resolution (96 dpi when
// the image has none). The image is kept.
PicturePtr PictureFromImage(const QImage& image);
// Encoded bytes as they are, after checking that they decode, through the
// one decoder of pictures from outside within its bounds and, when given,
// within what is left of a total shared with other pictures (a template's);
// TemplateError style std::runtime_error naming the bound or the damage when
// they do not. The decoded image is kept when `keep` is set.
PicturePtr PictureFromData(std::vector<uint8_t> data, imaging::TPictureBudget* total = nullptr, bool keep = true);

}  // namespace velta::report
