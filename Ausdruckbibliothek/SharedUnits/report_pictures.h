// The pictures of the report: the article picture stacked over the anchor
// rod picture, the catalogue pictures of the accessories and the drawings of
// the fastening. Every picture is sent a fifth larger than its box at screen
// resolution, so that the report's image component only ever reduces it when
// it prints; drawings are rendered at three times the box, their white border
// is cut away and they are reduced with a Lanczos-3 filter, which keeps thin
// lines clean.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <map>
#include <tuple>

#include "imaging/picture_budget.h"
#include "imaging/picture_decoder.h"

namespace velta::print {

// The size a picture of `picture` pixels is sent at for a box of `box`
// pixels: s = min(box w / W, box h / H) × 1.2, each side W·s and H·s rounded
// half to even. Empty for an empty picture or box.
QSize SizeForBox(QSize picture, QSize box);
// The picture resampled (Lanczos-3) to SizeForBox, shrunk first by exact
// block means while it is at least twice that size; 24-bit colour (RGB888).
// A null image for a null picture or an empty box.
QImage ScaleToBox(const QImage& picture, QSize box);

// The article picture with the rod picture below it: the rod is resampled
// (spline) to the article's width keeping its proportions, the result is an
// opaque 24-bit picture as wide as the article and as high as both. Without a
// rod picture the article picture alone; null without an article picture.
QImage StackArticleAndRod(const QImage& article, const QImage& rod);

// The picture cut to the box spanned by its non-white pixels (white: red,
// green and blue all 255, alpha ignored), opaque (24-bit colour, RGB32); a
// picture that is white all over is returned uncropped.
QImage CropWhiteBorder(const QImage& picture);

// A picture file, opened in its folder (a link followed only to a file of
// the folder itself), decoded by the one decoder of pictures from outside
// (imaging/picture_decoder.h) within its default bounds and turned as its
// Exif says; no picture when the path is empty or the file is missing,
// unreadable, larger than 64 MB or a link out of its folder, or when it
// passes a bound (DecodedPicture says which).
imaging::TDecodedPicture DecodePictureFile(const std::filesystem::path& file);
// Its picture alone: a null image for none.
QImage LoadPictureFile(const std::filesystem::path& file);

// The catalogue pictures of one report together (the article and rod
// pictures, the accessories' pictures): 512 MB decoded and twice the work
// one picture may take, so that two of the costliest pictures a catalogue
// may show fit.
inline constexpr uint64_t kReportPicturesBytes = uint64_t{512} << 20;
inline constexpr uint64_t kReportPicturesWork = 2 * imaging::kDefaultPictureWork;

// The catalogue pictures of one report: each file decoded once for the
// report however many places show it and under whatever name (a link of the
// folder to it, a second hard link: imaging/picture_budget.h), as
// DecodePictureFile decodes it, within what is left of the report's total;
// and each scaled once for each box that shows it (ScaleToBox). Whether a
// picture is shown depends on the report's files and their order alone.
// Used from one thread at a time; the pictures it keeps go with it.
class ReportPictures {
 public:
  explicit ReportPictures(uint64_t bytes = kReportPicturesBytes, uint64_t work = kReportPicturesWork);

  // The file decoded for the report (its first use decodes it); a file
  // that cannot be opened or holds no picture is unreadable. The reference
  // stays valid as long as this.
  const imaging::TDecodedPicture& Decode(const std::filesystem::path& file);
  // The file's picture scaled to the box (ScaleToBox), made at its first
  // use; null when it is not shown or the box is empty.
  QImage Scaled(const std::filesystem::path& file, QSize box);
  // Refused for what was left of the report's total rather than for its
  // own bounds.
  bool RefusedForTotal(const imaging::TDecodedPicture& picture) const;
  const imaging::TPictureBudget& Total() const { return total_; }

 private:
  imaging::TPictureBudget total_;
  std::map<std::tuple<imaging::TPictureFileKey, int, int>, QImage> scaled_;
};

// Whether a picture a report left out was refused for what was left of the
// report's total (ReportPictures) rather than for its own bounds: its count
// is within what one picture may take.
bool RefusedForReportTotal(const imaging::TDecodedPicture& picture);

}  // namespace velta::print
