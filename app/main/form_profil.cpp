/*
 * Lets the user choose a steel profile and its size, place it on the plate and turn it, with the
 * values kept in the backend. The constructor builds the widgets with empty captions;
 * LadeSprachStrings fills these in and LoadParameters brings in the stored values. A choice in
 * either combo box is written to the backend first, and the dependent fields are then read back
 * from it. A new type rebuilds the size list through LadeProfilmasse, while a new size leaves the
 * list alone and refreshes only the three dimensions.
 */
#include "app/main/form_profil.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <vector>

#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "design/services/shared_folders.h"
#include "language/text_ids.h"

namespace velta::app {

namespace {

using design::TFormBackendMain;
using B = TFormBackendMain;
using Zahl = TZahlZeile<B>;
constexpr auto kMm = " mm";

// Sizes are entered only for a user-defined profile (the edits start
// disabled); height and width of a circular tube follow each other. The
// position on the plate may be negative; the angle is in degrees.
enum TProfilFeld { pfHoehe, pfBreite, pfDicke, pfPosX, pfPosY, pfWinkel };
constexpr auto kNull = TUntergrenze::Null;
constexpr auto kKeine = TUntergrenze::Keine;
// The rows are picked by TProfilFeld, so both must keep the same order: kZahl[pfPosX] has to be
// the fourth row, edtExzentrizitaetX.
constexpr Zahl kZahl[] = {
    {"edtProfilHoehe", kMm, 1, true, 1.0, kNull, &B::ProfilHoehe, &B::SetProfilHoehe, true},
    {"edtProfilBreite", kMm, 1, true, 1.0, kNull, &B::ProfilBreite, &B::SetProfilBreite, true},
    {"edtProfilDicke", kMm, 1, true, 1.0, kNull, &B::ProfilDicke, &B::SetProfilDicke, true},
    {"edtExzentrizitaetX", kMm, 1, true, 1.0, kKeine, &B::ProfilPositionX, &B::SetProfilPositionX, true},
    {"edtExzentrizitaetY", kMm, 1, true, 1.0, kKeine, &B::ProfilPositionY, &B::SetProfilPositionY, true},
    {"edtExzentrizitaetWinkel", "°", 1, true, 1.0, kNull, &B::ProfilWinkel, &B::SetProfilWinkel, true},
};

QLabel* NewLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

QLabel* Symbol(const char* text, QWidget* parent) {
  return SymbolLabel(QLatin1String(text), QString(), 0, parent, Qt::AutoText);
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
  // The item index is cast straight to design::TProfil and back, so the thirteen items must follow
  // the values 0 to 12 of that enumeration. LadeSprachStrings sets their texts and has to count to
  // the same 13.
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
    // For a circular tube the width follows the height and the height the
    // width, within the same write.
    const auto seite = [this](const Zahl& z, NumberEdit* TFormProfil::*andere, const Zahl& gegen) {
      TZahlFeld f = Bind(backend_, z);
      FeldBereich(z.name, f.bereich);
      // The partner edit is passed as a member pointer and looked up only when a value is written,
      // because the width edit does not exist yet when the height edit is made. With 100 entered
      // as the height of a circular tube, the height is stored, the width edit shows 100, and the
      // width is stored from the height the backend returns. The partner's backend setter is
      // called directly, not through the partner's own schreib, so the two writers do not call
      // each other.
      f.schreib = [this, z, andere, gegen](double v) {
        (backend_.*z.schreib)(v);
        if (backend_.ProfilTyp() != design::pf_RohrKreis) return;
        ZeigeWert(this->*andere, v);
        (backend_.*gegen.schreib)((backend_.*z.lies)());
      };
      return felder_.Add(std::move(f), pnlProfilMasse);
    };
    edtProfilHoehe = seite(kZahl[pfHoehe], &TFormProfil::edtProfilBreite, kZahl[pfBreite]);
    edtProfilBreite = seite(kZahl[pfBreite], &TFormProfil::edtProfilHoehe, kZahl[pfHoehe]);
    edtProfilDicke = AddFeld(kZahl[pfDicke], pnlProfilMasse);
    for (auto* e : {edtProfilHoehe, edtProfilBreite, edtProfilDicke}) e->setEnabled(false);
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
    edtExzentrizitaetX = AddFeld(kZahl[pfPosX], pnlProfilPosition);
    edtExzentrizitaetY = AddFeld(kZahl[pfPosY], pnlProfilPosition);
    lblDrehwinkel = NewLabel("lblDrehwinkel", pnlProfilPosition);
    edtExzentrizitaetWinkel = AddFeld(kZahl[pfWinkel], pnlProfilPosition);
    g->addWidget(lblExzentrizitaet, 0, 0, 1, 3);
    g->addWidget(lblPosition, 1, 0, 1, 3);
    g->addWidget(Symbol("x", pnlProfilPosition), 2, 0);
    g->addWidget(edtExzentrizitaetX, 2, 1, 1, 2);
    g->addWidget(Symbol("y", pnlProfilPosition), 3, 0);
    g->addWidget(edtExzentrizitaetY, 3, 1, 1, 2);
    g->addWidget(lblDrehwinkel, 4, 0, 1, 2);
    g->addWidget(edtExzentrizitaetWinkel, 4, 2);
    g->setColumnStretch(2, 1);
  }
  v->addWidget(pnlProfilPosition);
  v->addStretch(1);
  // Height with the size panel showing; LadeProfilmasse switches between this and 187 for types
  // without sizes.
  xpbProfilauswahl->SetClientHeight(277);

