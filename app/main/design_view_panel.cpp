/*
 * Sets the frame up to fill itself with white through its palette and answers a redraw by counting
 * it.
 */
#include "app/main/design_view_panel.h"

namespace velta::app {

TFormGrafik::TFormGrafik(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setMinimumSize(50, 50);
}

void TFormGrafik::Aktualisieren(bool) { ++redraws_; }

}  // namespace velta::app
