#include "imaging/picture_decoder.h"

// The JPEG library's header needs the standard C declarations first.
#include <cstdio>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <sys/mman.h>

#include <QIODevice>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/picture_file.h"
#include "imaging/picture_work.h"
#include "platform/process.h"

namespace velta::imaging {

namespace {

// The net: the processor time of the calling thread that the decode may
// reach.
class CpuDeadline {
 public:
  CpuDeadline(std::chrono::nanoseconds start, std::chrono::nanoseconds limit)
      : end_(limit > std::chrono::nanoseconds::zero() ? start + limit : start) {}
  bool Passed() const {
    ++reads_;
    return platform::ThreadCpuTime() >= end_;
  }
  int Reads() const { return reads_; }

 private:
  std::chrono::nanoseconds end_;
  mutable int reads_ = 0;
};

// The readers of bytes look at the net's clock once every this many bytes
// they give (a read of the clock is a system call, and Qt's readers read a
// byte at a time where a format is coded so: a run-length coded BMP); the
// GIF decoder also once every this many pixels it decodes.
constexpr qint64 kBytesPerLook = qint64{16} << 10;
constexpr uint64_t kPixelsPerLook = uint64_t{1} << 20;

// The net of a picture of that much counted work.
std::chrono::nanoseconds NetOf(uint64_t work, const TPictureLimits& limits) {
  if (limits.net) return *limits.net;
  const uint64_t most = static_cast<uint64_t>(std::chrono::nanoseconds::max().count() / 2 / kNetPerUnit.count());
  return kNetFloor + kNetPerUnit * static_cast<int64_t>(std::min(work, most));
}

// A picture to decode into, its pixels in memory of their own: a picture of
// megabytes in pages of 2 MB where the system gives them on request. A
// fresh page costs this machine class microseconds of processor time the
// first time it is written, far more than decoding the pixels it holds (a
// picture of 144 MB took 0.9 to 1.0 s in pages of 4 KiB, 17 to 20 ms in
// pages of 2 MB, with every core busy); its pages are given back with the
// picture.
QImage FreshImage(QSize size, QImage::Format format) {
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  if (size.isEmpty() || depth <= 0) return {};
  const uint64_t line = (static_cast<uint64_t>(size.width()) * static_cast<uint64_t>(depth) + 31) / 32 * 4;
  const uint64_t bytes = line * static_cast<uint64_t>(size.height());
  if (bytes < (uint64_t{2} << 20) || line > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()) ||
      bytes > (uint64_t{1} << 40)) {
    return QImage(size, format);
  }
  void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pixels == MAP_FAILED) return {};
  ::madvise(pixels, bytes, MADV_HUGEPAGE);
  struct Mapping {
    void* at;
    size_t bytes;
  };
  auto* mapping = new Mapping{pixels, static_cast<size_t>(bytes)};
  return QImage(
      static_cast<uchar*>(pixels), size.width(), size.height(), static_cast<qsizetype>(line), format,
      [](void* info) {
        auto* m = static_cast<Mapping*>(info);
        ::munmap(m->at, m->bytes);
        delete m;
      },
      mapping);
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
  // The scans and their work counted from the bytes, and those the library
  // has met so far.
  int countedScans = 0;
  uint64_t countedWork = 0;
  int scans = 0;
  uint64_t work = 0;
  bool miscounted = false;
  int calls = 0;
};

// The monitor looks at the clock once in this many calls: a call comes for
// each row of blocks, and a read of the clock is a system call, which on a
// picture a few pixels wide would cost more than the rows.
constexpr int kJpegCallsPerLook = 16;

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

