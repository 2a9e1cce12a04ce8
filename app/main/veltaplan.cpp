// The design program: tells the update client that it runs, creates the main
// window on the installation and runs the message loop.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "app/main/main_window.h"
#include "app/widgets/message_service.h"
#include "app/widgets/update_tracking.h"
#include "app/widgets/user_format.h"

namespace {

// For the start-up benchmark: ends the program as soon as the main window has
// been exposed and painted once.
class ExposeProbe : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      QTimer::singleShot(0, [] { std::_Exit(0); });
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltaplan"));
  QApplication::setApplicationVersion(QStringLiteral(VELTA_VERSION));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  QApplication::setFont(font);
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
      std::fprintf(stderr, "Veltaplan: %s\n", e.what());
      QMessageBox::critical(nullptr, QStringLiteral("Veltaplan"), QString::fromUtf8(e.what()));
      rc = 1;
    }
    if (window) {
      if (qEnvironmentVariableIsSet("VELTA_QUIT_WHEN_SHOWN")) {
        // For the start-up benchmark: end as soon as the window is on screen.
        window->winId();
        window->windowHandle()->installEventFilter(new ExposeProbe(window.get()));
      }
      window->show();
      rc = app.exec();
    }
  }
  tracking.StopTracking();
  return rc;
}
