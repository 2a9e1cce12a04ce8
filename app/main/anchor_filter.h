// The anchor filter: a pop-up beside the anchor list's filter button with
// four check lists (product families, anchor types, materials, sizes), each
// with an "all" box. Every change of a tick fires Changed once; the anchor
// list then shows only the anchors that pass every list (DuebelSichtbar).
//
// The product families and their match tokens come with the catalogue
// ("Duebelfamilien.json" in the shared "Daten" folder): an anchor's short
// name without blanks and hyphens, in upper case, is tested against the
// families in their order; the first whose token the name contains
// ("contains") or equals ("equals") is its family. A name that matches none
// is hidden. Without the file the family list is empty and the family test
// is left out.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "design/model/catalogue.h"

namespace velta::app {

struct TDuebelFamilie {
  QString name;
  QString token;
  bool contains = false;
};

// Reads the family list (design/model/anchor_families.h) with each token as
// the rules compare it; throws std::runtime_error naming the file when it
// cannot be read or is not a valid list. A missing file gives no families.
std::vector<TDuebelFamilie> LadeDuebelFamilien(const std::filesystem::path& file);
// The file beside the installation's catalogue.
std::filesystem::path DuebelFamilienDatei();

// The short name as the family rules compare it.
QString FamilienSchluessel(const QString& kurzBezeichnung);
// The index of the family of an anchor name; -1 when no rule applies.
int FamilienIndex(const std::vector<TDuebelFamilie>& familien, const QString& kurzBezeichnung);

// The sizes of the size list (mm).
inline constexpr int kFilterGroessen[13] = {6, 8, 10, 12, 14, 16, 20, 24, 25, 27, 28, 30, 32};

// The ticks of the four lists.
struct TFilterZustand {
  std::vector<bool> familien;
  std::vector<bool> typen = std::vector<bool>(3, true);
  std::vector<bool> materialien = std::vector<bool>(3, true);
  std::vector<bool> groessen = std::vector<bool>(13, true);
};

bool DuebelSichtbar(const TFilterZustand& z, const std::vector<TDuebelFamilie>& familien,
                    const design::TDuebelLesen& d);
// The row of an anchor in the type, material and size lists; -1 when it has
// none (such an anchor is never shown).
int TypZeile(const design::TDuebelLesen& d);
int MaterialZeile(const design::TDuebelLesen& d);
int GroessenZeile(const design::TDuebelLesen& d);

class TFormDuebelfilter : public QFrame {
  Q_OBJECT

 public:
  // Belongs to the button (a checkable button that stays down while shown).
  TFormDuebelfilter(QPushButton* button, std::vector<TDuebelFamilie> familien);

  void LadeSprachStrings();
  // Offers only the rows that some anchor of the catalogue falls into: the
  // other rows are not shown (their ticks follow the "all" boxes and decide
  // nothing, as no anchor is in them).
  void SetKatalog(const std::vector<design::TDuebel>& duebel);
  TFilterZustand Zustand() const;
  const std::vector<TDuebelFamilie>& Familien() const { return familien_; }
  bool HidingTimerActive() const { return timer_hiding_.isActive(); }
  // Places the pop-up left of the button, 8 pixels below its bottom, and shows it.
  void Popup();

  // The "all" box click and a row tick, as the user does them.
  void AlleClick(QCheckBox* alle);
  void SetRowChecked(QListWidget* list, int row, bool checked);

  QLabel* lblDuebel;
  QCheckBox* chkDuebelAlle;
  QListWidget* chklDuebel;
  QLabel* lblGroessen;
  QCheckBox* chkGroessenAlle;
  QListWidget* chklGroessen;
  QLabel* lblTypen;
  QCheckBox* chkTypenAlle;
  QListWidget* chklTypen;
  QLabel* lblMaterialien;
  QCheckBox* chkMaterialienAlle;
  QListWidget* chklMaterialien;

 signals:
  void Changed();

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  QWidget* Panel(const char* name, QLabel*& label, QCheckBox*& alle, QListWidget*& list);
  void RowChanged(QListWidget* list);
  QCheckBox* AlleOf(QListWidget* list) const;
  void FitLists();

  QPushButton* button_;
  std::vector<TDuebelFamilie> familien_;
  QTimer timer_hiding_;
};

}  // namespace velta::app
