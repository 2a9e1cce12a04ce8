// A program that makes a design view on the installation named by
// VELTA_ROOT and ends at once, before the view's check of the platform's
// OpenGL has finished. "closed": the view is destroyed before the
// application, as when a user closes the main window right after start-up;
// "leaked": the view is never destroyed and only the application goes.
// A second argument "started": the program starts the check itself before
// it makes the view, as the main program does, so that the check also
// makes the views' picture context ready.
// Exit code 0 when it ended normally.
#include <QApplication>
#include <cstring>

#include "app/design_view/form_grafik.h"
#include "design/model/backend.h"

int main(int argc, char** argv) {
  const bool leaked = argc > 1 && std::strcmp(argv[1], "leaked") == 0;
  const bool started = argc > 2 && std::strcmp(argv[2], "started") == 0;
  QApplication app(argc, argv);
  if (started) velta::app::StarteOpenGLPruefung();
  velta::design::TFormBackendMain backend;
  if (leaked) {
    new velta::app::TFormGrafik(backend);
  } else {
    velta::app::TFormGrafik view(backend);
  }
  return 0;
}