  // Qt emits activated only for a choice by the user, so setting the index from code writes
  // nothing. The type has to be stored before the reloads, since both read the backend.
  connect(cmbProfilTyp, &QComboBox::activated, this, [this](int i) {
    Write([&] { backend_.SetProfilTyp(static_cast<design::TProfil>(i)); });
    Redraw();
    LadeProfilmasse();
    LadeProfilWerte();
  });
  connect(cobProfilmasse, &QComboBox::activated, this, &TFormProfil::ProfilmasseSelect);
}

void TFormProfil::ProfilmasseSelect(int index) {
  if (index < 0) return;
  Write([&] { backend_.SetProfilName(U16(cobProfilmasse->itemText(index))); });
  // Painting is held back so that the edits' enabled state and their new values appear together.
  pnlProfilMasse->setUpdatesEnabled(false);
  // The user-defined entry is recognised by its place alone: LadeProfilmasse appends it after the
  // catalogue names. With five catalogue sizes the box has six items, and index 5 opens the edits.
  const bool user = index == cobProfilmasse->count() - 1;
  for (auto* e : {edtProfilHoehe, edtProfilBreite, edtProfilDicke}) e->setEnabled(user);
  LadeProfilWerte();
  pnlProfilMasse->setUpdatesEnabled(true);
  // repaint draws the panel at once instead of waiting for the event loop, so the new sizes are
  // visible before the design views redraw.
  pnlProfilMasse->repaint();
  Redraw();
}

void TFormProfil::LadeProfilmasse() {
  const auto& auswahl = backend_.ProfilAuswahl();
  pnlProfilMasse->setVisible(!auswahl.empty());
  // Without sizes to choose from, the hidden box keeps its old items; they are replaced when a
  // type with sizes is loaded.
  if (auswahl.empty()) {
    xpbProfilauswahl->SetClientHeight(187);
    return;
  }
  xpbProfilauswahl->SetClientHeight(277);
  std::vector<std::u16string> names;
  for (const auto* p : auswahl) names.push_back(p->Name());
  design::SortStringsNatural(names);
  // Clearing and refilling changes the current item, as the first item added to an empty box
  // becomes current. Those signals are suppressed until the stored name has been looked up.
  const QSignalBlocker block(cobProfilmasse);
  cobProfilmasse->clear();
  for (const auto& n : names) cobProfilmasse->addItem(Q(n));
  // Must stay the last item, because ProfilmasseSelect tells a user-defined size by the last
  // index.
  cobProfilmasse->addItem(Txt(text::kBenutzerdefiniert));
  const QString current = Q(backend_.ProfilName());
  // Stays -1 when no item bears the backend's name; the box then shows no selection instead of the
  // first size.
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
  felder_.Zeige(edtProfilHoehe);
  felder_.Zeige(edtProfilBreite);
  felder_.Zeige(edtProfilDicke);
}

void TFormProfil::LoadParameters() {
  {
    // The block ends with this scope, before the size list and the values are loaded for the type
    // shown.
    const QSignalBlocker block(cmbProfilTyp);
    cmbProfilTyp->setCurrentIndex(static_cast<int>(backend_.ProfilTyp()));
  }
  LadeProfilmasse();
  LadeProfilWerte();
  felder_.Zeige(edtExzentrizitaetX);
  felder_.Zeige(edtExzentrizitaetY);
  felder_.Zeige(edtExzentrizitaetWinkel);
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