// Called before each step of the library's reading (a row of blocks of a
// scan, a marker) and each row it gives: a scan the library has begun since
// the last call is counted with the work of its blocks as the library
// holds them, and the decode stops when the library met more than was
// counted, or the net's time has passed (looked at every kJpegCallsPerLook
// calls).
void JpegProgressed(j_common_ptr cinfo) {
  auto* p = reinterpret_cast<JpegProgress*>(cinfo->progress);
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > p->scans) {
    TJpegScan s;
    for (int k = 0; k < d->comps_in_scan; ++k) {
      const jpeg_component_info* c = d->cur_comp_info[k];
      s.blocks += JpegComponentBlocks(d->image_width, d->image_height, c->h_samp_factor, c->v_samp_factor,
                                      d->max_h_samp_factor, d->max_v_samp_factor);
      s.rows += JpegComponentRows(d->image_height, c->v_samp_factor, d->max_v_samp_factor);
    }
    const jpeg_component_info* one = d->comps_in_scan == 1 ? d->cur_comp_info[0] : nullptr;
    s.units = JpegScanUnits(d->image_width, d->image_height, one ? one->h_samp_factor : 0, one ? one->v_samp_factor : 0,
                            d->max_h_samp_factor, d->max_v_samp_factor);
    s.restartInterval = d->restart_interval;
    s.progressive = d->progressive_mode != 0;
    s.arithmetic = d->arith_code != 0;
    s.ss = d->Ss;
    s.se = d->Se;
    const uint64_t scan = JpegScanWork(s);
    p->work += scan * static_cast<uint64_t>(d->input_scan_number - p->scans);
    p->scans = d->input_scan_number;
  }
  if (p->scans > p->countedScans || p->work > p->countedWork) {
    e->fault = TPictureFault::TooMuchWork;
    p->miscounted = true;
    JpegExit(cinfo);
  }
  if (++p->calls % kJpegCallsPerLook == 0 && p->deadline->Passed()) {
    e->fault = TPictureFault::TooSlow;
    JpegExit(cinfo);
  }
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
  const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
  // The header as the library read it is the one counted: its size and
  // decoded bytes are those checked against the budget before.
  const QSize size(static_cast<int>(std::min<JDIMENSION>(c.image_width, INT32_MAX)),
                   static_cast<int>(std::min<JDIMENSION>(c.image_height, INT32_MAX)));
  if (size != job.out->size) {
    job.error.fault = TPictureFault::TooMuchWork;
    job.progress.miscounted = true;
    return false;
  }
  if (DecodedBytes(size, QImage::toPixelFormat(format).bitsPerPixel()) > job.limits->maxBytes) {
    job.error.fault = TPictureFault::TooLarge;
    return false;
  }
  if (job.limits->applyOrientation) {
    for (jpeg_saved_marker_ptr m = c.marker_list; m != nullptr; m = m->next) {
      if (m->marker == JPEG_APP0 + 1 && job.orientation == 0)
        job.orientation = ExifOrientation(m->data, m->data_length);
    }
  }
  jpeg_start_decompress(&c);
  job.image = FreshImage(QSize(static_cast<int>(c.output_width), static_cast<int>(c.output_height)), format);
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

void DecodeJpeg(QByteArrayView bytes, const TPictureWork& counted, const CpuDeadline& deadline, TDecodedPicture& out) {
  JpegJob job;
  job.bytes = bytes;
  job.limits = &out.limits;
  job.out = &out;
  job.cinfo.err = jpeg_std_error(&job.error.mgr);
  job.error.mgr.error_exit = JpegExit;
  job.error.mgr.emit_message = JpegMessage;
  job.progress.mgr.progress_monitor = JpegProgressed;
  job.progress.deadline = &deadline;
  job.progress.countedScans = counted.scans;
  job.progress.countedWork = counted.scanWork;
  const bool decoded = RunJpeg(job);
  out.miscounted = job.progress.miscounted;
  out.scansDecoded = job.cinfo.input_scan_number;
  // Made or not (the library's state is empty until it is made).
  jpeg_destroy_decompress(&job.cinfo);
  if (!decoded) {
    out.fault = job.error.fault;
    return;
  }
  out.image = job.orientation > 1 ? Oriented(std::move(job.image), job.orientation) : std::move(job.image);
  out.fault = TPictureFault::None;
}

// --- GIF, through giflib -------------------------------------------------------------

// giflib decodes the first frame line by line and leaves the rest of its
// codes unexpanded (it passes over them block by block once the frame is
// full); nothing after the first frame is read. Its work is that of the
// frame's pixels, the clear codes before the frame is full (each resets the
// library's table of 4,096 codes) and the bytes: picture_work.h counts them.
// The picture is made as Qt's reader makes it: the logical screen (or the
// frame's reach where the screen declares no size), 32-bit colour with an
// alpha channel when a graphic control before the frame names a
// transparent colour; a frame that does not cover the screen is laid on the
// screen filled with the transparent colour, else the background colour of
// the global colour table; pixels beyond the screen are left out. Any error
// of the library is an unreadable picture.

// The bytes as giflib asks for them; none once the net's time has passed
// (looked at every kBytesPerLook bytes given).
struct GifSource {
  QByteArrayView bytes;
  const CpuDeadline* deadline = nullptr;
  qsizetype at = 0;
  qsizetype nextLook = 0;
  bool stopped = false;
};

