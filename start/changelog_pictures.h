// The pictures of one change-log page and the document that shows them.
// A page loads nothing from outside the change-log folder: a picture is a
// plain file name of the folder (a link followed only to a file of the
// folder itself), read and decoded once a file whatever the names the page
// gives it ("big.png", "./big.png", "big.png?1" and a link to it are one
// file), through the program's one decoder of pictures
// (imaging/picture_decoder.h), within the page's total of pixels and of
// counted work (imaging/picture_budget.h): which pictures are shown depends
// on the page and its pictures alone, never on how busy the machine is.
//
// The pictures are read where the page is read, in the window's worker
// (QImage, which any thread may use), and handed to the window with the
// page's document, which shows them from then on without reading any more.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imaging/picture_budget.h"
#include "imaging/picture_decoder.h"

namespace velta::start {

// The pixels of all pictures of one page together: 16.7 million, 64 MB as
// the window holds them (a 2 MB picture file can hold 5000 x 5000 pixels
// of one colour, 100 MB). A picture that is not a PNG, JPEG, GIF or BMP
// picture, or that cannot be read, is shown as an empty one; so is one that
// passes a bound (beyond the pixels left, too many scans, out of work),
// which the window names with the reason.
inline constexpr qint64 kMaxChangelogPicturePixels = qint64{1} << 24;
// A picture file is read up to this size.
inline constexpr qint64 kMaxChangelogPictureBytes = qint64{2} << 20;
// The work (imaging/picture_work.h) that reading and decoding the pictures
// of one page may take in all: 1,000 million units, at most 0.5 s of
// processor time on this machine class, busy, within the page's time. An
// honest progressive picture of 4096 x 4096 pixels counts 420 million of
// it, one of 32 scans of the same size 1,340 million (refused whole). Once
// what is left is less than a picture file's bytes count, the file is not
// read.
inline constexpr uint64_t kChangelogPictureWork = 1'000'000'000;

// A picture of the page refused for its cost.
struct TRefusedPicture {
  std::u16string name;  // its file in the folder, as the page first named it
  imaging::TDecodedPicture picture;
};

class TChangelogPictures {
 public:
  explicit TChangelogPictures(std::filesystem::path folder = {});

  // The picture the page names `name`: an empty picture (1 x 1,
  // transparent) for a name that is no plain file name of the folder, a
  // file that is no picture, or a picture refused; never a missing one (for
  // a missing picture the browser would read the file the name gives
  // itself). Each file is decoded at its first use.
  QImage Picture(const QUrl& name);
  const QImage& Empty() const { return empty_; }

  // The picture files decoded so far, and their pixels.
  int DecodedPictures() const { return decoded_; }
  qint64 DecodedPixels() const { return pixels_; }
  // The uses of picture files: each name looked up once.
  int FileUses() const { return budget_.FileUses(); }
  // The pictures refused for their cost, in the order they were first
  // named, the processor time that reading and decoding them took, and
  // their work counted so far.
  const std::vector<TRefusedPicture>& RefusedPictures() const { return refused_; }
  std::chrono::nanoseconds DecodeTime() const { return spent_; }
  uint64_t DecodeWork() const { return kChangelogPictureWork - budget_.WorkLeft(); }
  // What the window says of the refused pictures, in the interface
  // language: each of the first `named` with its reason, and how many more
  // there are. Empty when none was refused.
  QString RefusedPicturesText(int named = 3) const;

 private:
  std::filesystem::path folder_;
  imaging::TPictureBudget budget_{static_cast<uint64_t>(kMaxChangelogPicturePixels) * imaging::kPictureBytesPerPixel,
                                  kChangelogPictureWork};
  QImage empty_;
  qint64 pixels_ = 0;
  int decoded_ = 0;
  std::vector<TRefusedPicture> refused_;
  std::chrono::nanoseconds spent_{};
};

// The page's document: its pictures come from the page's pictures while it
// is read (in the worker), and from what was read once it is sealed (in the
// window's thread), which reads nothing more.
class TChangelogDocument : public QTextDocument {
  Q_OBJECT

 public:
  // `pictures` (not null) outlives the document's reading.
  explicit TChangelogDocument(TChangelogPictures* pictures) : pictures_(pictures) {}

  // The pictures read so far become the window's: called in the window's
  // thread once the document is there.
  void Seal();
  // The pictures asked for, by the name the page gives them, with their
  // sizes.
  std::map<QString, QSize> PictureSizes() const;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  TChangelogPictures* pictures_;
  std::map<QString, QImage> images_;  // by the name the page gives
  std::map<QString, QPixmap> shown_;  // the same, once sealed
  std::optional<QPixmap> empty_;
  bool sealed_ = false;
};

}  // namespace velta::start
