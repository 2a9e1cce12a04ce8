// JPEG pictures for tests, written by the JPEG library: an honest
// progressive picture, and the same with its last scan repeated, each
// repeat a valid scan that a decoder goes through again over the whole
// picture (a file of some kilobytes that would keep a decoder busy for
// minutes).
#pragma once

#include <QByteArray>

namespace velta::imaging::testing {

// A grey progressive JPEG of width x height pixels in the JPEG library's own
// script of 6 scans: squares of 64 pixels, grey 50 and 200 by turns
// (4096 x 4096 pixels take 98,613 bytes).
QByteArray ProgressiveGreyJpeg(int width, int height);
// A likeness of a colour photograph of width x height pixels: gradients
// under noise, detail everywhere as in a camera's picture; progressive in the
// JPEG library's own script of 10 scans when asked (4,000 x 3,000 pixels at
// quality 95 take some 9 MB).
QByteArray ColourPhotoJpeg(int width, int height, bool progressive, int quality = 95);
// The picture with its last scan (its SOS segment and the data after it)
// repeated `times` more times before its end.
QByteArray WithLastScanRepeated(const QByteArray& jpeg, int times);
// The picture with its scan `index` (from 0) repeated `times` more times
// right after it.
QByteArray WithScanRepeated(const QByteArray& jpeg, int index, int times);
// The picture with `bytes` put in before its scan `index` (from 0), or
// before its end when it has fewer scans.
QByteArray WithBytesBeforeScan(const QByteArray& jpeg, int index, const QByteArray& bytes);
// The bytes of a JPEG's scans' coded data (after their headers).
qsizetype JpegCodedBytes(const QByteArray& jpeg);
// The number of markers of a JPEG after its start (its segments and its end).
int JpegMarkers(const QByteArray& jpeg);
// The number of scans (SOS segments) of a JPEG.
int JpegScans(const QByteArray& jpeg);
// A CMYK JPEG of width x height pixels (inverted, as Adobe's programs write
// it): quarters of red, green, blue and yellow.
QByteArray CmykJpeg(int width, int height);
// The JPEG with an Exif segment giving `orientation` (1 to 8) after its start.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);

}  // namespace velta::imaging::testing
