// A picture of a report template or a pipeline: the encoded image (PNG or
// JPEG) and its natural size in micrometres. Pictures are immutable and shared;
// the archive stores each distinct picture once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class QImage;

namespace velta::report {

struct Picture {
  std::vector<uint8_t> data;
  int32_t width = 0;  // natural size, micrometres
  int32_t height = 0;
};

using PicturePtr = std::shared_ptr<const Picture>;

// An image as PNG; its natural size follows from its resolution (96 dpi when
// the image has none).
PicturePtr PictureFromImage(const QImage& image);
// Encoded bytes as they are, after checking that they decode; TemplateError
// style std::runtime_error naming the picture when they do not.
PicturePtr PictureFromData(std::vector<uint8_t> data);

}  // namespace velta::report
