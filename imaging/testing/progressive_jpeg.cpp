/*
 * Makes synthetic JPEGs in memory with the JPEG library and reworks finished ones as bytes: scans
 * repeated, bytes put in, an orientation added, parts counted. The makers differ in the rows and
 * settings they hand to Compressed. The scan editors and counters start from Segments, whose byte
 * offsets let them cut and join without decoding a coefficient. Nothing is kept between calls, and
 * the edits return new arrays, so one's result can be fed to the next.
 */
#include "imaging/testing/progressive_jpeg.h"

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace velta::imaging::testing {

namespace {

// The segments of a JPEG up to its end (EOI): the start of each, and for
// the scans the end of their data.
struct Segment {
  qsizetype at = 0;
  // One past the segment's last byte, where the next segment starts: neighbours touch, so a cut at
  // either offset loses nothing.
  qsizetype end = 0;
  uchar marker = 0;
};

// Starts at 2, past the start marker, which is therefore not in the list. Input that runs out
// before an end marker can still give a list without one, so callers that need it must check.
std::vector<Segment> Segments(const QByteArray& j) {
  auto byte = [&](qsizetype k) { return static_cast<uchar>(j[k]); };
  std::vector<Segment> out;
  qsizetype at = 2;
  while (at + 1 < j.size()) {
    if (byte(at) != 0xFF) throw std::runtime_error("not a JPEG segment");
    const uchar marker = byte(at + 1);
    // Tested before the length is read, as the end marker has none.
    if (marker == 0xD9) {
      out.push_back({at, at + 2, marker});
      break;
    }
    if (at + 3 >= j.size()) throw std::runtime_error("JPEG cut short");
    // The length is big-endian and counts its own two bytes but not the marker: 00 11 is 17, so
    // the segment ends at + 19.
    qsizetype end = at + 2 + (byte(at + 2) << 8 | byte(at + 3));
    // A scan's length covers its header alone, so the end of its data has to be searched for.
    if (marker == 0xDA) {
      // The entropy-coded data runs to the next marker that is neither a
      // stuffed 0xFF nor a restart.
      while (end + 1 < j.size() &&
             !(byte(end) == 0xFF && byte(end + 1) != 0 && !(byte(end + 1) >= 0xD0 && byte(end + 1) <= 0xD7))) {
        ++end;
      }
    }
    out.push_back({at, end, marker});
    at = end;
  }
  return out;
}

}  // namespace

namespace {

// A JPEG of the size, its rows filled by `fill(y, row)` (components samples
// per pixel), in the colour space and at the quality, progressive or not.
template <typename Fill>
QByteArray Compressed(int width, int height, int components, J_COLOR_SPACE space, int quality, bool progressive,
                      Fill fill) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = space;
  // The defaults follow from in_color_space, so it is set before; quality and progression adjust
  // those defaults and must come after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * static_cast<size_t>(components));
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // The size is final once compression has finished. The library allocated the buffer, as it was
  // given null, and leaves it to the caller: copy first, then free.
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  jpeg_destroy_compress(&c);
  return out;
}

}  // namespace

QByteArray ProgressiveGreyJpeg(int width, int height) {
  return Compressed(width, height, 1, JCS_GRAYSCALE, 75, true, [width](int y, std::vector<JSAMPLE>& row) {
    // Squares of 64 pixels: (64, 0) gives 1 ^ 0, so 200; (64, 64) gives 1 ^ 1, so 50.
    for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = ((x / 64) ^ (y / 64)) & 1 ? 200 : 50;
  });
}

QByteArray ColourPhotoJpeg(int width, int height, bool progressive, int quality) {
  // Runs on from row to row but restarts at 1 in each call, so equal arguments give equal pixels.
  uint32_t state = 1;
  return Compressed(width, height, 3, JCS_RGB, quality, progressive, [&](int y, std::vector<JSAMPLE>& row) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // 0 to 63, the same for the three channels of a pixel; the first pixel gets 60 and is (60,
      // 60, 60).
      const int noise = static_cast<int>(state >> 24) % 64;
      const size_t at = static_cast<size_t>(x) * 3;
      row[at] = static_cast<JSAMPLE>(std::min(255, x * 191 / width + noise));
      row[at + 1] = static_cast<JSAMPLE>(std::min(255, y * 191 / height + noise));
      row[at + 2] = static_cast<JSAMPLE>(std::min(255, ((x / 37) ^ (y / 53)) % 192 + noise));
    }
  });
}

