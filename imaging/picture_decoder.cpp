#include "imaging/picture_decoder.h"

// The JPEG library's header needs the standard C declarations first.
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <QIODevice>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <limits>

#include "imaging/picture_file.h"
#include "platform/process.h"

namespace velta::imaging {

namespace {

// The processor time of the calling thread that the decode may reach.
class CpuDeadline {
 public:
  CpuDeadline(std::chrono::nanoseconds start, std::chrono::nanoseconds limit)
      : end_(limit > std::chrono::nanoseconds::zero() ? start + limit : start) {}
  bool Passed() const { return platform::ThreadCpuTime() >= end_; }

 private:
  std::chrono::nanoseconds end_;
};

QByteArray FormatOf(QByteArrayView b) {
  auto starts = [&](const char* magic, qsizetype n) {
    return b.size() >= n && std::memcmp(b.data(), magic, static_cast<size_t>(n)) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "png";
  if (starts("\xff\xd8\xff", 3)) return "jpeg";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  if (starts("BM", 2)) return "bmp";
  return {};
}

// Width times height times bytes a pixel (no fewer than
// kPictureBytesPerPixel), or the largest number for a size no picture has.
uint64_t DecodedBytes(QSize size, int bitsPerPixel) {
  if (size.width() <= 0 || size.height() <= 0) return std::numeric_limits<uint64_t>::max();
  const uint64_t perPixel = std::max<uint64_t>(kPictureBytesPerPixel, static_cast<uint64_t>(bitsPerPixel + 7) / 8);
  return static_cast<uint64_t>(size.width()) * static_cast<uint64_t>(size.height()) * perPixel;
}

// --- JPEG, through the JPEG library ---------------------------------------------------

// The library's error and progress hooks: an error, or a bound passed in
// the progress monitor, leaves the library by a jump back to the decode.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  TPictureFault fault = TPictureFault::Unreadable;
};
struct JpegProgress {
  jpeg_progress_mgr mgr;
  const CpuDeadline* deadline = nullptr;
  int maxScans = 0;
};

[[noreturn]] void JpegExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  // The library's own memory limit: the decoder's coefficients would pass
  // the budget.
  if (e->fault == TPictureFault::Unreadable &&
      (e->mgr.msg_code == JERR_NO_BACKING_STORE || e->mgr.msg_code == JERR_OUT_OF_MEMORY)) {
    e->fault = TPictureFault::TooLarge;
  }
  std::longjmp(e->jump, 1);
}

// Warnings (a repeated scan, a damaged stretch the library skips) are
// neither printed nor counted against the picture: its bounds hold anyway.
void JpegMessage(j_common_ptr, int) {}

void JpegProgressed(j_common_ptr cinfo) {
  auto* p = reinterpret_cast<JpegProgress*>(cinfo->progress);
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > p->maxScans) {
    e->fault = TPictureFault::TooManyScans;
    JpegExit(cinfo);
  }
  if (p->deadline->Passed()) {
    e->fault = TPictureFault::TooSlow;
    JpegExit(cinfo);
  }
}

// How far the walk below goes between two looks at the clock.
constexpr size_t kWalkStride = size_t{1} << 20;

// The scans (SOS segments) of a JPEG's bytes as the JPEG library would meet
// them, counted up to `stop` (and no further): the segments' contents are
// skipped by their lengths (an Exif thumbnail's scans are not the
// picture's), the coded data between them walked for the next marker as the
// library finds it (0xFF before 0x00 is a data byte, restart markers belong
// to the data, repeated 0xFF is fill). The walk ends at the picture's end
// marker, where the bytes end or where a length cannot be read (the library
// refuses the picture there); -1 when the deadline passed first. It costs a
// pass over the bytes, where decoding costs a pass over the picture for each
// scan: so a picture of too many scans is refused before any is decoded.
int CountJpegScans(QByteArrayView bytes, int stop, const CpuDeadline& deadline) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<size_t>(bytes.size());
  size_t at = 2;  // past the start marker
  size_t look = kWalkStride;
  int scans = 0;
  while (at < n) {
    const void* ff = std::memchr(b + at, 0xFF, n - at);
    if (ff == nullptr) break;
    at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b);
    if (at >= look) {
      if (deadline.Passed()) return -1;
      look = at + kWalkStride;
    }
    while (at < n && b[at] == 0xFF) ++at;
    if (at >= n) break;
    const uint8_t m = b[at++];
    // A data byte, a restart, a marker of no length.
    if (m == 0x00 || (m >= 0xD0 && m <= 0xD8) || m == 0x01) continue;
    if (m == 0xD9) break;
    if (n - at < 2) break;
    const size_t length = size_t{b[at]} << 8 | b[at + 1];
    if (length < 2) break;
    if (m == 0xDA && ++scans >= stop) return scans;
    at += length;
  }
  return scans;
}

