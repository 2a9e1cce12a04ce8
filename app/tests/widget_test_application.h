// The one application object of the widget tests (offscreen platform), made
// by the first test that needs it; Qt's own locale stays C.
#pragma once

#include <QApplication>
#include <QLocale>

namespace velta::app {

inline void EnsureWidgetTestApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "app_widget_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QLocale::setDefault(QLocale::c());
}

}  // namespace velta::app
