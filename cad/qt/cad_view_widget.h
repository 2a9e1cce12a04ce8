// The window of one CAD document: the OpenGL area, a row of nine zoom
// buttons with the horizontal scroll bar below it and the vertical scroll
// bar on the right. The buttons and bars drive the document's tools and
// view; the view itself knows no entities.
#pragma once

#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>

#include "cad/gl/colors.h"

namespace velta::cad {

class TCAD_Document;
class TCadGLWidget;

class TCAD_View : public QWidget {
 public:
  explicit TCAD_View(TCAD_Document& document, QWidget* parent = nullptr);
  ~TCAD_View() override;

  TCadGLWidget& ClientAreaGL() { return *FGL; }
  // Bit mask of the visible buttons (1 zoom to all, 2 previous view, 4 zoom
  // window, 8 zoom in, 16 zoom out, 32 pan, 64 rotate, 128 origin, 256
  // special); visible buttons are packed from the left 15 pixels apart.
  int32_t VisibleZoomButtons() const;
  void SetVisibleZoomButtons(int32_t mask);
  bool ScrollsVisible() const { return FScrollsVisible; }
  void SetScrollsVisible(bool v);
  gl::WinColor ClientAreaColor() const;
  void SetClientAreaColor(gl::WinColor c);
  QToolButton& Button(int index) { return *FButtons[static_cast<size_t>(index)]; }
  QScrollBar& ScrollBarUnten() { return *FScrollUnten; }
  QScrollBar& ScrollBarRechts() { return *FScrollRechts; }
  // Both bars to the middle of their range.
  void CenterPicture();
  // Bars shown or hidden and positioned from where the drawing lies.
  void ReSet_ScrollParams();
  std::function<void()> OnZoomSpecialBtnClick;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void LayoutChildren();
  void ButtonClicked(int index);
  void Scrolled(bool horizontal, int value);
  TCAD_Document& FDocument;
  TCadGLWidget* FGL;
  QWidget* FBottom;
  QWidget* FRight;
  QScrollBar* FScrollUnten;
  QScrollBar* FScrollRechts;
  std::array<QToolButton*, 9> FButtons{};
  int32_t FMask = 511;
  bool FScrollsVisible = true;
  bool FScrollLocked = false;
  int FLastUnten = 500, FLastRechts = 500;
};

}  // namespace velta::cad
