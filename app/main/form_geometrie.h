// The geometry page: anchor arrangement (group layout, slotted holes,
// spacings, eccentricity, fixed embedment depth), the concrete member
// (thickness and the four edges) and the anchor plate (form, sides,
// thickness or its computation). The numeric fields and check boxes are rows
// of the page's field table; each change is written into the backend's
// property of the same meaning; both design views then redraw.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <array>
#include <memory>

#include "app/main/anchor_group_picker.h"
#include "app/main/page_helpers.h"

namespace velta::app {

class TFormGeometrie : public TInputPage {
  Q_OBJECT

 public:
  TFormGeometrie(TPageContext ctx, QWidget* parent);
  ~TFormGeometrie() override;

  void LoadParameters() override;
  void LadeSprachStrings() override;
  void LadeLangloecher();
  void LadeAchsabstaende();
  void LadeAnkerplattenMasse();
  void AktualisiereDickenOption();
  // Raises an edit below 1.0 to 1.0 (without an echo).
  static void BegrenzeMinimum(NumberEdit* edit, double minimum = 1.0);

  // The computed plate thickness, shown without being written back.
  void ZeigeAnkerplattenDicke(double t);

  // The texts of the slotted-hole items of a group layout.
  static QStringList LanglochTexte(int group);

  TKRMXPBar* xpbAnkerAnordnung;
  TKRMXPBar* xpbBetondickeRandabstaende;
  TKRMXPBar* xpbAnkerplattenabmessungen;
  TPickerComboBox* cmbDuebelGruppe;
  QComboBox* cmbLangloecher;
  QLabel* lblAchsabstaende;
  NumberEdit* edtAchsabstandX;
  NumberEdit* edtAchsabstandY;
  QLabel* lblExzentrizitaet;
  NumberEdit* edtAnordnungX;
  NumberEdit* edtAnordnungY;
  QCheckBox* chkVerankerungstiefe;
  TClickLabel* lblVerankerungstiefe;
  NumberEdit* edtVerankerungstiefe;
  // left, right, top, bottom
  std::array<NumberEdit*, 4> edtRand{};
  std::array<QCheckBox*, 4> chkRand{};
  NumberEdit* edtBetondicke;
  QComboBox* cmbAnkerplattenForm;
  NumberEdit* edtAnkerplatteX;
  NumberEdit* edtAnkerplatteY;
  NumberEdit* edtAnkerplatteZ;
  QCheckBox* chkBerechneAnkerplattenDicke;
  TClickLabel* lblBerechneAnkerplattenDicke;
  TFormDuebelgruppe* Picker() const { return picker_; }

 private:
  void DuebelGruppeSelect(int index);

  TFormDuebelgruppe* picker_;
};

}  // namespace velta::app