// The Exif orientation (1 to 8) of an APP1 segment, 0 when it gives none.
int ExifOrientation(const uint8_t* data, size_t size) {
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 0;
  const uint8_t* tiff = data + 6;
  const size_t n = size - 6;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](size_t at) -> uint32_t { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
  if (u16(2) != 42) return 0;
  const uint32_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 0;
  const uint32_t entries = u16(ifd);
  for (uint32_t k = 0; k < entries; ++k) {
    const size_t at = ifd + 2 + static_cast<size_t>(k) * 12;
    if (at > n || n - at < 12) return 0;
    // The orientation: one SHORT.
    if (u16(at) == 0x0112 && u16(at + 2) == 3 && u32(at + 4) == 1) {
      const uint32_t v = u16(at + 8);
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 0;
    }
  }
  return 0;
}

// The picture turned as an Exif orientation says.
QImage Oriented(QImage image, int orientation) {
  const bool mirror = orientation == 2 || orientation == 3 || orientation == 5 || orientation == 7;
  const bool flip = orientation == 3 || orientation == 4;
  int turn = 0;  // clockwise
  if (orientation == 5 || orientation == 6 || orientation == 7) turn = 90;
  if (orientation == 8) turn = 270;
  // 5 is the picture mirrored top to bottom and turned a quarter: its
  // transpose.
  if (orientation == 5) {
    image = std::move(image).mirrored(false, true);
  } else if (mirror || flip) {
    image = std::move(image).mirrored(mirror, flip);
  }
  if (turn != 0) image = image.transformed(QTransform().rotate(turn));
  return image;
}

// Everything of one JPEG decode that outlives a jump out of the library: the
// decode below keeps nothing of its own that a jump would skip.
struct JpegJob {
  jpeg_decompress_struct cinfo{};
  JpegError error;
  JpegProgress progress;
  QByteArrayView bytes;
  const TPictureLimits* limits = nullptr;
  TDecodedPicture* out = nullptr;
  QImage image;
  int orientation = 0;
};

