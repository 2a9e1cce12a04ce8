#include "start/changelog_browser.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QResizeEvent>
#include <QTextDocument>
#include <exception>

#include "platform/files.h"

namespace velta::start {

TChangelogBrowser::TChangelogBrowser(QWidget* parent) : QTextBrowser(parent), empty_(1, 1) {
  empty_.fill(Qt::transparent);
}

void TChangelogBrowser::FitViewport() {
  setViewportMargins(0, 0, 0, 0);  // places the page area in the browser as it stands
  QWidget* area = viewport();
  QResizeEvent resized(area->size(), QSize());
  QCoreApplication::sendEvent(area, &resized);
  area->setAttribute(Qt::WA_PendingResizeEvent, false);
}

QVariant TChangelogBrowser::loadResource(int type, const QUrl& name) {
  // Only pictures, and only plain names of files in the change-log folder.
  // A refused resource is never a missing one: for a missing one the
  // document would read a local file itself, and for a missing picture the
  // browser would read the file the name gives, wherever it is. A query or
  // fragment of the name ("big.png?1") names the same file.
  if (type != QTextDocument::ImageResource) return QByteArray();
  if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("file")) return empty_;
  const QString file = name.isLocalFile() ? name.toLocalFile() : name.path();
  const std::filesystem::path p(file.toStdU16String());
  const std::u16string leaf = p.filename().u16string();
  if (folder_.empty() || leaf.empty() || !platform::IsPlainFileName(leaf)) return empty_;
  if (p.has_parent_path() && p.parent_path() != folder_ && p.parent_path() != std::filesystem::path(u".")) {
    return empty_;
  }
  return Picture(leaf);
}

QPixmap TChangelogBrowser::Picture(const std::u16string& leaf) {
  const auto known = pictures_.find(leaf);
  if (known != pictures_.end()) return known->second;
  QPixmap& picture = pictures_[leaf];
  picture = empty_;
  QByteArray bytes;
  try {
    // Opened in the folder: a link out of it is not followed.
    const auto read = platform::ReadFileInFolder(folder_, leaf, static_cast<uint64_t>(kMaxChangelogPictureBytes));
    bytes = QByteArray(reinterpret_cast<const char*>(read.data()), static_cast<qsizetype>(read.size()));
  } catch (const std::exception&) {
    return picture;
  }
  // The size is read from the picture's header before any pixel is.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg" && format != "gif" && format != "bmp") return picture;
  const QSize size = reader.size();
  if (size.width() <= 0 || size.height() <= 0) return picture;
  if (qint64{size.width()} * size.height() > kMaxChangelogPicturePixels - pixels_) return picture;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return picture;
  const qint64 read = qint64{image.width()} * image.height();
  if (read > kMaxChangelogPicturePixels - pixels_) return picture;
  pixels_ += read;
  ++decoded_;
  picture = QPixmap::fromImage(std::move(image));
  return picture;
}

}  // namespace velta::start