int GifRead(GifFileType* gif, GifByteType* into, int wanted) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  if (s->stopped || wanted <= 0 || into == nullptr) return 0;
  if (s->at >= s->nextLook) {
    s->nextLook = s->at + kBytesPerLook;
    if (s->deadline->Passed()) {
      s->stopped = true;
      return 0;
    }
  }
  const qsizetype n = std::min<qsizetype>(wanted, s->bytes.size() - s->at);
  if (n <= 0) return 0;
  std::memcpy(into, s->bytes.data() + s->at, static_cast<size_t>(n));
  s->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() { DGifCloseFile(gif, nullptr); }
};

// The colour of index `i` of `map` (of `colours` entries) as Qt's reader
// gives it: none past the map, the transparent index without its alpha.
QRgb GifColour(const ColorMapObject* map, int i, int transparent) {
  if (map == nullptr || i >= map->ColorCount) return 0;
  const GifColorType& c = map->Colors[i];
  const QRgb rgb = qRgb(c.Red, c.Green, c.Blue);
  return i == transparent ? rgb & 0x00FFFFFFu : rgb;
}

// The first frame decoded onto its screen; false where giflib failed.
bool DecodeGifFrame(GifFileType* gif, int transparent, const TPictureWork& counted, GifSource& source, QImage& image) {
  const GifImageDesc& d = gif->Image;
  const int left = d.Left, top = d.Top, fw = d.Width, fh = d.Height;
  if (left < 0 || top < 0 || fw < 0 || fh < 0) return false;
  const int sw = gif->SWidth > 0 ? gif->SWidth : left + fw;
  const int sh = gif->SHeight > 0 ? gif->SHeight : top + fh;
  // The screen counted is the one made.
  if (QSize(sw, sh) != counted.size) return false;
  image = FreshImage(QSize(sw, sh), transparent >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return false;
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  QRgb fill = 0;
  if (left > 0 || top > 0 || fw < sw || fh < sh) {
    if (transparent >= 0) {
      fill = GifColour(map, transparent, transparent);
    } else if (gif->SColorMap != nullptr) {
      fill = GifColour(map, gif->SBackGroundColor, transparent);
    }
  }
  image.fill(fill);
  if (fw == 0 || fh == 0) return true;
  std::vector<GifPixelType> line(static_cast<size_t>(fw));
  // The rows in the order they are stored: four passes when interlaced.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  uint64_t sinceLook = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const int first = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
    for (int row = first; row < fh; row += step) {
      if (DGifGetLine(gif, line.data(), fw) == GIF_ERROR) return false;
      sinceLook += static_cast<uint64_t>(fw);
      if (sinceLook >= kPixelsPerLook) {
        sinceLook = 0;
        if (source.deadline->Passed()) {
          source.stopped = true;
          return false;
        }
      }
      const int y = top + row;
      if (y >= sh) continue;
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      const int across = std::min(fw, sw - left);
      for (int x = 0; x < across; ++x) out[left + x] = GifColour(map, line[static_cast<size_t>(x)], transparent);
    }
  }
  return true;
}

void DecodeGif(QByteArrayView bytes, const TPictureWork& counted, const CpuDeadline& deadline, TDecodedPicture& out) {
  GifSource source;
  source.bytes = bytes;
  source.deadline = &deadline;
  int error = 0;
  GifFileType* gif = DGifOpen(&source, GifRead, &error);
  bool decoded = false;
  QImage image;
  if (gif != nullptr) {
    const GifCloser closer{gif};
    int transparent = -1;
    bool failed = false;
    while (!failed) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
        // A graphic control: its flags, delay and transparent index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
          transparent = (block[1] & 1) != 0 ? block[4] : -1;
        }
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) failed = true;
          if (failed) break;
        }
        continue;
      }
      // The end, or a frame: only the first is read.
      if (type == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) != GIF_ERROR) {
        decoded = DecodeGifFrame(gif, transparent, counted, source, image);
      }
      break;
    }
  }
  if (source.stopped) {
    out.fault = TPictureFault::TooSlow;
    return;
  }
  if (!decoded) return;
  out.image = std::move(image);
  out.fault = TPictureFault::None;
}

// --- PNG and BMP, through Qt's readers ---------------------------------------------

