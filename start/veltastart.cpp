// The start centre: tells the update client that it runs, shows its window
// and runs the message loop; at the end the client hears that it closed.
// Run with --changelog-layout it is the process that lays a change-log page
// out on trial for its own window (changelog_layout.h), and nothing else.
#include <QApplication>
#include <QFont>
#include <cstring>

#include "app/widgets/message_service.h"
#include "app/widgets/update_tracking.h"
#include "start/changelog_layout.h"
#include "start/start_main.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], velta::start::kChangelogLayoutArgument) == 0) {
    return velta::start::RunChangelogLayout();
  }
  // This very program, whatever becomes of its file while it runs.
  velta::start::SetChangelogLayoutProgram("/proc/self/exe");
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
