// The form that hosts one drawing document and its view. A host creates it
// inside one of its controls and calls ChangeToSkizzo (the design view, no
// scroll bars or buttons) or ChangeToDrawing (a drawing with the zoom
// buttons and scroll bars). The form owns the document and frees it under
// the documents' global lock.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace velta::cad {

class TCAD_Document;
class TCAD_View;

class TCADMainForm : public QWidget {
 public:
  explicit TCADMainForm(QWidget* parent = nullptr);
  ~TCADMainForm() override;

  TCAD_Document* Document() const { return FDocument.get(); }
  TCAD_View* View() const { return FView; }
  QWidget& CADViewPanel() { return *FPanel; }

  // Creates the document when there is none, places a new view on the
  // panel and starts an empty standard drawing; white background.
  void ChangeToSkizzo(bool scrolls_visible, int32_t btn_visible);
  // ChangeToSkizzo in steps, for a host that shows the view only once its
  // window is on screen: the document (created when there is none) with
  // its window-free view and an empty standard drawing, but no widget yet,
  // so that nothing asks for OpenGL ...
  TCAD_Document& PrepareSkizzo();
  // ... then the view widget on the panel, over the drawing made meanwhile
  // (kept as it is), hidden: its OpenGL area gets a context when the host
  // shows it (View()->show()), at the size the panel has then. A second
  // call does nothing. samples > 0: the OpenGL area asks for that many
  // samples per pixel.
  void PlaceSkizzoView(bool scrolls_visible, int32_t btn_visible, int samples = 0);
  // The same for a drawing: read-only as asked, buttons zoom to all, zoom
  // window, zoom in, zoom out, with scroll bars.
  void ChangeToDrawing(bool read_only);
  std::function<void()> OnFormClose;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void PlaceView();
  QWidget* FPanel;
  TCAD_View* FView = nullptr;
  std::unique_ptr<TCAD_Document> FDocument;
};

}  // namespace velta::cad
