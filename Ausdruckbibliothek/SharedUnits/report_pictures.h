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

#include <filesystem>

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

}  // namespace velta::print
