// The one application object of a benchmark program over Qt Widgets: on the
// offscreen platform unless a display is there.
#pragma once

#include <QApplication>
#include <string>

namespace velta::bench {

inline QApplication& BenchApplication(const char* program) {
  static int argc = 1;
  static std::string name = program;
  static char* argv[] = {name.data(), nullptr};
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace velta::bench