// Reads the header, checks the size and decodes into job.image; false when
// the library stopped (job.error.fault says why). A jump back lands here
// only, with the library's state in job.
bool RunJpeg(JpegJob& job) {
  if (setjmp(job.error.jump) != 0) return false;
  jpeg_create_decompress(&job.cinfo);
  job.cinfo.progress = &job.progress.mgr;
  // The library's own memory held too: a progressive picture's coefficients
  // (2 bytes a sample, 6 a pixel of full colour) within twice the budget and
  // a megabyte for its tables; beyond it the library stops rather than
  // asking for backing store.
  const uint64_t working = std::min<uint64_t>(job.limits->maxBytes, uint64_t{1} << 40) * 2 + (uint64_t{1} << 20);
  job.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(working, LONG_MAX));
  jpeg_mem_src(&job.cinfo, reinterpret_cast<const unsigned char*>(job.bytes.data()),
               static_cast<unsigned long>(job.bytes.size()));
  if (job.limits->applyOrientation) jpeg_save_markers(&job.cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&job.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  jpeg_decompress_struct& c = job.cinfo;
  const bool grey = c.jpeg_color_space == JCS_GRAYSCALE && c.num_components == 1;
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  c.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  if (Q_BYTE_ORDER == Q_BIG_ENDIAN && !grey && !cmyk) c.out_color_space = JCS_EXT_ARGB;
  job.out->size = QSize(static_cast<int>(std::min<JDIMENSION>(c.image_width, INT32_MAX)),
                        static_cast<int>(std::min<JDIMENSION>(c.image_height, INT32_MAX)));
  const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
  job.out->bytes = DecodedBytes(job.out->size, QImage::toPixelFormat(format).bitsPerPixel());
  if (job.out->bytes > job.limits->maxBytes) {
    job.error.fault = TPictureFault::TooLarge;
    return false;
  }
  if (job.limits->applyOrientation) {
    for (jpeg_saved_marker_ptr m = c.marker_list; m != nullptr; m = m->next) {
      if (m->marker == JPEG_APP0 + 1 && job.orientation == 0)
        job.orientation = ExifOrientation(m->data, m->data_length);
    }
  }
  // Counted before the first is decoded (the progress monitor holds the
  // same bound inside the library, and the time).
  const int stop = job.limits->maxScans < INT_MAX ? job.limits->maxScans + 1 : INT_MAX;
  const int scans = CountJpegScans(job.bytes, stop, *job.progress.deadline);
  if (scans < 0 || scans > job.limits->maxScans) {
    job.error.fault = scans < 0 ? TPictureFault::TooSlow : TPictureFault::TooManyScans;
    job.out->scans = std::max(scans, 0);
    return false;
  }
  jpeg_start_decompress(&c);
  job.image = QImage(static_cast<int>(c.output_width), static_cast<int>(c.output_height), format);
  if (job.image.isNull()) {
    job.error.fault = TPictureFault::TooLarge;
    return false;
  }
  while (c.output_scanline < c.output_height) {
    uchar* line = job.image.scanLine(static_cast<int>(c.output_scanline));
    if (cmyk) {
      // Four samples a pixel, read into the row's own end and turned into
      // colour from its start: the row holds four bytes a pixel, as the
      // samples take, and each pixel is written where it was read.
      JSAMPROW row = line;
      if (jpeg_read_scanlines(&c, &row, 1) != 1) return false;
      auto* px = reinterpret_cast<QRgb*>(line);
      for (JDIMENSION x = 0; x < c.output_width; ++x) {
        const uchar* s = line + static_cast<size_t>(x) * 4;
        // Inverted, as Adobe's programs write CMYK.
        const int k = s[3];
        px[x] = qRgb(k * s[0] / 255, k * s[1] / 255, k * s[2] / 255);
      }
    } else {
      JSAMPROW row = line;
      if (jpeg_read_scanlines(&c, &row, 1) != 1) return false;
    }
  }
  job.out->scans = c.input_scan_number;
  jpeg_finish_decompress(&c);
  if (c.density_unit == 1) {
    job.image.setDotsPerMeterX(static_cast<int>(100. * c.X_density / 2.54));
    job.image.setDotsPerMeterY(static_cast<int>(100. * c.Y_density / 2.54));
  } else if (c.density_unit == 2) {
    job.image.setDotsPerMeterX(static_cast<int>(100. * c.X_density));
    job.image.setDotsPerMeterY(static_cast<int>(100. * c.Y_density));
  }
  return true;
}

void DecodeJpeg(QByteArrayView bytes, const CpuDeadline& deadline, TDecodedPicture& out) {
  JpegJob job;
  job.bytes = bytes;
  job.limits = &out.limits;
  job.out = &out;
  job.cinfo.err = jpeg_std_error(&job.error.mgr);
  job.error.mgr.error_exit = JpegExit;
  job.error.mgr.emit_message = JpegMessage;
  job.progress.mgr.progress_monitor = JpegProgressed;
  job.progress.deadline = &deadline;
  job.progress.maxScans = out.limits.maxScans;
  const bool decoded = RunJpeg(job);
  out.scans = std::max(out.scans, job.cinfo.input_scan_number);
  // Made or not (the library's state is empty until it is made).
  jpeg_destroy_decompress(&job.cinfo);
  if (!decoded) {
    out.fault = job.error.fault;
    return;
  }
  out.image = job.orientation > 1 ? Oriented(std::move(job.image), job.orientation) : std::move(job.image);
  out.fault = TPictureFault::None;
}

// --- PNG, GIF and BMP, through Qt's readers ---------------------------------------------

