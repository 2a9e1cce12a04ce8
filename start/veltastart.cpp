// The start centre: tells the update client that it runs, shows its window
// and runs the message loop; at the end the client hears that it closed.
#include <QApplication>
#include <QFont>

#include "app/widgets/message_service.h"
#include "app/widgets/update_tracking.h"
#include "start/start_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltastart"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  QApplication::setFont(font);

  velta::app::TUpdateTracking tracking(QCoreApplication::applicationFilePath());
  tracking.StartTracking(velta::app::LoadTrackingSettings(true));
  int rc = 0;
  {
    velta::app::TQtMessageService messages;
    velta::start::TfrmVeltaStartMain window(messages);
    window.show();
    rc = app.exec();
  }
  tracking.StopTracking();
  return rc;
}
