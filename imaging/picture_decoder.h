// The one way a picture from outside becomes pixels: the change log's and
// the catalogue's pictures, those of the report's templates and data, and
// those of a finished report's pages all go through DecodePicture. A PNG,
// JPEG, GIF or BMP picture, told by its first bytes (nothing else is
// decoded), is shown or refused by what it is, never by how busy the
// machine is:
// - its work is counted from its bytes before a pixel is decoded
//   (picture_work.h: a JPEG's segments as the JPEG library reads them, its
//   scans and their blocks, a PNG's rows and passes, a GIF's screen and
//   frames, a BMP's pixels, every byte), and its decoded size, width times
//   height times bytes a pixel (4 at least: the program holds pictures in
//   32-bit colour); a picture past its budget of either, or a JPEG of more
//   scans than the limit, is refused before it is decoded, in the time of a
//   pass over its bytes;
// - a JPEG is decoded by the JPEG library directly, whose progress monitor
//   counts the scans and their work again as the library reads them (more
//   than the count before is refused); the decoder's own working memory (a
//   progressive JPEG's coefficients) is held to twice the budget; the other
//   formats are decoded by Qt's readers, whose allocation limit holds them
//   to the budget as well;
// - a GIF is decoded by giflib, its first frame only, the codes after the
//   frame's end passed over unexpanded, onto its screen as Qt's reader
//   makes it; the pictures decoded are held in pages of 2 MB (a fresh page
//   of 4 KiB costs this machine class more than its pixels' decoding);
// - the processor time of the calling thread is only a net, far above what
//   the counted work honestly takes (kNetPerUnit for each unit, twenty
//   times the bound of a unit, kMostNanosecondsPerUnit, and over ten times
//   the slowest path measured; and kNetFloor), which stops a decode
//   wherever it stands: in the JPEG library's progress monitor, where the
//   device that gives Qt's reader its bytes, or giflib's reading, stops
//   giving them (looked at once every 16 KiB given), or between a GIF's
//   rows. A picture it stops is refused as such (TooSlow), apart from those
//   refused for their count.
// A picture that passes a bound is refused alone (its caller leaves its
// place empty and says why); one that is damaged or of another format is
// unreadable, as a missing file is. A group of pictures (a page's, a
// template's) decodes each within what is left of its total
// (picture_budget.h).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velta::imaging {

enum class TPictureFault {
  None,          // decoded
  Unreadable,    // missing, damaged, or not a PNG, JPEG, GIF or BMP picture
  TooLarge,      // its decoded size (or the decoder's memory) passes the budget
  TooManyScans,  // a JPEG of more scans than the limit
  TooMuchWork,   // its counted work passes the budget
  TooSlow,       // the processor-time net stopped it: it took far longer than its counted work
  FileTooLarge,  // its file holds more bytes than its reader reads (not read)
};

// A picture is counted at no fewer bytes a pixel than this.
inline constexpr uint64_t kPictureBytesPerPixel = 4;
// 160 MB: 40 million pixels of 32-bit colour (a catalogue photograph has a
// few).
inline constexpr uint64_t kDefaultPictureBytes = uint64_t{160} << 20;
// Encoders write progressive pictures of 6 to 10 scans (the JPEG library's
// own script: 6 for grey, 10 for colour), the most thorough optimisers some
// 20.
inline constexpr int kMaxPictureScans = 32;
// The work a picture may take (picture_work.h): 2,500 million units. A PNG
// of 40 million pixels of 8-bit colour, the most the size budget admits,
// counts 2,080 million and 10 units a byte of its compressed rows (2,180
// million compressed to 10 MB; one compressed to more than some 41 MB is
// refused), a progressive colour photograph of 4,000 x 3,000 pixels (7 MB) 800
// million; a progressive one of 8,000 x 5,000 pixels (23 MB) counts 2,660
// million and is refused. No path of the decoder takes more than
// kMostNanosecondsPerUnit (0.5 ns) a unit at its worst (bench/imaging
// --check): the costliest picture admitted decodes in 1.25 s at most.
inline constexpr uint64_t kDefaultPictureWork = uint64_t{2'500'000'000};
// The net: a decode is stopped once it has taken this much processor time
// for each unit of its counted work, twenty times the bound of a unit
// (kMostNanosecondsPerUnit), and kNetFloor more (for what any decode costs, Qt's
// loading of a format's plug-in the first time among it). A picture of the
// full budget has 25 s.
inline constexpr std::chrono::nanoseconds kNetPerUnit{10};
inline constexpr std::chrono::milliseconds kNetFloor{250};

struct TPictureLimits {
  uint64_t maxBytes = kDefaultPictureBytes;
  uint64_t maxWork = kDefaultPictureWork;
  int maxScans = kMaxPictureScans;
  // The net's time, when given (tests of the net): else kNetPerUnit for each
  // unit of the picture's work and kNetFloor.
  std::optional<std::chrono::nanoseconds> net;
  // A JPEG is turned as its Exif orientation says (a camera's photograph
  // stands as it was taken).
  bool applyOrientation = false;
};

struct TDecodedPicture {
  QImage image;  // null unless fault is None
  TPictureFault fault = TPictureFault::Unreadable;
  QByteArray format;   // "png", "jpeg", "gif" or "bmp"; empty for none of them
  QSize size;          // as its header gives it, once read
  uint64_t bytes = 0;  // its decoded size as counted against the budget
  uint64_t work = 0;   // its work as counted against the budget (0 for a file not read)
  // The work done: all of `work` once its decoding began, the pass over its
  // bytes when it was refused by its count, none when its file was not read.
  uint64_t spent = 0;
  int scans = 0;                   // of a JPEG: the scans counted
  int scansDecoded = 0;            // of a JPEG: the scans the JPEG library read
  std::chrono::nanoseconds cpu{};  // processor time the reading and decoding took
  std::chrono::nanoseconds net{};  // the net it was decoded under
  int clockReads = 0;              // how often the net's clock was read
  TPictureLimits limits;           // those it was decoded within
  // The decoder met more work than was counted (never, for a count that
  // reads the picture as its decoder does; refused as too much work).
  bool miscounted = false;
  // Of a picture file: its size, and the most its reader reads.
  uint64_t fileBytes = 0;
  uint64_t maxFileBytes = 0;

  bool Decoded() const { return fault == TPictureFault::None; }
  // Passed a bound: refused for its cost, not for being no picture.
  bool Refused() const {
    return fault == TPictureFault::TooLarge || fault == TPictureFault::TooManyScans ||
           fault == TPictureFault::TooMuchWork || fault == TPictureFault::TooSlow ||
           fault == TPictureFault::FileTooLarge;
  }
};

TDecodedPicture DecodePicture(QByteArrayView bytes, const TPictureLimits& limits = {});
// A picture file, opened in its folder so that a link out of it is not
// followed (picture_file.h), then decoded. A file that cannot be opened is
// unreadable; one of more than `maxFileBytes` bytes is refused unread as too
// large a file (FileTooLarge, naming its size and the limit); one whose bytes
// alone count more work than the budget is refused as too much work before
// it is read. Its reading counts towards the net.
TDecodedPicture DecodePictureFile(const std::filesystem::path& file, uint64_t maxFileBytes,
                                  const TPictureLimits& limits = {});

// Why a refused picture is refused, in English, for logs and errors that
// name the picture themselves ("more than 32 scans").
std::string PictureFaultText(const TDecodedPicture& picture);

}  // namespace velta::imaging
