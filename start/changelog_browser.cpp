#include "start/changelog_browser.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>
#include <QStringList>
#include <QTextDocument>
#include <algorithm>

#include "app/widgets/ui_texts.h"
#include "platform/files.h"
#include "platform/process.h"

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
  const std::chrono::nanoseconds start = platform::ThreadCpuTime();
  // Opened in the folder: a link out of it is not followed. A file whose
  // bytes count more than the work left is not read.
  imaging::TDecodedPicture decoded =
      imaging::DecodePictureFile(folder_ / leaf, static_cast<uint64_t>(kMaxChangelogPictureBytes), budget_.Limits());
  budget_.Spend(decoded);
  if (decoded.Decoded()) {
    pixels_ += qint64{decoded.image.width()} * decoded.image.height();
    ++decoded_;
    picture = QPixmap::fromImage(std::move(decoded.image));
  } else if (decoded.Refused()) {
    decoded.image = QImage();
    refused_.push_back({leaf, std::move(decoded)});
  }
  spent_ += platform::ThreadCpuTime() - start;
  return picture;
}

QString TChangelogBrowser::RefusedPicturesText(int named) const {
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

}  // namespace velta::start
