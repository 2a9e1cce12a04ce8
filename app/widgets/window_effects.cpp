/*
 * Fades a window out in a blocking loop and takes over the display of tooltips for the whole
 * application. FadeOutWindow computes the opacity from the elapsed time, not from a count of
 * steps, so slow painting makes the fade coarser rather than stretching it step by step.
 * RestoreWindowOpacity undoes its result once the window is hidden.
 */
#include "app/widgets/window_effects.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHelpEvent>
#include <QPointer>
#include <QThread>
#include <QToolTip>
#include <QWidget>

namespace velta::app {

bool WindowOpacitySupported() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void FadeOutWindow(QWidget* window, int ms, const std::function<void(double)>& step) {
  if (!window || !window->isVisible() || ms <= 0) return;
  const bool real = !step;
  if (real && !WindowOpacitySupported()) return;
  // processEvents below may run code that deletes the window; the guard turns null then.
  QPointer<QWidget> guard(window);
  const double start = window->windowOpacity();
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const qint64 t = clock.elapsed();
    // Linear from the window's present opacity: starting at 0.8 with ms 168, it is 0.4 after 84
    // ms.
    const double opacity = t >= ms ? 0.0 : start * (1.0 - static_cast<double>(t) / ms);
    if (real) {
      guard->setWindowOpacity(opacity);
    } else {
      step(opacity);
    }
    if (opacity <= 0.0) break;
    // Let the window system show the step; no user input reaches the window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!guard) return;
    QThread::msleep(10);
  }
}

void RestoreWindowOpacity(QWidget* window) {
  if (window && WindowOpacitySupported() && window->windowOpacity() < 1.0) window->setWindowOpacity(1.0);
}

void TStayingHints::Install() {
  static TStayingHints* filter = nullptr;
  if (filter || !qApp) return;
  filter = new TStayingHints(qApp);
  qApp->installEventFilter(filter);
}

bool TStayingHints::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  const QString tip = w->toolTip();
  if (tip.isEmpty()) return false;  // controls with hints of their own (tabs, lists)
  const auto* help = static_cast<QHelpEvent*>(e);
  // With the control given, the hint hides when the mouse leaves it.
  QToolTip::showText(help->globalPos(), tip, w, w->rect(), kDisplayMs);
  // True ends the event here, so the widget does not show its tooltip a second time with Qt's own
  // timing.
  return true;
}

}  // namespace velta::app