QByteArray CmykJpeg(int width, int height) {
  // Inverted CMYK of red, green, blue and yellow: 255 minus the ink.
  static const JSAMPLE kInks[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  return Compressed(width, height, 4, JCS_CMYK, 95, false, [width, height](int y, std::vector<JSAMPLE>& row) {
    for (int x = 0; x < width; ++x) {
      const JSAMPLE* ink = kInks[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
      for (int k = 0; k < 4; ++k) row[static_cast<size_t>(x) * 4 + static_cast<size_t>(k)] = ink[k];
    }
  });
}

// Adds `times` copies to the one already there: 3 scans and times 2 give 5. What lies between the
// last scan's header and the end marker is copied with it.
QByteArray WithLastScanRepeated(const QByteArray& jpeg, int times) {
  const std::vector<Segment> s = Segments(jpeg);
  if (s.size() < 2 || s.back().marker != 0xD9) throw std::runtime_error("JPEG without an end");
  qsizetype last = -1;
  for (const Segment& g : s) {
    if (g.marker == 0xDA) last = g.at;
  }
  if (last < 0) throw std::runtime_error("JPEG without a scan");
  const qsizetype eoi = s.back().at;
  const QByteArray scan = jpeg.mid(last, eoi - last);
  QByteArray out = jpeg.left(eoi);
  out.reserve(out.size() + scan.size() * times + 2);
  for (int k = 0; k < times; ++k) out += scan;
  out += jpeg.mid(eoi);
  return out;
}

QByteArray WithScanRepeated(const QByteArray& jpeg, int index, int times) {
  int k = 0;
  for (const Segment& g : Segments(jpeg)) {
    // `k` advances on scans only, as the first test short-circuits; index counts from 0.
    if (g.marker != 0xDA || k++ != index) continue;
    const QByteArray scan = jpeg.mid(g.at, g.end - g.at);
    QByteArray out = jpeg.left(g.end);
    out.reserve(jpeg.size() + scan.size() * times);
    for (int r = 0; r < times; ++r) out += scan;
    return out + jpeg.mid(g.end);
  }
  throw std::runtime_error("JPEG without that scan");
}

QByteArray WithBytesBeforeScan(const QByteArray& jpeg, int index, const QByteArray& bytes) {
  int k = 0;
  for (const Segment& g : Segments(jpeg)) {
    // With an index past the last scan, the bytes go in just before the end marker.
    if ((g.marker == 0xDA && k++ == index) || g.marker == 0xD9) return jpeg.left(g.at) + bytes + jpeg.mid(g.at);
  }
  throw std::runtime_error("JPEG without an end");
}

qsizetype JpegCodedBytes(const QByteArray& jpeg) {
  qsizetype n = 0;
  for (const Segment& g : Segments(jpeg)) {
    if (g.marker != 0xDA) continue;
    // Marker and header are taken off, so stuffed zeros and restart markers still count as coded
    // bytes: a 110-byte segment with header length 8 gives 100.
    const qsizetype header = 2 + (static_cast<uchar>(jpeg[g.at + 2]) << 8 | static_cast<uchar>(jpeg[g.at + 3]));
    n += g.end - g.at - header;
  }
  return n;
}

// Counts the end marker, but neither the start marker nor restart markers inside scans.
int JpegMarkers(const QByteArray& jpeg) { return static_cast<int>(Segments(jpeg).size()); }

int JpegScans(const QByteArray& jpeg) {
  int n = 0;
  for (const Segment& g : Segments(jpeg)) n += g.marker == 0xDA ? 1 : 0;
  return n;
}

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
  // "Exif\0\0", a little-endian TIFF header and one directory of one entry:
  // the orientation, a SHORT.
  QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
  exif += static_cast<char>(orientation);
  // The value's high byte, two bytes of padding and a zero offset for "no further directory". That
  // makes 32 bytes, and a segment length of 34 with its own two.
  exif += QByteArray(7, '\0');
  const int length = static_cast<int>(exif.size()) + 2;
  QByteArray segment("\xFF\xE1", 2);
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  segment += exif;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace velta::imaging::testing
