// What every input page shares: the backend, the message service, the redraw
// of both design views, the page's content panel with its collapsible bars,
// the binder of its field table, and small helpers (labels that toggle their
// box, pictures of the choices).
#pragma once

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

#include "app/widgets/field_binder.h"
#include "app/widgets/message_service.h"
#include "app/widgets/number_edit.h"
#include "app/widgets/xp_bar.h"
#include "design/model/backend.h"

namespace velta::app {

class TKatalogBilder;

struct TPageContext {
  design::TFormBackendMain& backend;
  TMessageService& messages;
  // Both design views rebuild their drawing (without zoom).
  std::function<void()> redraw;
  // The reader of the catalogue's pictures that the anchor list and the
  // product choice share (catalogue_pictures.h); without it they decode
  // their pictures themselves.
  TKatalogBilder* bilder = nullptr;
};

// A label whose click toggles its check box, which then acts as if clicked.
class TClickLabel : public QLabel {
  Q_OBJECT

 public:
  TClickLabel(QCheckBox* box, QWidget* parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QCheckBox* box_;
};

// The content panel of an input page ("pnlParent").
class TInputPage : public QWidget {
  Q_OBJECT

 public:
  TInputPage(TPageContext ctx, QWidget* parent);

  virtual void LoadParameters() = 0;
  virtual void LadeSprachStrings() = 0;

 protected:
  TKRMXPBar* AddBar(const char* name);
  // Runs a write into the backend; a failure of the write or of the
  // recalculation it starts is shown in a message box. Nothing is reloaded: the
  // backend stores a value before it recalculates, so after a failed
  // recalculation the field and the backend still agree; a caller that
  // needs the backend's value back shows it itself.
  void Write(const std::function<void()>& f);
  void Redraw() {
    if (ctx_.redraw) ctx_.redraw();
  }
  NumberEdit* NewEdit(const char* name, const QString& suffix, int decimals, bool trim, QWidget* parent);
  // A numeric field or check box of the page's field table, built by the
  // binder; danach runs after each write, before the redraw.
  NumberEdit* AddFeld(const TZahlZeile<design::TFormBackendMain>& zeile, QWidget* parent,
                      std::function<void()> danach = {});
  QCheckBox* AddFeld(const TSchalterZeile<design::TFormBackendMain>& zeile, QWidget* parent,
                     std::function<void()> danach = {});
  QCheckBox* AddFeld(TSchalterFeld feld, QWidget* parent, std::function<void()> danach = {});

  TPageContext ctx_;
  design::TFormBackendMain& backend_;
  QVBoxLayout* bars_;
  // Builds the page's numeric fields and check boxes from their rows and
  // writes them through Write, then redraws.
  TFieldBinder felder_;
};

// The range of the input value behind a writing field of the pages (by the
// field's object name), from the input's range table; false for a field
// without one (the bounds then stay as they were).
bool FeldBereich(const char* feld, TZahlBereich& bereich);
// Whether the input value behind a field reaches the parameter list only as
// a whole number (design::GanzzahligGetragen); such a field shows and takes
// whole numbers (GanzzahligesFeld: step 1, no decimals, the rule as its hint).
bool FeldGanzzahlig(const char* feld);
void GanzzahligesFeld(TZahlFeld& f);

// Pictures of the choices, drawn at the given size.
QIcon GroupLayoutIcon(int group, int size);
QIcon PlateFormIcon(int form, int size);
// The slotted holes of a slotted-hole choice (0: none) of a group layout:
// every anchor of the layout, drawn as a round hole or as a horizontal or
// vertical slot, so that choices with the same text differ by their picture.
QIcon SlottedHoleIcon(int group, int typ, int size);
// The cross-section of a profile type (0: none, 1 ... 12 as the list).
QIcon ProfileTypeIcon(int type, int size);

// Breaks a hint into two lines at the first blank at or after its middle.
QString ZweiZeilig(const QString& text);

}  // namespace velta::app
