// The text browser of the change-log window. It shows the page's document
// (changelog_pictures.h), whose pictures were read with the page outside the
// window's thread, and reports on them; asked for a resource itself, it
// loads nothing from outside the change-log folder (a picture opened in the
// folder, a link followed only to a file of the folder itself), each file
// read and decoded once whatever the names given it, within the budget of
// pixels and of counted work of a page's pictures.
#pragma once

#include <QPixmap>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "start/changelog_pictures.h"

namespace velta::start {

class TChangelogBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit TChangelogBrowser(QWidget* parent = nullptr);
  // The folder of its pictures (a page's pictures read so far are let go).
  void SetFolder(const std::filesystem::path& folder);
  QVariant loadResource(int type, const QUrl& name) override;
  // The pictures of the page it shows, read with the page.
  void TakePictures(std::unique_ptr<TChangelogPictures> pictures);

  // Gives the page area its width at the browser's present size now, not
  // only when the browser is shown, so that a document laid out before is
  // laid out at the width it is shown at, and laid out once: the browser
  // lays its page out anew when its page area is resized, which for a hidden
  // browser happens when it is shown, and so happens here instead.
  void FitViewport();

  // The picture files read and decoded so far, and their pixels.
  int DecodedPictures() const { return pictures_->DecodedPictures(); }
  qint64 DecodedPixels() const { return pictures_->DecodedPixels(); }
  // The pictures refused for their cost, in the order they were asked for,
  // the processor time that reading and decoding the page's pictures took,
  // and their work counted so far.
  const std::vector<TRefusedPicture>& RefusedPictures() const { return pictures_->RefusedPictures(); }
  std::chrono::nanoseconds DecodeTime() const { return pictures_->DecodeTime(); }
  uint64_t DecodeWork() const { return pictures_->DecodeWork(); }
  // What the window says of the refused pictures (TChangelogPictures).
  QString RefusedPicturesText(int named = 3) const { return pictures_->RefusedPicturesText(named); }

 private:
  std::unique_ptr<TChangelogPictures> pictures_;
  // One pixmap a picture file, shared by its names.
  std::map<qint64, QPixmap> pixmaps_;
};

}  // namespace velta::start
