// PNG, GIF and BMP pictures for tests and benchmarks, written byte by byte
// where Qt's writers cannot make them: interlaced and animated PNGs and PNGs
// with compressed text, GIFs of many frames, run-length coded and top-down
// BMPs. Each is a valid picture of its format unless its name says
// otherwise.
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace velta::imaging::testing {

// One PNG chunk: its length, type, data and CRC.
QByteArray PngChunk(const char* type, const QByteArray& data);
// A PNG of the picture in 8-bit RGB (RGBA when it has an alpha channel),
// interlaced in the seven passes of Adam7 when asked, with `chunks` (whole
// chunks, PngChunk) between its header and its data.
QByteArray HandPng(const QImage& image, bool interlaced, const std::vector<QByteArray>& chunks = {});
// A compressed text chunk (zTXt) whose text inflates to `inflated` letters.
QByteArray PngCompressedText(qsizetype inflated);
// An animated PNG: the picture as its default frame, followed by `frames`
// frames of the same size, each its own copy of the picture's data.
QByteArray AnimatedPng(const QImage& image, int frames);

// A GIF of the picture reduced to 256 colours, each pixel its own code (of 9
// bits, a clear code every 254 pixels so that they stay 9 bits wide).
QByteArray Gif(const QImage& picture);
// A GIF of a screen of width x height pixels holding `frames` frames: the
// first one pixel on the screen's background, each other covering the
// screen with the pixels given by a single clear code and the end (which no
// decoder reads: only the first frame is shown): the frames declare the
// screen's pixels and hold some bytes each.
QByteArray GifOfEmptyFrames(int width, int height, int frames);

// A BMP of 8 bits a pixel, run-length coded (RLE8): rows of runs of 255
// pixels, the colour changing from run to run; with `deltas`, every row
// ends with a jump past the rest of it.
QByteArray Rle8Bmp(int width, int height, bool deltas = false);
// The picture as a BMP stored top down (its height negative) in 8 (a grey
// palette), 24 or 32 bits a pixel.
QByteArray TopDownBmp(const QImage& image, int bits);

// The picture as a BMP of 32 bits a pixel with an alpha mask (a version 4
// header with bit fields), stored bottom up.
QByteArray AlphaBmp(const QImage& image);

// Noise of 32-bit colour: a picture that no coder compresses.
QImage Noise(int width, int height, unsigned seed = 12345);

}  // namespace velta::imaging::testing
