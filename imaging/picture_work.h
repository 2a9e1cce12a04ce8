// The work a picture from outside costs its decoder, counted from its bytes
// before a pixel is decoded: what its headers declare (its size, a JPEG's
// components and scans, a PNG's rows, bit depth and interlacing, a GIF's
// screen and frames, a BMP's pixels) and what it holds (its bytes, a PNG's
// compressed text). Whether a picture is decoded depends on this count and
// on a budget of it, never on how long the decoding takes: the count is the
// same on any machine, at any load.
//
// A unit of work costs at most kMostNanosecondsPerUnit of this machine
// class's processor time on any of the decoder's paths, at each path's worst
// well-formed picture (bench/imaging --check; the README has its table).
// Each format's count follows its decoder:
// - a JPEG (the JPEG library): every segment as the library reads it, of
//   whatever length (an application segment, a comment or a line count of
//   length 0 or 1 is skipped as no segment at all, and the library reads
//   the next marker from the bytes that follow; a table, frame or scan
//   header of a wrong length ends the picture, as the library refuses it
//   there, and so does any marker the library does not know); each scan a
//   pass over the blocks of its components for its band of coefficients
//   (8 units a block and 2 a coefficient, 400 arithmetic coded: the
//   arithmetic decoder takes up to some 30 decisions a coefficient however
//   few bytes code them; a sequential scan all 64), 200 a row of blocks, a
//   step of the library's reading, and 800 a restart of its decoder after
//   each restart interval (a DRI segment's, in units); 60 units a marker
//   met (a restart marker in the coded data too), 12 a byte of coded data
//   (64 in a progressive picture, whose coding the library reads more
//   slowly), then 2 a sample for the inverse transforms and 16 a pixel for
//   the colour;
// - a PNG (Qt's reader over libpng): 12 units a byte of its rows and 200 a
//   row, 25 and 350 when interlaced (libpng assembles each row from seven
//   passes), as for rows filtered by Paeth, the dearest filter; 8 a byte of
//   its compressed rows, 16 a pixel made and 400 a chunk; 1 a byte inflated
//   from its compressed text and colour profile (zTXt, iTXt, iCCP: libpng
//   inflates each up to 8 MB, whatever it keeps; deflate expands a byte to
//   1,032 at most). An animated PNG is read as its first frame, the others
//   only passed over;
// - a GIF (giflib): its screen filled (6 units a pixel), its first frame
//   decoded (24 a pixel, 32 a byte of its codes, 1,200 a clear code before
//   the frame's end: giflib resets its table of 4,096 codes for each; the
//   clear codes are found by reading the codes as giflib does, without
//   expanding them); nothing after the first frame is read;
// - a BMP (Qt's reader): 12 units a pixel, however the pixels are coded,
//   and 100 a row; a run-length coded one (RLE4, RLE8) 28 more a byte,
//   which Qt reads one at a time;
// - every format 2 units a byte of the file, read and walked.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <cstdint>

namespace velta::imaging {

struct TPictureWork {
  QByteArray format;      // "png", "jpeg", "gif" or "bmp"; empty for none of them
  bool readable = false;  // its header read: its size and work are known
  QSize size;             // as declared (a BMP stored top down has its height positive here)
  int bitsPerPixel = 0;   // as decoded: 8, 16, 24, 32 or 64
  int bitsStored = 0;     // of a BMP: its bits a pixel as stored (1, 4, 8, 16, 24 or 32)
  uint64_t work = 0;      // units
  int scans = 0;          // of a JPEG: the scans the JPEG library meets
  uint64_t scanWork = 0;  // of a JPEG: their part of the work
  int passes = 0;         // of a PNG: 7 interlaced, else 1; of a GIF's first frame: 4 interlaced, else 1
  int frames = 0;         // of a PNG or a GIF: the frames it holds (an animated PNG's too)
  uint64_t clears = 0;    // of a GIF: the clear codes of its first frame's data
};

// The format by the picture's first bytes; empty for none of the four.
QByteArray PictureFormat(QByteArrayView bytes);

// The work of decoding the picture; `readable` false when its header cannot
// be read (the decoder refuses it as unreadable, at no cost beyond its bytes).
// Costs a pass over the bytes.
TPictureWork CountPictureWork(QByteArrayView bytes);

// The bound of a unit: no path of the decoder takes more processor time
// than this for each unit of a picture's counted work, on this machine
// class's idle core, at its worst well-formed input (bench/imaging
// `--check`; its table is in the README).
inline constexpr double kMostNanosecondsPerUnit = 0.5;

// What each path's worst picture measured, in nanoseconds of processor
// time a unit of its counted work (bench/imaging --check, the median of 5,
// one core of this machine class, the others busy; the README's table).
struct TMeasuredPath {
  const char* name;
  double nanosecondsPerUnit;
};
inline constexpr TMeasuredPath kMeasuredPaths[] = {
    {"gif_long_strings", 0.259},
    {"gif_one_pixel_codes", 0.212},
    {"gif_clears", 0.345},
    {"jpeg_huffman_restart_every_unit", 0.377},
    {"jpeg_huffman_largest_coefficients", 0.328},
    {"png_paeth_rgb", 0.472},
    {"bmp_bit_fields_16", 0.388},
};

// The work of reading a file of that many bytes.
inline constexpr uint64_t kWorkPerFileByte = 2;

// The blocks of a JPEG's component of h x v samples (of a frame whose
// largest are hmax x vmax) in a picture of width x height pixels, padded to
// whole units of the largest sampling as the JPEG library holds them.
uint64_t JpegComponentBlocks(uint32_t width, uint32_t height, int h, int v, int hmax, int vmax);
// Its rows of blocks, so padded.
uint64_t JpegComponentRows(uint32_t height, int v, int vmax);
// The units (MCUs) of a scan as the JPEG library walks them: of a scan of
// one component of h x v samples, its blocks (not padded); of a scan of
// several (h and v 0), the units of the largest sampling.
uint64_t JpegScanUnits(uint32_t width, uint32_t height, int h, int v, int hmax, int vmax);
struct TJpegScan {
  uint64_t blocks = 0;           // of its components, padded (JpegComponentBlocks)
  uint64_t rows = 0;             // of blocks (JpegComponentRows)
  uint64_t units = 0;            // JpegScanUnits
  uint32_t restartInterval = 0;  // in units; 0 for none
  bool progressive = false;
  bool arithmetic = false;
  int ss = 0, se = 63;  // its band
};
// The work of one scan of a JPEG: its components' blocks for its band of
// coefficients (Ss to Se of a progressive scan; all 64 of a sequential
// one), dearer when arithmetic coded, their rows of blocks (each a step of
// the library's reading) and its restarts (the library restarts its decoder
// after each interval, whether or not a restart marker is there). The
// decoder counts the scans it meets with it as the JPEG library reads them.
uint64_t JpegScanWork(const TJpegScan& scan);

}  // namespace velta::imaging
