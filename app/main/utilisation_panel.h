// The utilisation panel: the governing utilisations of the current design in
// three groups (tension, shear, combined), values above 100 % in red; or,
// when the input check failed, the bulleted list of the input errors in its
// place. It shows a snapshot of the design (design_snapshot.h): bound to a
// source (the backend), it takes a new one on every recalculation (the
// backend's result event); unbound, it shows the snapshot it is given.
#pragma once

#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "design/model/design_snapshot.h"

namespace velta::app {

class TfrmBemessung : public QWidget {
  Q_OBJECT

 public:
  TfrmBemessung(const design::DesignSnapshotSource& quelle, QWidget* parent = nullptr);
  explicit TfrmBemessung(QWidget* parent = nullptr);

  // Builds the ten rows of the table (once).
  void LadeVSTAuslastung();
  // The handler of the backend's result event: shows a new snapshot of the
  // source (unbound: shows the last snapshot again).
  void LadeBemessungsergebnis();
  // Shows the result or the input errors of a snapshot.
  void ZeigeBemessungsergebnis(const design::DesignSnapshot& werte);
  void LadeSprachStrings();
  // The colour of the table's texts that are not red.
  void SetTableTextColour(const QColor& c);

  bool TableShown() const { return pages_->currentWidget() == pnlAuslastung; }
  // The value of a table row (0..9) as shown, and whether it is red.
  QString RowName(int row) const;
  QString RowValue(int row) const;
  bool RowRed(int row) const;
  QStringList ErrorTexts() const;
  // The table grows to show every row without scrolling (its host then
  // scrolls as a whole).
  void SetFitContent(bool fit);
  // The height that shows every row or error without scrolling (at the
  // panel's current width).
  int ContentHeight();
  // Everything shown, one line per row or error.
  QString Text() const;

  // The utilisation that a row shows (fractions): row 6 is the larger of
  // the steel failures with and without lever arm.
  static double RowUtilisation(const design::TErgebnis& e, int row);
  // "%.0f %" of the fraction.
  static QString FormatUtilisation(double fraction);

  QWidget* pnlAuslastung;
  QWidget* pnlFehler;
  QTreeWidget* vstAuslastung;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QTreeWidgetItem* Row(int row) const;
  void FitHeight();

  void Anzeigen();

  const design::DesignSnapshotSource* quelle_ = nullptr;
  design::TErgebnis ergebnis_;
  design::TFehlerListe fehler_;
  QStackedWidget* pages_;
  QVBoxLayout* fehler_layout_;
  std::vector<QTreeWidgetItem*> rows_;
  std::vector<QLabel*> fehler_labels_;
  QColor text_colour_ = Qt::black;
  bool fit_content_ = false;
  bool fitting_ = false;
};

}  // namespace velta::app
