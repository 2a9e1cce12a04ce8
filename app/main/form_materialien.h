// The materials page: the plate's steel or a user-defined yield strength,
// the concrete's strength class and condition, the humidity of the holes,
// the reinforcement, the temperature range and the fire resistance duration.
// Every choice is a list index mapped onto a backend property; none of them
// is drawn, so the design views do not redraw.
#pragma once

#include <QComboBox>
#include <QLabel>

#include "app/main/page_helpers.h"

namespace velta::app {

class TFormMaterialien : public TInputPage {
  Q_OBJECT

 public:
  TFormMaterialien(TPageContext ctx, QWidget* parent);

  void LoadParameters() override;
  void LadeSprachStrings() override;
  void LadeStreckgrenze();

  // The fire item shown for a stored duration in minutes (rounded up to the
  // next 30 minutes, at most the 120-minute item).
  static int FeuerIndex(double minutes);

  TKRMXPBar* xpbAnkerplatte;
  TKRMXPBar* xpbBeton;
  TKRMXPBar* xpbBewehrung;
  TKRMXPBar* xpbBeanspruchung;
  QComboBox* cmbAnkerplattenMaterial;
  NumberEdit* edtAnkerplatte1;
  QLabel* lblFestigkeitsklasse;
  QComboBox* cobFestigkeitsklasse;
  QLabel* lblZustand;
  QComboBox* cmbZustand;
  QComboBox* cmbFeuchtigkeit;
  QLabel* lblBewehrungsabstand;
  QComboBox* cmbBewehrungsAbstand;
  QLabel* lblRandRueckhaengebewehrung;
  QComboBox* cmbRandRueckhaengebewehrung;
  QLabel* lblTemperaturbereich;
  QComboBox* cmbTemperaturbereich;
  QLabel* lblFeuerwiderstandsdauer;
  QComboBox* cmbFeuerwiderstandsdauer;
};

}  // namespace velta::app
