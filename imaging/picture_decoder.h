// The one way a picture from outside becomes pixels: the change log's and
// the catalogue's pictures, those of the report's templates and data, and
// those of a finished report's pages all go through DecodePicture. A PNG,
// JPEG, GIF or BMP picture, told by its first bytes (nothing else is
// decoded), is decoded within bounds that hold inside the decoder, not only
// between pictures:
// - its decoded size, its width times its height times its bytes per pixel
//   (4 at least: the program holds pictures in 32-bit colour), is checked
//   against a budget before a pixel is decoded; the decoder's own working
//   memory (a progressive JPEG's coefficients) is held to twice the budget;
// - a JPEG's scans are counted from its bytes before the first is decoded
//   (a progressive picture of 4096 x 4096 pixels costs the decoder 13 to 30
//   ms for each scan, by machine, and a scan repeated costs that again for
//   some 33 bytes: 60,000 of them fit into 2 MB), so that one of too many is
//   refused at once; it is decoded by the JPEG library directly, whose
//   progress monitor holds the same bound and stops it past its processor
//   time, out of the library's error exit, wherever it stands;
// - the other formats are decoded by Qt's readers from a device that stops
//   giving them bytes the moment the decode's processor time has passed
//   (they read as they decode, each read some kilobytes apart, so the read
//   that fails ends the decode where it stands), and Qt's allocation limit
//   holds them to the budget as well.
// The processor time is that of the calling thread from the call on. A
// picture that passes a bound is refused alone (its caller leaves its place
// empty and says why); one that is damaged or of another format is
// unreadable, as a missing file is.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velta::imaging {

enum class TPictureFault {
  None,          // decoded
  Unreadable,    // missing, damaged, or not a PNG, JPEG, GIF or BMP picture
  TooLarge,      // its decoded size (or the decoder's memory) passes the budget
  TooManyScans,  // a JPEG of more scans than the limit
  TooSlow,       // its decoding passed the processor time it was given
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
// A picture of 40 million pixels decodes in about half a second.
inline constexpr std::chrono::milliseconds kDefaultPictureTime{1000};

struct TPictureLimits {
  uint64_t maxBytes = kDefaultPictureBytes;
  int maxScans = kMaxPictureScans;
  std::chrono::nanoseconds cpu = kDefaultPictureTime;
  // A JPEG is turned as its Exif orientation says (a camera's photograph
  // stands as it was taken).
  bool applyOrientation = false;
};

struct TDecodedPicture {
  QImage image;  // null unless fault is None
  TPictureFault fault = TPictureFault::Unreadable;
  QByteArray format;               // "png", "jpeg", "gif" or "bmp"; empty for none of them
  QSize size;                      // as its header gives it, once read
  uint64_t bytes = 0;              // its decoded size as counted against the budget
  int scans = 0;                   // of a JPEG: the scans read
  std::chrono::nanoseconds cpu{};  // processor time the decode took
  TPictureLimits limits;           // those it was decoded within

  bool Decoded() const { return fault == TPictureFault::None; }
  // Passed a bound: refused for its cost, not for being no picture.
  bool Refused() const {
    return fault == TPictureFault::TooLarge || fault == TPictureFault::TooManyScans || fault == TPictureFault::TooSlow;
  }
};

TDecodedPicture DecodePicture(QByteArrayView bytes, const TPictureLimits& limits = {});
// A picture file, opened in its folder so that a link out of it is not
// followed (ReadPictureFile), then decoded; a file that cannot be read or
// holds more than `maxFileBytes` is unreadable.
TDecodedPicture DecodePictureFile(const std::filesystem::path& file, uint64_t maxFileBytes,
                                  const TPictureLimits& limits = {});

// Why a refused picture is refused, in English, for logs and errors that
// name the picture themselves ("more than 32 scans").
std::string PictureFaultText(const TDecodedPicture& picture);

}  // namespace velta::imaging
