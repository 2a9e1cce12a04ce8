// The design program's start picture: a small frameless window in the middle
// of the screen with the program's name, shown as soon as the application
// exists, while the main window is built. The main window takes it over when
// it shows: the picture fades out as the window fades in and goes when the
// window is opaque, so that it only ever disappears under the finished
// window.
#pragma once

#include <QSplashScreen>

namespace velta::app {

class TStartBild : public QSplashScreen {
 public:
  // version: shown under the name (empty: none).
  explicit TStartBild(const QString& version);

  // Shows the picture and returns once it is on screen (after its window
  // was exposed and painted), or after `hoechstens_ms` at the latest.
  void ZeigeSofort(int hoechstens_ms = 200);

  // The picture of the window (also for a test that looks at it).
  static QPixmap Bild(const QString& version);
};

}  // namespace velta::app
