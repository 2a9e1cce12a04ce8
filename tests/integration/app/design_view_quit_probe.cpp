// A program that makes a design view on the installation named by
// VELTA_ROOT and ends at once, before the view's check of the platform's
// OpenGL has finished. "closed": the view is destroyed before the
// application, as when a user closes the main window right after start-up;
// "leaked": the view is never destroyed and only the application goes.
// Exit code 0 when it ended normally.
#include <QApplication>
#include <cstring>

#include "app/design_view/form_grafik.h"
#include "design/model/backend.h"

int main(int argc, char** argv) {
  const bool leaked = argc > 1 && std::strcmp(argv[1], "leaked") == 0;
  QApplication app(argc, argv);
  velta::design::TFormBackendMain backend;
  if (leaked) {
    new velta::app::TFormGrafik(backend);
  } else {
    velta::app::TFormGrafik view(backend);
  }
  return 0;
}