// The picture's bytes as a device that gives none once the net's time has
// passed: the reader reading from it fails there. It looks at the clock
// once every kBytesPerLook bytes it gives (a read of the clock is a system
// call, and Qt's readers read a byte at a time where a format is coded so:
// a run-length coded BMP), and is read through Qt's buffer of the device,
// which asks for 16 KiB at a time.
class NettedBytes : public QIODevice {
 public:
  NettedBytes(QByteArrayView bytes, const CpuDeadline& deadline) : bytes_(bytes), deadline_(deadline) {}
  bool isSequential() const override { return false; }
  qint64 size() const override { return bytes_.size(); }
  bool Stopped() const { return stopped_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (stopped_) return -1;
    // Qt asks for nothing, into no buffer, once its own buffer is empty.
    if (max <= 0 || data == nullptr) return 0;
    if (given_ >= nextLook_) {
      nextLook_ = given_ + kBytesPerLook;
      if (deadline_.Passed()) {
        stopped_ = true;
        return -1;
      }
    }
    const qint64 at = pos();
    if (at >= bytes_.size()) return 0;
    const qint64 n = std::min(max, bytes_.size() - at);
    std::memcpy(data, bytes_.data() + at, static_cast<size_t>(n));
    given_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArrayView bytes_;
  const CpuDeadline& deadline_;
  qint64 given_ = 0;
  qint64 nextLook_ = 0;
  bool stopped_ = false;
};

void DecodeWithQt(QByteArrayView bytes, const TPictureWork& counted, const CpuDeadline& deadline,
                  TDecodedPicture& out) {
  NettedBytes device(bytes, deadline);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device, out.format);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  // Qt's own limit on what a reader allocates, in whole megabytes (0 would
  // be none: a budget below a megabyte is held by the check below).
  const uint64_t mb = (out.limits.maxBytes + (uint64_t{1} << 20) - 1) >> 20;
  reader.setAllocationLimit(static_cast<int>(std::clamp<uint64_t>(mb, 1, INT32_MAX)));
  QImage image;
  if (counted.format == "bmp") {
    // Qt's reader of BMPs leaves the pixels it is not given as the memory
    // held them: those a run-length code jumps over, those of a file cut
    // short. It draws into a picture of its size and format when it is given
    // one: the picture, cleared, is made here, in the format the reader
    // names from the header (32-bit colour with alpha for a BMP with an
    // alpha mask), else the one its bits give.
    const int bits = counted.bitsStored;
    QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid) {
      format = bits == 1 ? QImage::Format_Mono : bits <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32;
    }
    image = FreshImage(counted.size, format);
    if (image.isNull()) {
      out.fault = TPictureFault::TooLarge;
      return;
    }
    image.fill(0);
  } else {
    // Qt's reader of PNGs draws into a picture of its size and format too.
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Invalid) image = FreshImage(counted.size, format);
  }
  const bool read = reader.read(&image);
  if (device.Stopped()) {
    out.fault = TPictureFault::TooSlow;
    return;
  }
  if (!read || image.isNull()) return;
  // The picture made is the one counted, or smaller (a GIF's screen is
  // counted to hold its first frame wherever it lies).
  if (image.width() > out.size.width() || image.height() > out.size.height()) {
    out.miscounted = true;
    out.fault = TPictureFault::TooMuchWork;
    return;
  }
  const uint64_t made = DecodedBytes(image.size(), image.depth());
  if (made > out.limits.maxBytes) {
    out.bytes = made;
    out.fault = TPictureFault::TooLarge;
    return;
  }
  out.image = std::move(image);
  out.fault = TPictureFault::None;
}

// The decode of the picture's bytes, its net running from `start` (before
// its file was read).
TDecodedPicture Decode(QByteArrayView bytes, const TPictureLimits& limits, std::chrono::nanoseconds start) {
  TDecodedPicture out;
  out.limits = limits;
  const TPictureWork counted = CountPictureWork(bytes);
  out.format = counted.format;
  out.work = counted.work;
  out.scans = counted.scans;
  out.net = NetOf(counted.work, limits);
  out.spent = static_cast<uint64_t>(bytes.size()) * kWorkPerFileByte;
  if (counted.readable) {
    out.size = counted.size;
    out.bytes = DecodedBytes(counted.size, counted.bitsPerPixel);
    const CpuDeadline deadline(start, out.net);
    if (out.bytes > limits.maxBytes) {
      out.fault = TPictureFault::TooLarge;
    } else if (counted.format == "jpeg" && counted.scans > limits.maxScans) {
      out.fault = TPictureFault::TooManyScans;
    } else if (counted.work > limits.maxWork) {
      out.fault = TPictureFault::TooMuchWork;
    } else if (out.net <= std::chrono::nanoseconds::zero()) {
      out.fault = TPictureFault::TooSlow;
    } else {
      out.spent = counted.work;
      if (counted.format == "jpeg") {
        DecodeJpeg(bytes, counted, deadline, out);
      } else if (counted.format == "gif") {
        DecodeGif(bytes, counted, deadline, out);
      } else {
        DecodeWithQt(bytes, counted, deadline, out);
      }
      out.clockReads = deadline.Reads();
    }
  }
  if (!out.Decoded()) out.image = QImage();
  out.cpu = platform::ThreadCpuTime() - start;
  return out;
}

}  // namespace

