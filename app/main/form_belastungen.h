// The loads page: design loads, or characteristic permanent and variable
// loads with their partial safety factors, and the conditions for shear
// (fixture directly on the concrete or on a stand-off, lever arm, degree of
// restraint, clamping, relining). Forces are shown in kN and moments in kNm;
// the backend holds N and Nmm (the scale of each row of the field table).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <array>

#include "app/main/page_helpers.h"

namespace velta::app {

class TFormBelastungen : public TInputPage {
  Q_OBJECT

 public:
  TFormBelastungen(TPageContext ctx, QWidget* parent);

  void LoadParameters() override;
  void LadeSprachStrings() override;
  void LadeLasten();
  void LadeAbstandsmontage();

  TKRMXPBar* xpbBelastungen;
  TKRMXPBar* xpbQuerkraftbedingungen;
  QComboBox* cmbLastArt;
  QWidget* pnlBemessungslasten;
  QWidget* pnlCharakteristischeLasten;
  QWidget* pnlBemessungslasten_;
  // N, Vx, Vy, Mx, My, Mz
  std::array<NumberEdit*, 6> edtD{};   // design values
  std::array<NumberEdit*, 6> edtG{};   // permanent
  std::array<NumberEdit*, 6> edtQ{};   // variable
  std::array<NumberEdit*, 6> edtD_{};  // derived design values (display only)
  NumberEdit* edtgamma_g;
  NumberEdit* edtgamma_q;
  std::array<QLabel*, 3> lblDesignHeading{};
  std::array<QLabel*, 3> lblCharHeading{};
  // Above the derived design values: the combination they belong to (1).
  QLabel* lblKombination1 = nullptr;
  QCheckBox* chkKeineAbstandsmontage;
  TClickLabel* lblKeineAbstandsmontage;
  QCheckBox* chkAnkerplatteAmDuebel;
  TClickLabel* lblAnkerplatteAmDuebel;
  QCheckBox* chkDurchgangslochOkay;
  TClickLabel* lblDurchgangslochOkay;
  QWidget* pnlAbstandsmontage;
  QLabel* lblAbstandsmontage;
  QLabel* lblAbstand;
  NumberEdit* edtAbstand;
  QSlider* TrackBar_Einspanngrad;
  QLabel* lblFreiDrehbar;
  QLabel* lblVollEingespannt;
  QLabel* lblEinspanngrad;
  QLabel* lblAlphaM;
  QWidget* pnlGeklemmtUnterfuettert;
  QCheckBox* chkGeklemmt;
  TClickLabel* lblGeklemmt;
  QCheckBox* chkUnterfuettert;
  TClickLabel* lblUnterfuettert;

 private:
  bool FactorMayChange(double value, double stored);
  bool LoadsMayBeCleared(int lastArt);
  void ShowAlphaM(int position);
};

}  // namespace velta::app
