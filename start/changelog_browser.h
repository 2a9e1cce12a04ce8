// The text browser of the change-log window: it loads nothing from outside
// the change-log folder (a picture is opened in the folder, a link followed
// only to a file of the folder itself), and of that folder only pictures,
// each file read and decoded once whatever the names the page gives it
// ("big.png", "./big.png", "big.png?1" are one file), through the program's
// one decoder of pictures (imaging/picture_decoder.h), within a budget of
// pixels and of counted work for the page's pictures together
// (imaging/picture_budget.h): which pictures are shown depends on the page
// and its pictures alone, never on how busy the machine is.
#pragma once

#include <QPixmap>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imaging/picture_budget.h"
#include "imaging/picture_decoder.h"

namespace velta::start {

// The pixels of all pictures of one page together: 16.7 million, 64 MB as
// the window holds them (a 2 MB picture file can hold 5000 x 5000 pixels
// of one colour, 100 MB). A picture that is not a PNG, JPEG, GIF or BMP
// picture, or that cannot be read, is shown as an empty one; so is one that
// passes a bound (beyond the pixels left, too many scans, out of time),
// which the window names with the reason.
inline constexpr qint64 kMaxChangelogPicturePixels = qint64{1} << 24;
// A picture file is read up to this size.
inline constexpr qint64 kMaxChangelogPictureBytes = qint64{2} << 20;
// The work (imaging/picture_work.h) that reading and decoding the pictures
// of one page may take in all, apart from the page's layout: 1,000 million
// units, at most 0.5 s of processor time on this machine class, busy. An
// honest progressive picture of 4096 x 4096 pixels counts 420 million of
// it, one of 32 scans of the same size 1,340 million (refused whole). Once
// what is left is less than a picture file's bytes count, the file is not
// read.
inline constexpr uint64_t kChangelogPictureWork = 1'000'000'000;

// A picture of the page refused for its cost.
struct TRefusedPicture {
  std::u16string name;  // its file in the folder
  imaging::TDecodedPicture picture;
};

class TChangelogBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit TChangelogBrowser(QWidget* parent = nullptr);
  void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }
  QVariant loadResource(int type, const QUrl& name) override;

  // Gives the page area its width at the browser's present size now, not
  // only when the browser is shown, so that a document laid out before is
  // laid out at the width it is shown at, and laid out once: the browser
  // lays its page out anew when its page area is resized, which for a hidden
  // browser happens when it is shown, and so happens here instead.
  void FitViewport();

  // The picture files read and decoded so far, and their pixels.
  int DecodedPictures() const { return decoded_; }
  qint64 DecodedPixels() const { return pixels_; }
  // The pictures refused for their cost, in the order they were asked for,
  // the processor time that reading and decoding the page's pictures took,
  // and their work counted so far.
  const std::vector<TRefusedPicture>& RefusedPictures() const { return refused_; }
  std::chrono::nanoseconds DecodeTime() const { return spent_; }
  uint64_t DecodeWork() const { return kChangelogPictureWork - budget_.WorkLeft(); }
  // What the window says of the refused pictures, in the interface
  // language: each of the first `named` with its reason, and how many more
  // there are. Empty when none was refused.
  QString RefusedPicturesText(int named = 3) const;

 private:
  QPixmap Picture(const std::u16string& leaf);

  std::filesystem::path folder_;
  // Each picture file the page named, by its name in the folder; an empty
  // picture for one refused.
  std::map<std::u16string, QPixmap> pictures_;
  QPixmap empty_;
  imaging::TPictureBudget budget_{static_cast<uint64_t>(kMaxChangelogPicturePixels) * imaging::kPictureBytesPerPixel,
                                  kChangelogPictureWork};
  qint64 pixels_ = 0;
  int decoded_ = 0;
  std::vector<TRefusedPicture> refused_;
  std::chrono::nanoseconds spent_{};
};

}  // namespace velta::start
