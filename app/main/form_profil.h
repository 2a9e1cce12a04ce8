// The profile page: the type of the steel profile on the plate, a catalogue
// size or user-defined height, width and thickness, its position on the plate
// and its rotation angle.
#pragma once

#include <QComboBox>
#include <QLabel>

#include "app/main/page_helpers.h"

namespace velta::app {

class TFormProfil : public TInputPage {
  Q_OBJECT

 public:
  TFormProfil(TPageContext ctx, QWidget* parent);

  void LoadParameters() override;
  void LadeSprachStrings() override;
  void LadeProfilmasse();
  void LadeProfilWerte();

  TKRMXPBar* xpbProfilauswahl;
  QComboBox* cmbProfilTyp;
  QWidget* pnlProfilMasse;
  QComboBox* cobProfilmasse;
  QLabel* lblProfilHoehe;
  QLabel* lblProfilBreite;
  QLabel* lblProfilDicke;
  NumberEdit* edtProfilHoehe;
  NumberEdit* edtProfilBreite;
  NumberEdit* edtProfilDicke;
  QWidget* pnlProfilPosition;
  QLabel* lblExzentrizitaet;
  QLabel* lblPosition;
  NumberEdit* edtExzentrizitaetX;
  NumberEdit* edtExzentrizitaetY;
  QLabel* lblDrehwinkel;
  NumberEdit* edtExzentrizitaetWinkel;

 private:
  void ProfilmasseSelect(int index);
};

}  // namespace velta::app
