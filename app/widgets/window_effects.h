// Window effects shared by the programs: the fade-out of a window that is
// being hidden, and hints that stay while the mouse rests on their control.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace velta::app {

// The blend of a window that hides (milliseconds).
inline constexpr int kFadeOutMs = 168;

// Whether the platform can change a window's opacity (the offscreen platform
// of the tests cannot: effects then end at once).
bool WindowOpacitySupported();

// Fades the top-level window out over `ms` milliseconds before it is hidden.
// The blend runs on the user-interface thread without taking user input
// (the window is going away) and ends with the opacity at 0; the caller hides
// the window and calls RestoreWindowOpacity afterwards so that a later show is
// not invisible. `step` replaces the opacity setter (tests).
void FadeOutWindow(QWidget* window, int ms, const std::function<void(double)>& step = {});
void RestoreWindowOpacity(QWidget* window);

// An application-wide event filter that shows each control's hint without a
// hiding timer: the hint stays until the mouse leaves its control.
class TStayingHints : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The display time given to a hint (longer than anyone rests the mouse).
  static constexpr int kDisplayMs = 24 * 60 * 60 * 1000;
  // Installs one filter on the application (once per process).
  static void Install();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace velta::app
