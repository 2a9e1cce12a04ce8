#include "start/changelog_browser.h"

#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>
#include <QTextDocument>

namespace velta::start {

TChangelogBrowser::TChangelogBrowser(QWidget* parent)
    : QTextBrowser(parent), pictures_(std::make_unique<TChangelogPictures>()) {}

void TChangelogBrowser::SetFolder(const std::filesystem::path& folder) {
  pictures_ = std::make_unique<TChangelogPictures>(folder);
  pixmaps_.clear();
}

void TChangelogBrowser::TakePictures(std::unique_ptr<TChangelogPictures> pictures) {
  pictures_ = std::move(pictures);
  pixmaps_.clear();
}

void TChangelogBrowser::FitViewport() {
  setViewportMargins(0, 0, 0, 0);  // places the page area in the browser as it stands
  QWidget* area = viewport();
  QResizeEvent resized(area->size(), QSize());
  QCoreApplication::sendEvent(area, &resized);
  area->setAttribute(Qt::WA_PendingResizeEvent, false);
}

QVariant TChangelogBrowser::loadResource(int type, const QUrl& name) {
  // Only pictures. A refused resource is never a missing one: for a missing
  // one the document would read a local file itself, and for a missing
  // picture the browser would read the file the name gives, wherever it is.
  if (type != QTextDocument::ImageResource) return QByteArray();
  const QImage image = pictures_->Picture(name);
  auto it = pixmaps_.find(image.cacheKey());
  if (it == pixmaps_.end()) it = pixmaps_.emplace(image.cacheKey(), QPixmap::fromImage(image)).first;
  return it->second;
}

}  // namespace velta::start