TDecodedPicture DecodePicture(QByteArrayView bytes, const TPictureLimits& limits) {
  return Decode(bytes, limits, platform::ThreadCpuTime());
}

TDecodedPicture DecodePictureFile(const std::filesystem::path& file, uint64_t maxFileBytes,
                                  const TPictureLimits& limits) {
  const std::chrono::nanoseconds start = platform::ThreadCpuTime();
  TDecodedPicture none;
  none.limits = limits;
  TPictureFile opened(file);
  if (!opened.Opened()) return none;
  none.fileBytes = opened.Size();
  none.maxFileBytes = maxFileBytes;
  if (opened.Size() > maxFileBytes) {
    none.fault = TPictureFault::FileTooLarge;
    return none;
  }
  // Its bytes alone, read and walked, count more than the budget: it is
  // not read.
  if (opened.Size() > limits.maxWork / kWorkPerFileByte) {
    none.fault = TPictureFault::TooMuchWork;
    none.work = opened.Size() * kWorkPerFileByte;
    return none;
  }
  const QByteArray bytes = opened.Read(maxFileBytes);
  TDecodedPicture decoded = Decode(bytes, limits, start);
  decoded.fileBytes = none.fileBytes;
  decoded.maxFileBytes = maxFileBytes;
  return decoded;
}

std::string PictureFaultText(const TDecodedPicture& picture) {
  auto mb = [](uint64_t bytes) { return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MB"; };
  // Millions of a count, up, and of a bound, down.
  auto millions = [](uint64_t work) { return std::to_string((work + 999'999) / 1'000'000); };
  auto bound = [](uint64_t limit) { return std::to_string(limit / 1'000'000); };
  // Megabytes of 2^20 bytes to a tenth, rounded half to even; a size past
  // its limit at least a tenth above it (it never reads as the limit).
  auto tenthsOf = [](uint64_t bytes) {
    constexpr uint64_t kMegabyte = uint64_t{1} << 20;
    const uint64_t scaled = std::min<uint64_t>(bytes, UINT64_MAX / 10) * 10;
    const uint64_t t = scaled / kMegabyte, rest = scaled % kMegabyte;
    return t + (rest * 2 > kMegabyte || (rest * 2 == kMegabyte && t % 2 == 1) ? 1 : 0);
  };
  auto megabytes = [&](uint64_t bytes, uint64_t past) {
    uint64_t t = tenthsOf(bytes);
    if (past > 0 && bytes > past) t = std::max(t, tenthsOf(past) + 1);
    return std::to_string(t / 10) + (t % 10 != 0 ? "." + std::to_string(t % 10) : "");
  };
  switch (picture.fault) {
    case TPictureFault::None: return "decoded";
    case TPictureFault::Unreadable: return "not a PNG, JPEG, GIF or BMP picture that can be read";
    case TPictureFault::TooLarge:
      return std::to_string(picture.size.width()) + " x " + std::to_string(picture.size.height()) +
             " pixels would take more than the " + mb(picture.limits.maxBytes) + " it may take decoded";
    case TPictureFault::TooManyScans:
      return std::to_string(picture.scans) + " scans, more than " + std::to_string(picture.limits.maxScans);
    case TPictureFault::TooMuchWork:
      if (picture.miscounted) return "its decoder met more work than its bytes count";
      return "decoding it would take " + millions(picture.work) + " million units of work, more than the " +
             bound(picture.limits.maxWork) + " million it may take";
    case TPictureFault::FileTooLarge:
      return "its file of " + megabytes(picture.fileBytes, picture.maxFileBytes) + " MB is larger than the " +
             megabytes(picture.maxFileBytes, 0) + " MB that are read";
    case TPictureFault::TooSlow:
      return "its decoding was stopped after " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(picture.net).count()) +
             " ms of processor time, far more than its work takes";
  }
  return {};
}

}  // namespace velta::imaging
