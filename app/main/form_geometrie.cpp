#include "app/main/form_geometrie.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <vector>

#include "language/text_ids.h"
#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "design/services/language_binding.h"

namespace velta::app {

using design::TFormBackendMain;

namespace {

using DoubleGet = double (TFormBackendMain::*)() const;
using DoubleSet = void (TFormBackendMain::*)(double);
using BoolGet = bool (TFormBackendMain::*)() const;
using BoolSet = void (TFormBackendMain::*)(bool);

// left, right, top, bottom
constexpr DoubleGet kRandGet[4] = {&TFormBackendMain::RandAbstandLinks, &TFormBackendMain::RandAbstandRechts,
                                   &TFormBackendMain::RandAbstandOben, &TFormBackendMain::RandAbstandUnten};
constexpr DoubleSet kRandSet[4] = {&TFormBackendMain::SetRandAbstandLinks,
                                   &TFormBackendMain::SetRandAbstandRechts,
                                   &TFormBackendMain::SetRandAbstandOben,
                                   &TFormBackendMain::SetRandAbstandUnten};
constexpr BoolGet kKanteGet[4] = {&TFormBackendMain::RandLinks, &TFormBackendMain::RandRechts,
                                  &TFormBackendMain::RandOben, &TFormBackendMain::RandUnten};
constexpr BoolSet kKanteSet[4] = {&TFormBackendMain::SetRandLinks, &TFormBackendMain::SetRandRechts,
                                  &TFormBackendMain::SetRandOben, &TFormBackendMain::SetRandUnten};
constexpr const char* kRandEdit[4] = {"edtRandabstandXP", "edtRandabstandXN", "edtRandabstandYP",
                                      "edtRandabstandYN"};
constexpr const char* kRandBox[4] = {"chkRandLinks", "chkRandRechts", "chkRandOben", "chkRandUnten"};
constexpr const char* kRandSub[4] = {"xp", "xn", "yp", "yn"};
constexpr int32_t kSeite[4] = {text::kLeft, text::kRight, text::kUp, text::kDown};

QLabel* Symbol(const QString& letter, const QString& sub, QWidget* parent) {
  auto* l = new QLabel(sub.isEmpty() ? letter : QStringLiteral("%1<sub>%2</sub>").arg(letter, sub), parent);
  l->setTextFormat(Qt::RichText);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setMinimumWidth(22);
  return l;
}

void SetEditValue(NumberEdit* e, double v) {
  const QSignalBlocker block(e);
  e->SetValue(v);
}

void SetChecked(QCheckBox* b, bool v) {
  const QSignalBlocker block(b);
  b->setChecked(v);
}

}  // namespace

TFormGeometrie::TFormGeometrie(TPageContext ctx, QWidget* parent) : TInputPage(std::move(ctx), parent) {
  // ---- anchor arrangement ----
  xpbAnkerAnordnung = AddBar("xpbAnkerAnordnung");
  {
    auto* body = xpbAnkerAnordnung->Body();
    auto* g = new QGridLayout(body);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(4);
    cmbDuebelGruppe = new TPickerComboBox(body);
    cmbDuebelGruppe->setObjectName(QStringLiteral("cmbDuebelGruppe"));
    cmbDuebelGruppe->setIconSize(QSize(32, 32));
    for (int i = 0; i < 10; ++i) cmbDuebelGruppe->addItem(GroupLayoutIcon(i, 32), QString());
    cmbLangloecher = new QComboBox(body);
    cmbLangloecher->setObjectName(QStringLiteral("cmbLangloecher"));
    cmbLangloecher->setIconSize(QSize(40, 40));
    lblAchsabstaende = new QLabel(body);
    lblAchsabstaende->setObjectName(QStringLiteral("lblAchsabstaende"));
    edtAchsabstandX = NewEdit("edtAchsabstandX", QStringLiteral(" mm"), 2, true, body);
    edtAchsabstandY = NewEdit("edtAchsabstandY", QStringLiteral(" mm"), 2, true, body);
    edtAchsabstandX->SetMinimum(0);
    edtAchsabstandY->SetMinimum(0);
    lblExzentrizitaet = new QLabel(body);
    lblExzentrizitaet->setObjectName(QStringLiteral("lblExzentrizitaet"));
    edtAnordnungX = NewEdit("edtAnordnungX", QStringLiteral(" mm"), 2, true, body);
    edtAnordnungY = NewEdit("edtAnordnungY", QStringLiteral(" mm"), 2, true, body);
    chkVerankerungstiefe = new QCheckBox(body);
    chkVerankerungstiefe->setObjectName(QStringLiteral("chkVerankerungstiefe"));
    lblVerankerungstiefe = new TClickLabel(chkVerankerungstiefe, body);
    lblVerankerungstiefe->setObjectName(QStringLiteral("lblVerankerungstiefe"));
    edtVerankerungstiefe = NewEdit("edtVerankerungstiefe", QStringLiteral(" mm"), 2, true, body);
    edtVerankerungstiefe->SetMinimum(0);
    edtVerankerungstiefe->SetMinimumActive(false);
    edtVerankerungstiefe->setEnabled(false);

    g->addWidget(cmbDuebelGruppe, 0, 0, 1, 4);
    g->addWidget(cmbLangloecher, 1, 0, 1, 4);
    g->addWidget(lblAchsabstaende, 2, 0, 1, 4);
    g->addWidget(Symbol(QStringLiteral("s"), QStringLiteral("x"), body), 3, 0);
    g->addWidget(edtAchsabstandX, 3, 1);
    g->addWidget(Symbol(QStringLiteral("s"), QStringLiteral("y"), body), 3, 2);
    g->addWidget(edtAchsabstandY, 3, 3);
    g->addWidget(lblExzentrizitaet, 4, 0, 1, 4);
    g->addWidget(Symbol(QStringLiteral("x"), QString(), body), 5, 0);
    g->addWidget(edtAnordnungX, 5, 1);
    g->addWidget(Symbol(QStringLiteral("y"), QString(), body), 5, 2);
    g->addWidget(edtAnordnungY, 5, 3);
    auto* row = new QHBoxLayout;
    row->addWidget(chkVerankerungstiefe);
    row->addWidget(lblVerankerungstiefe, 1);
    row->addWidget(edtVerankerungstiefe);
    edtVerankerungstiefe->setFixedWidth(80);
    g->addLayout(row, 6, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    xpbAnkerAnordnung->SetClientHeight(236);
  }
  picker_ = new TFormDuebelgruppe(cmbDuebelGruppe, [this](int i) { DuebelGruppeSelect(i); });
  cmbDuebelGruppe->OnDropDown = [this] { picker_->DropDown(); };
  connect(cmbDuebelGruppe, &QComboBox::activated, this, &TFormGeometrie::DuebelGruppeSelect);
  connect(cmbLangloecher, &QComboBox::activated, this, [this](int i) {
    Write([&] { backend_.SetLanglochTyp(i); });
    Redraw();
  });
  auto spacing = [this](NumberEdit* e, DoubleSet set) {
    connect(e, &NumberEdit::ValueCommitted, this, [this, e, set] {
      BegrenzeMinimum(e);
      Write([&] { (backend_.*set)(e->Value()); });
      AktualisiereDickenOption();
      Redraw();
    });
  };
  spacing(edtAchsabstandX, &TFormBackendMain::SetAchsAbstandX);
  spacing(edtAchsabstandY, &TFormBackendMain::SetAchsAbstandY);
  auto position = [this](NumberEdit* e, DoubleSet set) {
    connect(e, &NumberEdit::ValueCommitted, this, [this, e, set] {
      Write([&] { (backend_.*set)(e->Value()); });
      AktualisiereDickenOption();
      Redraw();
    });
  };
  position(edtAnordnungX, &TFormBackendMain::SetGruppenPositionX);
  position(edtAnordnungY, &TFormBackendMain::SetGruppenPositionY);
  connect(chkVerankerungstiefe, &QCheckBox::clicked, this, &TFormGeometrie::VerankerungstiefeClick);
  connect(edtVerankerungstiefe, &NumberEdit::ValueCommitted, this,
          [this](double v) { Write([&] { backend_.SetVerankerungstiefe(v); }); });

  // ---- member thickness and edges ----
  xpbBetondickeRandabstaende = AddBar("xpbBetondickeRandabstaende");
  {
    auto* body = xpbBetondickeRandabstaende->Body();
    auto* g = new QGridLayout(body);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(4);
    for (int s = 0; s < 4; ++s) {
      edtRand[s] = NewEdit(kRandEdit[s], QStringLiteral(" mm"), 2, true, body);
      edtRand[s]->SetMinimum(0);
      chkRand[s] = new QCheckBox(body);
      chkRand[s]->setObjectName(QString::fromLatin1(kRandBox[s]));
      chkRand[s]->setFocusPolicy(Qt::NoFocus);
      const int r = s / 2, c = (s % 2) * 3;
      g->addWidget(Symbol(QStringLiteral("c"), QString::fromLatin1(kRandSub[s]), body), r, c);
      g->addWidget(edtRand[s], r, c + 1);
      g->addWidget(chkRand[s], r, c + 2);
      connect(edtRand[s], &NumberEdit::ValueCommitted, this, [this, s] {
        BegrenzeMinimum(edtRand[s]);
        Write([&] { (backend_.*kRandSet[s])(edtRand[s]->Value()); });
        AktualisiereDickenOption();
        Redraw();
      });
      connect(chkRand[s], &QCheckBox::clicked, this, [this, s] { RandClick(s); });
    }
    edtBetondicke = NewEdit("edtBetondicke", QStringLiteral(" mm"), 2, true, body);
    edtBetondicke->SetMinimum(0);
    g->addWidget(Symbol(QStringLiteral("h"), QString(), body), 2, 0);
    g->addWidget(edtBetondicke, 2, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    connect(edtBetondicke, &NumberEdit::ValueCommitted, this, [this](double v) {
      Write([&] { backend_.SetBetondicke(v); });
      Redraw();
    });
    xpbBetondickeRandabstaende->SetClientHeight(96);
  }

  // ---- anchor plate ----
  xpbAnkerplattenabmessungen = AddBar("xpbAnkerplattenabmessungen");
  {
    auto* body = xpbAnkerplattenabmessungen->Body();
    auto* g = new QGridLayout(body);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(4);
    cmbAnkerplattenForm = new QComboBox(body);
    cmbAnkerplattenForm->setObjectName(QStringLiteral("cmbAnkerplattenForm"));
    cmbAnkerplattenForm->setIconSize(QSize(24, 24));
    for (int i = 0; i < 6; ++i) cmbAnkerplattenForm->addItem(PlateFormIcon(i, 24), QString());
    edtAnkerplatteX = NewEdit("edtAnkerplatteX", QStringLiteral(" mm"), 2, true, body);
    edtAnkerplatteY = NewEdit("edtAnkerplatteY", QStringLiteral(" mm"), 2, true, body);
    edtAnkerplatteZ = NewEdit("edtAnkerplatteZ", QStringLiteral(" mm"), 2, true, body);
    for (auto* e : {edtAnkerplatteX, edtAnkerplatteY, edtAnkerplatteZ}) e->SetMinimum(0);
    chkBerechneAnkerplattenDicke = new QCheckBox(body);
    chkBerechneAnkerplattenDicke->setObjectName(QStringLiteral("chkBerechneAnkerplattenDicke"));
    lblBerechneAnkerplattenDicke = new TClickLabel(chkBerechneAnkerplattenDicke, body);
    lblBerechneAnkerplattenDicke->setObjectName(QStringLiteral("lblBerechneAnkerplattenDicke"));
    g->addWidget(cmbAnkerplattenForm, 0, 0, 1, 4);
    g->addWidget(Symbol(QStringLiteral("a"), QString(), body), 1, 0);
    g->addWidget(edtAnkerplatteX, 1, 1);
    g->addWidget(Symbol(QStringLiteral("b"), QString(), body), 1, 2);
    g->addWidget(edtAnkerplatteY, 1, 3);
    g->addWidget(Symbol(QStringLiteral("t"), QString(), body), 2, 0);
    g->addWidget(edtAnkerplatteZ, 2, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(chkBerechneAnkerplattenDicke);
    row->addWidget(lblBerechneAnkerplattenDicke, 1);
    g->addLayout(row, 3, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    xpbAnkerplattenabmessungen->SetClientHeight(130);
  }
  connect(cmbAnkerplattenForm, &QComboBox::activated, this, [this](int i) {
    Write([&] { backend_.SetAnkerplattenForm(static_cast<design::TAnkerplattenForm>(i)); });
    LadeAnkerplattenMasse();
    Redraw();
  });
  auto side = [this](NumberEdit* e, DoubleSet set) {
    connect(e, &NumberEdit::ValueCommitted, this, [this, e, set] {
      BegrenzeMinimum(e);
      Write([&] { (backend_.*set)(e->Value()); });
      LadeAnkerplattenMasse();
      AktualisiereDickenOption();
      Redraw();
    });
  };
  side(edtAnkerplatteX, &TFormBackendMain::SetAnkerplattenBreite);
  side(edtAnkerplatteY, &TFormBackendMain::SetAnkerplattenLaenge);
  connect(edtAnkerplatteZ, &NumberEdit::ValueCommitted, this, [this] {
    BegrenzeMinimum(edtAnkerplatteZ);
    Write([&] { backend_.SetAnkerplattenDicke(edtAnkerplatteZ->Value()); });
    Redraw();
  });
  connect(chkBerechneAnkerplattenDicke, &QCheckBox::clicked, this, &TFormGeometrie::BerechneDickeClick);
}

TFormGeometrie::~TFormGeometrie() = default;

void TFormGeometrie::BegrenzeMinimum(NumberEdit* edit, double minimum) {
  if (edit->Value() < minimum) SetEditValue(edit, minimum);
}

void TFormGeometrie::DuebelGruppeSelect(int index) {
  if (index < 0 || index > 9) return;
  Write([&] {
    backend_.SetDuebelGruppe(static_cast<design::TDuebelGruppe>(index));
    backend_.SetLanglochTyp(0);
  });
  {
    const QSignalBlocker block(cmbLangloecher);
    cmbLangloecher->setCurrentIndex(0);
  }
  LadeLangloecher();
  Redraw();
  LadeAchsabstaende();
  AktualisiereDickenOption();
}

void TFormGeometrie::RandClick(int s) {
  const bool on = chkRand[s]->isChecked();
  Write([&] { (backend_.*kKanteSet[s])(on); });
  edtRand[s]->setEnabled(on);
  AktualisiereDickenOption();
  Redraw();
}

void TFormGeometrie::VerankerungstiefeClick() {
  const bool on = chkVerankerungstiefe->isChecked();
  Write([&] { backend_.SetFesteVerankerungstiefe(on); });
  edtVerankerungstiefe->setEnabled(on);
  edtVerankerungstiefe->SetMinimumActive(on);
  SetEditValue(edtVerankerungstiefe, backend_.Verankerungstiefe());
}

void TFormGeometrie::BerechneDickeClick() {
  const bool on = chkBerechneAnkerplattenDicke->isChecked();
  Write([&] { backend_.SetBerechneAnkerplattenDicke(on); });
  edtAnkerplatteZ->setEnabled(!on);
  Redraw();
}

void TFormGeometrie::ZeigeAnkerplattenDicke(double t) { SetEditValue(edtAnkerplatteZ, t); }

QStringList TFormGeometrie::LanglochTexte(int group) {
  // The items after "non-slotted holes" of each layout, each joined from
  // language texts with single blanks.
  constexpr int32_t L = text::kLeft, R = text::kRight, U = text::kUp, D = text::kDown;
  constexpr int32_t One = text::kOneSlottedHole, S = text::kSlottedHoles;
  constexpr int32_t Two = text::kTwo, Three = text::kThree, Four = text::kFour;
  using Item = std::vector<int32_t>;
  static const std::vector<Item> kItems[10] = {
      {},                                                                                  // dg_1
      {{One, L}, {One, R}, {Two, S}, {Two, S}},                                            // dg_2h
      {{One, U}, {One, D}, {Two, S}, {Two, S}},                                            // dg_2v
      {{One, L}, {One, R}, {Two, S, L}, {Two, S, R}},                                      // dg_3h
      {{One, U}, {One, D}, {Two, S, U}, {Two, S, D}},                                      // dg_3v
      {{Two, S, L}, {Two, S, R}, {Two, S, U}, {Two, S, D}, {Four, S}, {Four, S}},          // dg_4
      {{Two, S, L}, {Two, S, R}, {Three, S, U}, {Three, S, D}, {Four, S, L}, {Four, S, R}},  // dg_6h
      {{Two, S, U}, {Two, S, D}, {Three, S, L}, {Three, S, R}, {Four, S, U}, {Four, S, D}},  // dg_6v
      {},                                                                                  // dg_8
      {},                                                                                  // dg_12
  };
  QStringList items{Txt(text::kNonSlottedHoles)};
  if (group < 0 || group > 9) return items;
  for (const Item& item : kItems[group]) {
    QStringList parts;
    for (int32_t id : item) parts << Txt(id);
    items << parts.join(QLatin1Char(' '));
  }
  return items;
}

void TFormGeometrie::LadeLangloecher() {
  const QSignalBlocker block(cmbLangloecher);
  const int keep = cmbLangloecher->currentIndex();
  cmbLangloecher->clear();
  const int group = static_cast<int>(backend_.DuebelGruppe());
  const QStringList items = LanglochTexte(group);
  for (int i = 0; i < items.size(); ++i) cmbLangloecher->addItem(SlottedHoleIcon(group, i, 40), items[i]);
  if (keep >= 0 && keep < cmbLangloecher->count()) cmbLangloecher->setCurrentIndex(keep);
}

void TFormGeometrie::LadeAchsabstaende() {
  SetEditValue(edtAchsabstandX, backend_.AchsAbstandX());
  SetEditValue(edtAchsabstandY, backend_.AchsAbstandY());
  edtAchsabstandX->setEnabled(backend_.AchsAbstandX() != 0);
  edtAchsabstandY->setEnabled(backend_.AchsAbstandY() != 0);
}

void TFormGeometrie::LadeAnkerplattenMasse() {
  SetEditValue(edtAnkerplatteX, backend_.AnkerplattenBreite());
  SetEditValue(edtAnkerplatteY, backend_.AnkerplattenLaenge());
}

void TFormGeometrie::AktualisiereDickenOption() {
  const bool enabled = !backend_.AnkerplattenUeberstand();
  chkBerechneAnkerplattenDicke->setEnabled(enabled);
  lblBerechneAnkerplattenDicke->setEnabled(enabled);
  const bool ticked = enabled && backend_.BerechneAnkerplattenDicke();
  // The click handler stays attached: a change of state is written back.
  if (chkBerechneAnkerplattenDicke->isChecked() != ticked) {
    chkBerechneAnkerplattenDicke->setChecked(ticked);
    BerechneDickeClick();
  }
}

void TFormGeometrie::LoadParameters() {
  {
    const QSignalBlocker block(cmbDuebelGruppe);
    cmbDuebelGruppe->setCurrentIndex(static_cast<int>(backend_.DuebelGruppe()));
  }
  LadeLangloecher();
  {
    const QSignalBlocker block(cmbLangloecher);
    cmbLangloecher->setCurrentIndex(backend_.LanglochTyp());
  }
  for (int s = 0; s < 4; ++s) {
    SetEditValue(edtRand[s], (backend_.*kRandGet[s])());
    SetChecked(chkRand[s], (backend_.*kKanteGet[s])());
    edtRand[s]->setEnabled(chkRand[s]->isChecked());
  }
  SetEditValue(edtBetondicke, backend_.Betondicke());
  LadeAchsabstaende();
  {
    const QSignalBlocker block(cmbAnkerplattenForm);
    cmbAnkerplattenForm->setCurrentIndex(static_cast<int>(backend_.AnkerplattenForm()));
  }
  LadeAnkerplattenMasse();
  AktualisiereDickenOption();
  SetEditValue(edtAnkerplatteZ, backend_.AnkerplattenDicke());
  edtAnkerplatteZ->setEnabled(!chkBerechneAnkerplattenDicke->isChecked());
  SetEditValue(edtAnordnungX, backend_.GruppenPositionX());
  SetEditValue(edtAnordnungY, backend_.GruppenPositionY());
  // The click handler stays attached: a change of state enables the edit.
  if (chkVerankerungstiefe->isChecked() != backend_.FesteVerankerungstiefe()) {
    chkVerankerungstiefe->setChecked(backend_.FesteVerankerungstiefe());
    VerankerungstiefeClick();
  }
  SetEditValue(edtVerankerungstiefe, backend_.Verankerungstiefe());
}

void TFormGeometrie::LadeSprachStrings() {
  xpbAnkerAnordnung->SetCaption(Txt(text::kAnchorArrangement));
  const auto* binding = design::GetSprachBibliothek();
  const bool bulgarian = binding && binding->GetSprache() == 2;
  xpbBetondickeRandabstaende->SetCaption(bulgarian ? Txt(text::kEdgeDistances)
                                                   : Txt(text::kEdgeDistances) + QStringLiteral(" / ") +
                                                         Txt(text::kThicknessOfMember));
  xpbAnkerplattenabmessungen->SetCaption(Txt(text::kAnchorPlateDimensions));
  lblAchsabstaende->setText(Txt(text::kSpacingOfAnchors));
  lblExzentrizitaet->setText(Txt(text::kEccentricityOfGroup));
  lblVerankerungstiefe->setText(Txt(text::kFixedAnchorageDepth));
  lblBerechneAnkerplattenDicke->setText(Txt(text::kCalculatePlateThickness));
  lblVerankerungstiefe->setToolTip(Txt(text::kFixedAnchorageDepthHint));
  chkVerankerungstiefe->setToolTip(Txt(text::kFixedAnchorageDepthHint));
  for (int s = 0; s < 4; ++s) {
    chkRand[s]->setToolTip(Txt(text::kEdgeDistance) + QLatin1Char(' ') + Txt(kSeite[s]) + QLatin1Char(' ') +
                           Txt(text::kOnOff));
  }
  for (int i = 0; i < 10; ++i) {
  cmbDuebelGruppe->setItemText(i, Q(design::TToStr::DuebelGruppe(static_cast<design::TDuebelGruppe>(i))));
  }
  for (int i = 0; i < 6; ++i) {
    cmbAnkerplattenForm->setItemText(
        i, Q(design::TToStr::AnkerplattenForm(static_cast<design::TAnkerplattenForm>(i))));
  }
  LadeLangloecher();
  picker_->LadeSprachStrings();
}

}  // namespace velta::app
