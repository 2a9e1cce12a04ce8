#include "start/changelog_pictures.h"

#include <QByteArray>
#include <QStringList>

#include "app/widgets/ui_texts.h"
#include "platform/files.h"
#include "platform/process.h"

namespace velta::start {

TChangelogPictures::TChangelogPictures(std::filesystem::path folder)
    : folder_(std::move(folder)), empty_(1, 1, QImage::Format_ARGB32_Premultiplied) {
  empty_.fill(Qt::transparent);
}

QImage TChangelogPictures::Picture(const QUrl& name) {
  // Only plain names of files in the change-log folder. A query or fragment
  // of the name ("big.png?1") names the same file.
  if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("file")) return empty_;
  const QString file = name.isLocalFile() ? name.toLocalFile() : name.path();
  const std::filesystem::path p(file.toStdU16String());
  const std::u16string leaf = p.filename().u16string();
  if (folder_.empty() || leaf.empty() || !platform::IsPlainFileName(leaf)) return empty_;
  if (p.has_parent_path() && p.parent_path() != folder_ && p.parent_path() != std::filesystem::path(u".")) {
    return empty_;
  }
  const std::chrono::nanoseconds start = platform::ThreadCpuTime();
  const int before = budget_.FilesDecoded();
  // Opened in the folder: a link out of it is not followed. A file whose
  // bytes count more than the work left is not read.
  const imaging::TDecodedPicture& decoded =
      budget_.DecodeFile(folder_ / leaf, static_cast<uint64_t>(kMaxChangelogPictureBytes));
  if (budget_.FilesDecoded() > before) {
    if (decoded.Decoded()) {
      pixels_ += qint64{decoded.image.width()} * decoded.image.height();
      ++decoded_;
    } else if (decoded.Refused()) {
      imaging::TDecodedPicture refused = decoded;
      refused.image = QImage();
      refused_.push_back({leaf, std::move(refused)});
    }
  }
  spent_ += platform::ThreadCpuTime() - start;
  return decoded.Decoded() ? decoded.image : empty_;
}

QString TChangelogPictures::RefusedPicturesText(int named) const {
  QStringList lines;
  for (const TRefusedPicture& r : refused_) {
    if (lines.size() >= named) break;
    const QString name = QString::fromStdU16String(r.name);
    // Out of work or room: the page's work or pixels for its pictures,
    // which bound each.
    switch (r.picture.fault) {
      case imaging::TPictureFault::TooMuchWork:
        if (r.picture.miscounted) {
          lines << app::PictureRefusal(name, r.picture);
        } else {
          lines << app::OwnText(app::TOwnText::PicturesOutOfWork)
                       .arg(name, app::FormatMillions(r.picture.limits.maxWork, false),
                            app::FormatMillions(kChangelogPictureWork, false));
        }
        break;
      case imaging::TPictureFault::TooLarge:
        lines << app::OwnText(app::TOwnText::PicturesOutOfRoom)
                     .arg(name, app::FormatWhole(r.picture.size.width()), app::FormatWhole(r.picture.size.height()),
                          app::FormatMegabytes(r.picture.limits.maxBytes),
                          app::FormatMegabytes(static_cast<uint64_t>(kMaxChangelogPicturePixels) *
                                               imaging::kPictureBytesPerPixel));
        break;
      default: lines << app::PictureRefusal(name, r.picture); break;
    }
  }
  const auto more = static_cast<qsizetype>(refused_.size()) - lines.size();
  if (more > 0) lines << app::OwnText(app::TOwnText::MorePicturesRefused).arg(app::FormatWhole(more));
  return lines.join(QLatin1Char('\n'));
}

void TChangelogDocument::Seal() {
  // One pixmap a file, shared by its names.
  std::map<qint64, QPixmap> files;
  for (const auto& [name, image] : images_) {
    auto it = files.find(image.cacheKey());
    if (it == files.end()) it = files.emplace(image.cacheKey(), QPixmap::fromImage(image)).first;
    shown_[name] = it->second;
  }
  images_.clear();
  sealed_ = true;
  pictures_ = nullptr;
}

std::map<QString, QSize> TChangelogDocument::PictureSizes() const {
  std::map<QString, QSize> sizes;
  for (const auto& [name, image] : images_) {
    if (!image.size().isEmpty()) sizes[name] = image.size();
  }
  return sizes;
}

QVariant TChangelogDocument::loadResource(int type, const QUrl& name) {
  // Only pictures. A refused resource is never a missing one: for a missing
  // one the document would read a local file itself.
  if (type != QTextDocument::ImageResource) return QByteArray();
  const QString key = name.toString();
  if (sealed_) {
    if (const auto it = shown_.find(key); it != shown_.end()) return it->second;
    if (!empty_) {
      empty_ = QPixmap(1, 1);
      empty_->fill(Qt::transparent);
    }
    return *empty_;
  }
  if (const auto it = images_.find(key); it != images_.end()) return it->second;
  const QImage image = pictures_->Picture(name);
  images_[key] = image;
  return image;
}

}  // namespace velta::start
