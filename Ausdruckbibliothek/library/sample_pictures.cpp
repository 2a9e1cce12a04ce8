// The two pictures of the master template. They are samples of ours, marked
// as such: a logo band across the top of the cover and a strip along the
// bottom of every page.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include "Ausdruckbibliothek/library/print_library.h"
#include "report/picture.h"

namespace velta::print {

namespace {
constexpr int kDotsPerMetre = 11811;  // 300 dpi

QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.setDotsPerMeterX(kDotsPerMetre);
  image.setDotsPerMeterY(kDotsPerMetre);
  image.fill(QColor(0x3C, 0x5A, 0x78));
  return image;
}
}  // namespace

report::PicturePtr SampleLogoPicture() {
  QImage image = Canvas(2480, 300);  // 210 x 25.4 mm
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xE6, 0xEC));
    p.drawRect(0, 280, 2480, 20);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(120);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(180, 0, 2000, 280), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("VELTA  SAMPLE"));
    f.setPixelSize(44);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(180, 190, 2200, 80), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Sample logo of the report template"));
  }
  return report::PictureFromImage(image);
}

report::PicturePtr SampleFooterPicture() {
  QImage image = Canvas(2480, 96);  // 210 x 8.1 mm
  {
    QPainter p(&image);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(40);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(180, 0, 2120, 96), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("SAMPLE footer strip"));
  }
  return report::PictureFromImage(image);
}

}  // namespace velta::print
