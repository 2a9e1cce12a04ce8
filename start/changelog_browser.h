// The text browser of the change-log window: it loads nothing from outside
// the change-log folder (a picture is opened in the folder, a link followed
// only to a file of the folder itself), and of that folder only pictures,
// each file read and decoded once whatever the names the page gives it
// ("big.png", "./big.png", "big.png?1" are one file), within a budget of
// pixels.
#pragma once

#include <QPixmap>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <filesystem>
#include <map>
#include <string>

namespace velta::start {

// The pixels of all pictures of one page together: 16.7 million, 64 MB as
// the window holds them (a 2 MB picture file can hold 5000 x 5000 pixels
// of one colour, 100 MB). A picture that does not fit, that is not a PNG,
// JPEG, GIF or BMP picture, or that cannot be read, is shown as an empty
// one.
inline constexpr qint64 kMaxChangelogPicturePixels = qint64{1} << 24;
// A picture file is read up to this size.
inline constexpr qint64 kMaxChangelogPictureBytes = qint64{2} << 20;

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

 private:
  QPixmap Picture(const std::u16string& leaf);

  std::filesystem::path folder_;
  // Each picture file the page named, by its name in the folder; an empty
  // picture for one refused.
  std::map<std::u16string, QPixmap> pictures_;
  QPixmap empty_;
  qint64 pixels_ = 0;
  int decoded_ = 0;
};

}  // namespace velta::start
