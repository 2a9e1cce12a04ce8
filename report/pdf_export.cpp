/*
 * Paints the pages of an archive through a PagePainter into a PDF held in memory, and on request
 * writes the finished bytes to a file. One QPainter stays open for the whole document, and the
 * page layout is set before each page starts.
 */
#include "report/pdf_export.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <span>
#include <stdexcept>

#include "platform/files.h"
#include "report/page_painter.h"

namespace velta::report {
namespace {

QPageSize PaperOf(const ArchivePage& p) {
  // The archive holds micrometres, so 210000 becomes 210 mm. ExactMatch keeps Qt from replacing
  // the size with a standard one that is merely close.
  return QPageSize(QSizeF(p.width / 1000.0, p.height / 1000.0), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
}

}  // namespace

QByteArray ArchiveToPdf(const Archive& archive, const std::u16string& title,
                        std::shared_ptr<const PagePictures> pictures) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setTitle(QString::fromStdU16String(title));
    writer.setCreator(QStringLiteral("Velta"));
    if (!archive.pages.empty()) {
      // Beginning the painter starts the first page, so its size must be set before that.
      writer.setPageLayout(QPageLayout(PaperOf(archive.pages[0]), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    }
    QPainter painter;
    if (!painter.begin(&writer)) throw std::runtime_error("the PDF cannot be started");
    PagePainter pages(archive, std::move(pictures));
    // At 1200 dpi this is about 0.0472, so a width of 210000 becomes about 9921 dots.
    const double scale = writer.resolution() / 25400.0;
    for (size_t i = 0; i < archive.pages.size(); ++i) {
      if (i > 0) {
        writer.setPageLayout(QPageLayout(PaperOf(archive.pages[i]), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.newPage();
      }
      pages.paint(painter, static_cast<int>(i), scale);
    }
    painter.end();
  }
  return bytes;
}

void WriteArchivePdf(const Archive& archive, const std::filesystem::path& file, const std::u16string& title,
                     std::shared_ptr<const PagePictures> pictures) {
  // The PDF is complete before the file is touched: an export that throws leaves an existing file
  // as it was.
  const QByteArray pdf = ArchiveToPdf(archive, title, std::move(pictures));
  velta::platform::WriteFileAtomic(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pdf.constData()),
                                                                  static_cast<size_t>(pdf.size())));
}

}  // namespace velta::report
