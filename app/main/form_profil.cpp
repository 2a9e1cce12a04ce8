#include "app/main/form_profil.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <vector>

#include "language/text_ids.h"
#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "design/services/shared_folders.h"

namespace velta::app {

namespace {

void SetEditValue(NumberEdit* e, double v) {
  const QSignalBlocker block(e);
  e->SetValue(v);
}

QLabel* NewLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

QLabel* Symbol(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

}  // namespace

TFormProfil::TFormProfil(TPageContext ctx, QWidget* parent) : TInputPage(std::move(ctx), parent) {
  xpbProfilauswahl = AddBar("xpbProfilauswahl");
  auto* body = xpbProfilauswahl->Body();
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(2, 2, 2, 2);
  cmbProfilTyp = new QComboBox(body);
  cmbProfilTyp->setObjectName(QStringLiteral("cmbProfilTyp"));
  cmbProfilTyp->setIconSize(QSize(36, 36));
  for (int i = 0; i < 13; ++i) cmbProfilTyp->addItem(ProfileTypeIcon(i, 36), QString());
  v->addWidget(cmbProfilTyp);

  pnlProfilMasse = new QWidget(body);
  pnlProfilMasse->setObjectName(QStringLiteral("pnlProfilMasse"));
  {
    auto* g = new QGridLayout(pnlProfilMasse);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(3);
    cobProfilmasse = new QComboBox(pnlProfilMasse);
    cobProfilmasse->setObjectName(QStringLiteral("cobProfilmasse"));
    lblProfilHoehe = NewLabel("lblProfilHoehe", pnlProfilMasse);
    lblProfilBreite = NewLabel("lblProfilBreite", pnlProfilMasse);
    lblProfilDicke = NewLabel("lblProfilDicke", pnlProfilMasse);
    edtProfilHoehe = NewEdit("edtProfilHoehe", QStringLiteral(" mm"), 1, true, pnlProfilMasse);
    edtProfilBreite = NewEdit("edtProfilBreite", QStringLiteral(" mm"), 1, true, pnlProfilMasse);
    edtProfilDicke = NewEdit("edtProfilDicke", QStringLiteral(" mm"), 1, true, pnlProfilMasse);
    for (auto* e : {edtProfilHoehe, edtProfilBreite, edtProfilDicke}) {
      e->SetMinimum(0);
      e->setEnabled(false);
    }
    g->addWidget(cobProfilmasse, 0, 0, 1, 2);
    g->addWidget(lblProfilHoehe, 1, 0);
    g->addWidget(edtProfilHoehe, 1, 1);
    g->addWidget(lblProfilBreite, 2, 0);
    g->addWidget(edtProfilBreite, 2, 1);
    g->addWidget(lblProfilDicke, 3, 0);
    g->addWidget(edtProfilDicke, 3, 1);
    g->setColumnStretch(1, 1);
  }
  v->addWidget(pnlProfilMasse);

  pnlProfilPosition = new QWidget(body);
  pnlProfilPosition->setObjectName(QStringLiteral("pnlProfilPosition"));
  {
    auto* g = new QGridLayout(pnlProfilPosition);
    g->setContentsMargins(0, 4, 0, 0);
    g->setVerticalSpacing(3);
    lblExzentrizitaet = NewLabel("lblExzentrizitaet", pnlProfilPosition);
    QFont bold = lblExzentrizitaet->font();
    bold.setBold(true);
    lblExzentrizitaet->setFont(bold);
    lblPosition = NewLabel("lblPosition", pnlProfilPosition);
    edtExzentrizitaetX = NewEdit("edtExzentrizitaetX", QStringLiteral(" mm"), 1, true, pnlProfilPosition);
    edtExzentrizitaetY = NewEdit("edtExzentrizitaetY", QStringLiteral(" mm"), 1, true, pnlProfilPosition);
    lblDrehwinkel = NewLabel("lblDrehwinkel", pnlProfilPosition);
    edtExzentrizitaetWinkel =
        NewEdit("edtExzentrizitaetWinkel", QStringLiteral("°"), 1, true, pnlProfilPosition);
    edtExzentrizitaetWinkel->SetMinimum(0);
    g->addWidget(lblExzentrizitaet, 0, 0, 1, 3);
    g->addWidget(lblPosition, 1, 0, 1, 3);
    g->addWidget(Symbol(QStringLiteral("x"), pnlProfilPosition), 2, 0);
    g->addWidget(edtExzentrizitaetX, 2, 1, 1, 2);
    g->addWidget(Symbol(QStringLiteral("y"), pnlProfilPosition), 3, 0);
    g->addWidget(edtExzentrizitaetY, 3, 1, 1, 2);
    g->addWidget(lblDrehwinkel, 4, 0, 1, 2);
    g->addWidget(edtExzentrizitaetWinkel, 4, 2);
    g->setColumnStretch(2, 1);
  }
  v->addWidget(pnlProfilPosition);
  v->addStretch(1);
  xpbProfilauswahl->SetClientHeight(277);

  connect(cmbProfilTyp, &QComboBox::activated, this, [this](int i) {
    Write([&] { backend_.SetProfilTyp(static_cast<design::TProfil>(i)); });
    Redraw();
    LadeProfilmasse();
    LadeProfilWerte();
  });
  connect(cobProfilmasse, &QComboBox::activated, this, &TFormProfil::ProfilmasseSelect);
  connect(edtProfilHoehe, &NumberEdit::ValueCommitted, this, [this] { SizeCommitted(0); });
  connect(edtProfilBreite, &NumberEdit::ValueCommitted, this, [this] { SizeCommitted(1); });
  connect(edtProfilDicke, &NumberEdit::ValueCommitted, this, [this] { SizeCommitted(2); });
  connect(edtExzentrizitaetX, &NumberEdit::ValueCommitted, this, [this](double v) {
    Write([&] { backend_.SetProfilPositionX(v); });
    Redraw();
  });
  connect(edtExzentrizitaetY, &NumberEdit::ValueCommitted, this, [this](double v) {
    Write([&] { backend_.SetProfilPositionY(v); });
    Redraw();
  });
  connect(edtExzentrizitaetWinkel, &NumberEdit::ValueCommitted, this, [this](double v) {
    Write([&] { backend_.SetProfilWinkel(v); });
    Redraw();
  });
}

void TFormProfil::SizeCommitted(int which) {
  const bool tube = backend_.ProfilTyp() == design::pf_RohrKreis;
  Write([&] {
    if (which == 0) {
      backend_.SetProfilHoehe(edtProfilHoehe->Value());
      if (tube) {
        SetEditValue(edtProfilBreite, edtProfilHoehe->Value());
        backend_.SetProfilBreite(backend_.ProfilHoehe());
      }
    } else if (which == 1) {
      backend_.SetProfilBreite(edtProfilBreite->Value());
      if (tube) {
        SetEditValue(edtProfilHoehe, edtProfilBreite->Value());
        backend_.SetProfilHoehe(backend_.ProfilBreite());
      }
    } else {
      backend_.SetProfilDicke(edtProfilDicke->Value());
    }
  });
  Redraw();
}

void TFormProfil::ProfilmasseSelect(int index) {
  if (index < 0) return;
  Write([&] { backend_.SetProfilName(U16(cobProfilmasse->itemText(index))); });
  pnlProfilMasse->setUpdatesEnabled(false);
  const bool user = index == cobProfilmasse->count() - 1;
  for (auto* e : {edtProfilHoehe, edtProfilBreite, edtProfilDicke}) e->setEnabled(user);
  LadeProfilWerte();
  pnlProfilMasse->setUpdatesEnabled(true);
  pnlProfilMasse->repaint();
  Redraw();
}

void TFormProfil::LadeProfilmasse() {
  const auto& auswahl = backend_.ProfilAuswahl();
  pnlProfilMasse->setVisible(!auswahl.empty());
  if (auswahl.empty()) {
    xpbProfilauswahl->SetClientHeight(187);
    return;
  }
  xpbProfilauswahl->SetClientHeight(277);
  std::vector<std::u16string> names;
  for (const auto* p : auswahl) names.push_back(p->Name());
  design::SortStringsNatural(names);
  const QSignalBlocker block(cobProfilmasse);
  cobProfilmasse->clear();
  for (const auto& n : names) cobProfilmasse->addItem(Q(n));
  cobProfilmasse->addItem(Txt(text::kBenutzerdefiniert));
  const QString current = Q(backend_.ProfilName());
  int found = -1;
  for (int i = 0; i < cobProfilmasse->count(); ++i) {
    if (cobProfilmasse->itemText(i) == current) {
      found = i;
      break;
    }
  }
  cobProfilmasse->setCurrentIndex(found);
}

void TFormProfil::LadeProfilWerte() {
  SetEditValue(edtProfilHoehe, backend_.ProfilHoehe());
  SetEditValue(edtProfilBreite, backend_.ProfilBreite());
  SetEditValue(edtProfilDicke, backend_.ProfilDicke());
}

void TFormProfil::LoadParameters() {
  {
    const QSignalBlocker block(cmbProfilTyp);
    cmbProfilTyp->setCurrentIndex(static_cast<int>(backend_.ProfilTyp()));
  }
  LadeProfilmasse();
  LadeProfilWerte();
  SetEditValue(edtExzentrizitaetX, backend_.ProfilPositionX());
  SetEditValue(edtExzentrizitaetY, backend_.ProfilPositionY());
  SetEditValue(edtExzentrizitaetWinkel, backend_.ProfilWinkel());
}

void TFormProfil::LadeSprachStrings() {
  xpbProfilauswahl->SetCaption(Txt(text::kProfileSelection));
  {
    const QSignalBlocker block(cmbProfilTyp);
    for (int i = 0; i < 13; ++i) {
      cmbProfilTyp->setItemText(i, Q(design::TToStr::ProfilTyp(static_cast<design::TProfil>(i))));
    }
  }
  lblProfilHoehe->setText(Txt(text::kHeight));
  lblProfilBreite->setText(Txt(text::kWidth));
  lblProfilDicke->setText(Txt(text::kThickness));
  lblExzentrizitaet->setText(Txt(text::kEccentricity));
  lblPosition->setText(Txt(text::kPosition));
  lblDrehwinkel->setText(Txt(text::kRotationAngle));
}

}  // namespace velta::app
