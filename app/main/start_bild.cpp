/*
 * Draws the start picture in memory and shows it before the event loop runs. Bild paints the whole
 * picture, the constructor hands it to the splash screen, and ZeigeSofort handles events itself
 * until the window is exposed or the time is up.
 */
#include "app/main/start_bild.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "app/widgets/colors.h"

namespace velta::app {

namespace {

constexpr int kBreite = 400;
constexpr int kHoehe = 190;
constexpr int kBalken = 86;  // the main window's top bar is as high

}  // namespace

QPixmap TStartBild::Bild(const QString& version) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal r = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  // At a ratio of 2 the pixmap has 800 x 380 pixels, while the drawing below still counts in 400 x
  // 190.
  QPixmap pm(QSize(kBreite, kHoehe) * r);
  pm.setDevicePixelRatio(r);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.fillRect(QRect(0, 0, kBreite, kBalken), BgrColor(kBarColour));
  p.setPen(QColor(200, 200, 200));
  // A one pixel outline reaches one pixel beyond its rectangle's size, hence the -1.
  p.drawRect(QRect(0, 0, kBreite - 1, kHoehe - 1));
  QFont name(QStringLiteral("DejaVu Sans"));
  name.setPixelSize(34);
  name.setBold(true);
  p.setFont(name);
  p.setPen(Qt::white);
  p.drawText(QRect(24, 0, kBreite - 48, kBalken), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velta"));
  QFont text(QStringLiteral("DejaVu Sans"));
  text.setPixelSize(13);
  p.setFont(text);
  p.setPen(QColor(80, 80, 80));
  QString zeile = QStringLiteral("Veltaplan");
  if (!version.isEmpty()) zeile += QLatin1Char(' ') + version;
  p.drawText(QRect(24, kBalken + 20, kBreite - 48, 24), Qt::AlignLeft | Qt::AlignVCenter, zeile);
  return pm;
}

TStartBild::TStartBild(const QString& version) : QSplashScreen(Bild(version)) {
  setObjectName(QStringLiteral("StartBild"));
  // It never keeps the program running: closing the main window ends it.
  setAttribute(Qt::WA_QuitOnClose, false);
}

void TStartBild::ZeigeSofort(int hoechstens_ms) {
  show();
  QElapsedTimer t;
  t.start();
  // The window is painted when the server has exposed it.
  while (t.elapsed() < hoechstens_ms && (windowHandle() == nullptr || !windowHandle()->isExposed())) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // Paints at once instead of queueing, since the caller may not return to the event loop soon.
  repaint();
}

}  // namespace velta::app
