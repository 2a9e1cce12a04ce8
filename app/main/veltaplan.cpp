// The design program: tells the update client that it runs, creates the main
// window on the installation and runs the message loop.
#include <QApplication>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "app/design_view/form_grafik.h"
#include "app/drawing/material_textures.h"
#include "app/main/main_window.h"
#include "app/main/start_bild.h"
#include "app/widgets/message_service.h"
#include "app/widgets/update_tracking.h"
#include "app/widgets/user_format.h"
#include "platform/memory.h"

namespace {

// For the start-up benchmark: ends the program as soon as the main window has
// been exposed and painted once. It watches from the application, ahead of
// the window's own filters, so that the end comes before any work the window
// posts for after its first picture.
class ExposeProbe : public QObject {
 public:
  ExposeProbe(QWindow* window, QObject* parent) : QObject(parent), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_ && e->type() == QEvent::Expose && window_->isExposed()) {
      QTimer::singleShot(0, [] { std::_Exit(0); });
    }
    return false;
  }

 private:
  QWindow* window_;
};

// For the start-up benchmark: ends the program once an OpenGL area of the
// window (a design view, made after the window is shown) has painted its
// first frame.
class DrawingProbe : public QObject {
 public:
  explicit DrawingProbe(QWidget* window) : QObject(window), window_(window) {
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, [this] {
      for (QOpenGLWidget* gl : window_->findChildren<QOpenGLWidget*>()) {
        if (watched_.contains(gl)) continue;
        watched_ << gl;
        gl->installEventFilter(this);
      }
    });
    timer_.start();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) QTimer::singleShot(0, [] { std::_Exit(0); });
    return false;
  }

 private:
  QWidget* window_;
  QTimer timer_;
  QList<QOpenGLWidget*> watched_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The design views' material pictures are made on a thread of their own
  // while the window is built.
  velta::app::TexturenVorbereiten();
  QApplication::setApplicationName(QStringLiteral("Veltaplan"));
  QApplication::setApplicationVersion(QStringLiteral(VELTA_VERSION));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  QApplication::setFont(font);
  // Something of the program on screen at once: the start picture, until
  // the main window has faded in over it.
  std::unique_ptr<velta::app::TStartBild> start_bild;
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    start_bild = std::make_unique<velta::app::TStartBild>(QStringLiteral(VELTA_VERSION));
    start_bild->ZeigeSofort();
  }
  // The OpenGL driver is loaded on a thread of its own while the window is
  // built; only once the start picture is on screen, because its window
  // waits for the display while the driver is being loaded.
  velta::app::StarteOpenGLPruefung();
  // Numbers and dates shown to the user (edits, views, report) follow the
  // user's regional settings.
  velta::platform::UniFormat() = velta::app::UserFormatSettings();

  velta::app::TUpdateTracking tracking(QCoreApplication::applicationFilePath());
  tracking.StartTracking(velta::app::LoadTrackingSettings(true));

  int rc = 0;
  {
    velta::app::TQtMessageService messages;
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    std::unique_ptr<velta::app::TFormDuebelbemessung> window;
    try {
      window = std::make_unique<velta::app::TFormDuebelbemessung>(messages, args);
    } catch (const std::exception& e) {
      start_bild.reset();
      std::fprintf(stderr, "Veltaplan: %s\n", e.what());
      QMessageBox::critical(nullptr, QStringLiteral("Veltaplan"), QString::fromUtf8(e.what()));
      rc = 1;
    }
    if (window) {
      const QByteArray quit_when = qgetenv("VELTA_QUIT_WHEN_SHOWN");
      if (quit_when == "drawing") {
        // For the start-up benchmark: end once the 3D view has drawn.
        new DrawingProbe(window.get());
      } else if (!quit_when.isEmpty()) {
        // For the start-up benchmark: end as soon as the window is on screen.
        window->winId();
        app.installEventFilter(new ExposeProbe(window->windowHandle(), window.get()));
      }
      if (start_bild) {
        window->UebernimmStartbild(start_bild.get());
        // Once the window has faded in, the start picture (closed by then)
        // goes, and what the start-up took and has freed again (the start
        // picture, the first pictures' buffers, the loading of the
        // libraries) goes back to the system, once.
        QObject::connect(window.get(), &velta::app::TFormDuebelbemessung::Eingeblendet, window.get(), [&start_bild] {
          if (!start_bild) return;
          QWidget* bild = start_bild.release();
          QObject::connect(bild, &QObject::destroyed, [] { velta::platform::ReturnFreeMemory(); });
          bild->deleteLater();
        });
      }
      window->show();
      rc = app.exec();
    }
  }
  tracking.StopTracking();
  return rc;
}
