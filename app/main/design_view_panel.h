// The place of one design view of the fastening. Until the drawing arrives
// it is an empty white panel that keeps the view's state (its direction) and
// counts the redraw requests, so the main window's logic runs unchanged.
#pragma once

#include <QFrame>

#include "app/main/design_view/fastening_drawing.h"

namespace velta::app {

class TFormGrafik : public QFrame {
  Q_OBJECT

 public:
  explicit TFormGrafik(QWidget* parent = nullptr);

  TGrafikAnsicht GrafikAnsicht() const { return ansicht_; }
  void SetGrafikAnsicht(TGrafikAnsicht a) { ansicht_ = a; }
  // Rebuilds the drawing, with a zoom to fit when asked.
  void Aktualisieren(bool zoom);
  void ZoomVoll() {}
  void ViewReset() { ++resets_; }
  void LadeSprachStrings() {}

  // A wheel turn over the view (zooms once the drawing is there).
  void MouseWheel(int delta, const QPoint&) { wheel_ += delta; }

  int RedrawCount() const { return redraws_; }
  int WheelDelta() const { return wheel_; }
  int ResetCount() const { return resets_; }

 private:
  TGrafikAnsicht ansicht_ = TGrafikAnsicht::ga3D;
  int redraws_ = 0;
  int resets_ = 0;
  int wheel_ = 0;
};

}  // namespace velta::app
