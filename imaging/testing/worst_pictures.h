// Pictures made to be slow but well formed, one for each of the decoder's
// paths at its worst, for the tests that pin their counted work and for the
// benchmark that measures what a unit of it costs: GIFs of long LZW strings,
// of clear codes and of one pixel a code; JPEGs arithmetic coded, of 32 scans
// of one bit, with a restart after every unit, of the largest coefficients;
// PNGs of random rows filtered by Paeth; BMPs of bit fields, of one-pixel
// runs (RLE4 and RLE8), 1, 4, 16, 24 and 32 bits, stored top down.
#pragma once

#include <QByteArray>
#include <QRgb>
#include <cstdint>
#include <vector>

namespace velta::imaging::testing {

// --- GIF ---------------------------------------------------------------------------------

// A GIF of one frame.
struct GifPlan {
  int screenWidth = 0, screenHeight = 0;
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int transparent = -1;  // a graphic control naming it before the frame
  int background = 0;
  std::vector<QRgb> palette;  // the global colour table (2 to 256 entries, a power of two)
  // The frame's colour indices, row by row as the picture shows them (an
  // interlaced frame is stored in its four passes).
  std::vector<uint8_t> indices;
  int firstCodeSize = 8;      // the LZW codes' first size (0 to 8)
  bool clearWhenFull = true;  // a clear code once the table is full, as encoders write it
  int clearsBefore = 0;       // clear codes before the first pixel
  int longestAfter = 0;       // codes of the longest string after the frame is full
  int framesAfter = 0;        // empty frames after it
};
QByteArray MakeGif(const GifPlan& plan);

// One colour over width x height, coded in ever longer strings with no clear
// code (once the table is full every code is a string of some 4,000
// pixels), and `after` more codes of the longest string past the frame's
// end (which a decoder should not expand).
QByteArray GifOfLongStrings(int width, int height, int after = 0);
// A frame of width x height noise pixels behind `clears` clear codes of
// (firstCodeSize + 1) bits.
QByteArray GifOfClears(int width, int height, int clears, int firstCodeSize = 0);
// Noise of 256 colours: about one pixel a code, codes of 12 bits.
QByteArray GifOfNoise(int width, int height, bool interlaced = false, int transparent = -1);

// --- JPEG --------------------------------------------------------------------------------

struct JpegPlan {
  int width = 0, height = 0;
  int components = 3;  // 1 or 3, each sampled fully (the most blocks a pixel)
  bool arithmetic = false;
  bool progressive = false;  // in 32 scans of one bit each
  int restartInterval = 0;   // in units (1: a restart after every unit)
  int magnitude = 1023;      // of every coefficient (signs changing); 0: every coefficient 0
};
// Written by the JPEG library from coefficients set directly.
QByteArray MakeJpeg(const JpegPlan& plan);

// --- PNG ---------------------------------------------------------------------------------

// A PNG of random rows each behind the filter byte `filter` (4: Paeth), of
// `channels` 8-bit samples (or 16-bit with `sixteen`), stored uncompressed
// (random rows do not compress), interlaced when asked.
QByteArray PngOfRandomRows(int width, int height, int channels, int filter, bool interlaced = false,
                           bool sixteen = false);

// --- BMP ---------------------------------------------------------------------------------

// A BMP of random pixels of `bits` (1, 4, 8, 16, 24 or 32; 16 and 32 with
// bit fields when asked), top down when asked.
QByteArray BmpOfNoise(int width, int height, int bits, bool bitFields = false, bool topDown = false);
// A run-length coded BMP (RLE8, or RLE4 with `bits` 4) of runs of one pixel
// each.
QByteArray BmpOfOnePixelRuns(int width, int height, int bits);

}  // namespace velta::imaging::testing
