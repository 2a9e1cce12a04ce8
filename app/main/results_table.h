// The results page's table: one row for every anchor that the anchor list
// shows, each designed with its best-fitting article and anchor rod, with
// embedment depth, governing utilisation and verdict. The multiple design
// runs only when the backend marks that the anchors must be designed again;
// it runs with a progress window. Choosing a row makes that anchor the
// current one.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/main/page_helpers.h"
#include "app/main/sortable_list.h"
#include "design/model/ergebnis.h"

namespace velta::app {

class TFormDuebelAuswahl;
class TFormProduktAuswahl;

// The data of one row.
struct TErgebnisZeile {
  design::TDuebelLesen Duebel;
  double hef = 0;
  double Auslastung = 0;
  design::TFehlerItem Fehler;
  bool Ok = false;
};

class TFormErgebnisse : public QWidget {
  Q_OBJECT

 public:
  TFormErgebnisse(TPageContext ctx, TFormDuebelAuswahl& duebel, TFormProduktAuswahl& produkte,
                  QWidget* parent = nullptr);

  // After the results page has been entered.
  void Aktualisieren();
  // Refreshes the selected row from the backend's current result.
  void BemessungAktualisiert();
  void LadeSprachStrings();

  // Fills a row from a design outcome.
  static void FuelleZeile(TErgebnisZeile& z, const design::TFehlerListe& fehler, const design::TErgebnis* r);
  // The cell text of a row.
  QString CellText(const TErgebnisZeile& z, int column) const;
  // The list order of two rows by a column (-1: utilisation, name,
  // material, d).
  int Compare(const TErgebnisZeile& a, const TErgebnisZeile& b, int column) const;
  // The green of line b (0..h) from the cell's edge toward its middle.
  static QColor GruenTon(int b, int h);
  // Rows whose design holds (utilisation at most 100 %) are green.
  static bool Gruen(const TErgebnisZeile& z) { return z.Auslastung <= 1.0; }
  // Utilisation and verdict are red above 100 % (failed rows included).
  static QColor TextFarbe(const TErgebnisZeile& z, int column);

  const TErgebnisZeile* ZeileOf(const QTreeWidgetItem* item) const;
  // The rows in display order.
  std::vector<const TErgebnisZeile*> Zeilen() const;
  // How many multiple designs have run (each designs every visible anchor).
  int Mehrfachbemessungen() const { return runs_; }
  // How many anchors the last multiple design designed.
  int LetzteAnzahl() const { return last_count_; }
  // Called with the progress window at each step (tests look at it).
  std::function<void(class TFormFortschritt&)> OnFortschritt;

  QWidget* pnlParent;
  TSortableList* vstErgebnisse;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 signals:
  void ErgebnisSelected();

 private:
  void RowChosen(QTreeWidgetItem* item);
  void PaintRow(QTreeWidgetItem* item);
  void SelectCurrent();
  void FitLastColumn();
  void FitColumns();
  // The rows are measured anew (wrapped verdicts) once the widths settle.
  void RemeasureRows();

  TPageContext ctx_;
  design::TFormBackendMain& backend_;
  TFormDuebelAuswahl& duebel_;
  TFormProduktAuswahl& produkte_;
  std::vector<TErgebnisZeile> zeilen_;
  int runs_ = 0;
  int last_count_ = 0;
  QTimer remeasure_;
};

}  // namespace velta::app