// The picture's bytes as a device that gives none once the decode's time
// has passed: the reader reading from it fails there.
class TimedBytes : public QIODevice {
 public:
  TimedBytes(QByteArrayView bytes, const CpuDeadline& deadline) : bytes_(bytes), deadline_(deadline) {}
  bool isSequential() const override { return false; }
  qint64 size() const override { return bytes_.size(); }
  bool TimedOut() const { return late_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (late_ || deadline_.Passed()) {
      late_ = true;
      return -1;
    }
    const qint64 at = pos();
    if (at >= bytes_.size()) return 0;
    const qint64 n = std::min(max, bytes_.size() - at);
    std::memcpy(data, bytes_.data() + at, static_cast<size_t>(n));
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArrayView bytes_;
  const CpuDeadline& deadline_;
  bool late_ = false;
};

void DecodeWithQt(QByteArrayView bytes, const CpuDeadline& deadline, TDecodedPicture& out) {
  TimedBytes device(bytes, deadline);
  // Unbuffered: every read of the reader is a read of the device.
  device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  QImageReader reader(&device, out.format);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  // Qt's own limit on what a reader allocates, in whole megabytes (0 would
  // be none: a budget below a megabyte is held by the check below).
  const uint64_t mb = (out.limits.maxBytes + (uint64_t{1} << 20) - 1) >> 20;
  reader.setAllocationLimit(static_cast<int>(std::clamp<uint64_t>(mb, 1, INT32_MAX)));
  out.size = reader.size();
  if (device.TimedOut()) {
    out.fault = TPictureFault::TooSlow;
    return;
  }
  if (!out.size.isValid() || out.size.isEmpty()) return;
  out.bytes = DecodedBytes(out.size, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel());
  if (out.bytes > out.limits.maxBytes) {
    out.fault = TPictureFault::TooLarge;
    return;
  }
  QImage image;
  const bool read = reader.read(&image);
  if (device.TimedOut()) {
    out.fault = TPictureFault::TooSlow;
    return;
  }
  if (!read || image.isNull()) return;
  // A reader may make a picture of another size than its header gave (a
  // GIF's frame beyond its screen): held to the budget all the same.
  const uint64_t made = DecodedBytes(image.size(), image.depth());
  if (made > out.limits.maxBytes) {
    out.bytes = made;
    out.fault = TPictureFault::TooLarge;
    return;
  }
  out.image = std::move(image);
  out.fault = TPictureFault::None;
}

}  // namespace

TDecodedPicture DecodePicture(QByteArrayView bytes, const TPictureLimits& limits) {
  const std::chrono::nanoseconds start = platform::ThreadCpuTime();
  TDecodedPicture out;
  out.limits = limits;
  out.format = FormatOf(bytes);
  if (out.format.isEmpty()) return out;
  const CpuDeadline deadline(start, limits.cpu);
  if (limits.cpu <= std::chrono::nanoseconds::zero()) {
    out.fault = TPictureFault::TooSlow;
  } else if (out.format == "jpeg") {
    DecodeJpeg(bytes, deadline, out);
  } else {
    DecodeWithQt(bytes, deadline, out);
  }
  if (!out.Decoded()) out.image = QImage();
  out.cpu = platform::ThreadCpuTime() - start;
  return out;
}

TDecodedPicture DecodePictureFile(const std::filesystem::path& file, uint64_t maxFileBytes,
                                  const TPictureLimits& limits) {
  if (file.empty() || !file.has_filename()) {
    TDecodedPicture none;
    none.limits = limits;
    return none;
  }
  const QByteArray bytes = ReadPictureFile(file, maxFileBytes);
  return DecodePicture(bytes, limits);
}

std::string PictureFaultText(const TDecodedPicture& picture) {
  auto mb = [](uint64_t bytes) { return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MB"; };
  switch (picture.fault) {
    case TPictureFault::None: return "decoded";
    case TPictureFault::Unreadable: return "not a PNG, JPEG, GIF or BMP picture that can be read";
    case TPictureFault::TooLarge:
      return std::to_string(picture.size.width()) + " x " + std::to_string(picture.size.height()) +
             " pixels would take more than the " + mb(picture.limits.maxBytes) + " it may take decoded";
    case TPictureFault::TooManyScans: return "more than " + std::to_string(picture.limits.maxScans) + " scans";
    case TPictureFault::TooSlow:
      return "decoding it would take more than " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(picture.limits.cpu).count()) +
             " ms of processor time";
  }
  return {};
}

}  // namespace velta::imaging
