/*
 * Builds the geometry page and keeps its edits, check boxes and lists in step with the backend.
 * Numeric fields and boxes are rows of constant tables handed to AddFeld, while the lists write
 * through Write in their own activated handlers and then call Redraw. One change can affect other
 * controls, so small Lade... methods read the dependent values back from the backend: a new group
 * layout refreshes slotted holes and spacings, a new plate form refreshes both sides.
 * AktualisiereDickenOption decides whether the plate thickness may be computed and runs after
 * changes to spacings, group position, edges or plate sides. LoadParameters fills the whole page
 * from the backend, and LadeSprachStrings supplies the texts, which the constructor leaves empty.
 */
#include "app/main/form_geometrie.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <vector>

#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "design/services/language_binding.h"
#include "language/text_ids.h"

namespace velta::app {

using design::TFormBackendMain;

namespace {

using B = TFormBackendMain;
using Zahl = TZahlZeile<B>;
using Schalter = TSchalterZeile<B>;
constexpr auto kMm = " mm";
constexpr auto kEins = TUntergrenze::Eins;
constexpr auto kNull = TUntergrenze::Null;
constexpr auto kKeine = TUntergrenze::Keine;

// The numeric fields of the page: the spacings, edges and plate sides are
// raised to 1 mm before they are written; the group may sit off centre; the
// fixed depth is not drawn.
enum TGeoFeld { gfAchsX, gfAchsY, gfPosX, gfPosY, gfTiefe, gfBeton, gfPlatteX, gfPlatteY, gfPlatteZ };
// The rows stand in the order of TGeoFeld, which is used as the index: kZahl[gfTiefe] must be the
// fifth row. A row moved or inserted here without the same change in the enum binds an edit to
// another property.
constexpr Zahl kZahl[] = {
    {"edtAchsabstandX", kMm, 2, true, 1.0, kEins, &B::AchsAbstandX, &B::SetAchsAbstandX, true},
    {"edtAchsabstandY", kMm, 2, true, 1.0, kEins, &B::AchsAbstandY, &B::SetAchsAbstandY, true},
    {"edtAnordnungX", kMm, 2, true, 1.0, kKeine, &B::GruppenPositionX, &B::SetGruppenPositionX, true},
    {"edtAnordnungY", kMm, 2, true, 1.0, kKeine, &B::GruppenPositionY, &B::SetGruppenPositionY, true},
    {"edtVerankerungstiefe", kMm, 2, true, 1.0, kNull, &B::Verankerungstiefe, &B::SetVerankerungstiefe, false},
    {"edtBetondicke", kMm, 2, true, 1.0, kNull, &B::Betondicke, &B::SetBetondicke, true},
    {"edtAnkerplatteX", kMm, 2, true, 1.0, kEins, &B::AnkerplattenBreite, &B::SetAnkerplattenBreite, true},
    {"edtAnkerplatteY", kMm, 2, true, 1.0, kEins, &B::AnkerplattenLaenge, &B::SetAnkerplattenLaenge, true},
    {"edtAnkerplatteZ", kMm, 2, true, 1.0, kEins, &B::AnkerplattenDicke, &B::SetAnkerplattenDicke, true},
};
// left, right, top, bottom
constexpr Zahl kRand[4] = {
    {"edtRandabstandXP", kMm, 2, true, 1.0, kEins, &B::RandAbstandLinks, &B::SetRandAbstandLinks, true},
    {"edtRandabstandXN", kMm, 2, true, 1.0, kEins, &B::RandAbstandRechts, &B::SetRandAbstandRechts, true},
    {"edtRandabstandYP", kMm, 2, true, 1.0, kEins, &B::RandAbstandOben, &B::SetRandAbstandOben, true},
    {"edtRandabstandYN", kMm, 2, true, 1.0, kEins, &B::RandAbstandUnten, &B::SetRandAbstandUnten, true}};
// Same side order as kRand, kRandSub, kSeite, edtRand and chkRand. One loop index s runs through
// them together, so a reordering must be made in all of them.
constexpr Schalter kKante[4] = {{"chkRandLinks", &B::RandLinks, &B::SetRandLinks, true},
                                {"chkRandRechts", &B::RandRechts, &B::SetRandRechts, true},
                                {"chkRandOben", &B::RandOben, &B::SetRandOben, true},
                                {"chkRandUnten", &B::RandUnten, &B::SetRandUnten, true}};
// The depth box reloads the depth instead of redrawing.
constexpr Schalter kVerankerungstiefeBox{"chkVerankerungstiefe", &B::FesteVerankerungstiefe,
                                         &B::SetFesteVerankerungstiefe, false};
constexpr Schalter kBerechneDicke{"chkBerechneAnkerplattenDicke", &B::BerechneAnkerplattenDicke,
                                  &B::SetBerechneAnkerplattenDicke, true};

// Subscripts of the edge symbols, so index 0 (left) is labelled c with xp and index 3 (bottom) c
// with yn.
constexpr const char* kRandSub[4] = {"xp", "xn", "yp", "yn"};
// Text ids of the side names, joined into the tooltips of the edge boxes.
constexpr int32_t kSeite[4] = {text::kLeft, text::kRight, text::kUp, text::kDown};

// An empty sub is passed for symbols that carry no index, such as h or t.
QLabel* Symbol(const char* letter, const char* sub, QWidget* parent) {
  return SymbolLabel(QLatin1String(letter), QLatin1String(sub), 22, parent);
}

}  // namespace

// Creates the controls bar by bar. List items get their icons here but empty texts, so every index
// is valid before LadeSprachStrings runs. The handlers capture this and look up the members when
// they run, which lets a handler name a control that is created after it.
TFormGeometrie::TFormGeometrie(TPageContext ctx, QWidget* parent) : TInputPage(std::move(ctx), parent) {
  // Passed as the follow-up of the spacing, group position and edge fields, because
  // AktualisiereDickenOption depends on a state the backend reports for the geometry.
  const auto dicken_option = [this] { AktualisiereDickenOption(); };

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
    // The position of an item is the numeric value of TDuebelGruppe: DuebelGruppeSelect casts the
    // index to the enum and LoadParameters casts it back.
    for (int i = 0; i < 10; ++i) cmbDuebelGruppe->addItem(GroupLayoutIcon(i, 32), QString());
    cmbLangloecher = new QComboBox(body);
    cmbLangloecher->setObjectName(QStringLiteral("cmbLangloecher"));
    cmbLangloecher->setIconSize(QSize(40, 40));
    lblAchsabstaende = new QLabel(body);
    lblAchsabstaende->setObjectName(QStringLiteral("lblAchsabstaende"));
    edtAchsabstandX = AddFeld(kZahl[gfAchsX], body, dicken_option);
    edtAchsabstandY = AddFeld(kZahl[gfAchsY], body, dicken_option);
    lblExzentrizitaet = new QLabel(body);
    lblExzentrizitaet->setObjectName(QStringLiteral("lblExzentrizitaet"));
    edtAnordnungX = AddFeld(kZahl[gfPosX], body, dicken_option);
    edtAnordnungY = AddFeld(kZahl[gfPosY], body, dicken_option);
    // The handler uses edtVerankerungstiefe, which is created only a few lines further down, so it
    // must not run before the constructor has got there.
    chkVerankerungstiefe = AddFeld(kVerankerungstiefeBox, body, [this] {
      const bool on = chkVerankerungstiefe->isChecked();
      edtVerankerungstiefe->setEnabled(on);
      felder_.Zeige(edtVerankerungstiefe);
    });
    lblVerankerungstiefe = new TClickLabel(chkVerankerungstiefe, body);
    lblVerankerungstiefe->setObjectName(QStringLiteral("lblVerankerungstiefe"));
    edtVerankerungstiefe = AddFeld(kZahl[gfTiefe], body);
    // Matches the box, which starts unticked. LoadParameters runs the click handler only when the
    // state of the box changes, so the two must agree from the start.
    edtVerankerungstiefe->setEnabled(false);

    g->addWidget(cmbDuebelGruppe, 0, 0, 1, 4);
    g->addWidget(cmbLangloecher, 1, 0, 1, 4);
    g->addWidget(lblAchsabstaende, 2, 0, 1, 4);
    g->addWidget(Symbol("s", "x", body), 3, 0);
    g->addWidget(edtAchsabstandX, 3, 1);
    g->addWidget(Symbol("s", "y", body), 3, 2);
    g->addWidget(edtAchsabstandY, 3, 3);
    g->addWidget(lblExzentrizitaet, 4, 0, 1, 4);
    g->addWidget(Symbol("x", "", body), 5, 0);
    g->addWidget(edtAnordnungX, 5, 1);
    g->addWidget(Symbol("y", "", body), 5, 2);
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
  // The picker and the list's own activated signal both end in DuebelGruppeSelect, so a layout has
  // the same effects whichever way it is chosen.
  picker_ = new TFormDuebelgruppe(cmbDuebelGruppe, [this](int i) { DuebelGruppeSelect(i); });
  cmbDuebelGruppe->OnDropDown = [this] { picker_->DropDown(); };
  connect(cmbDuebelGruppe, &QComboBox::activated, this, &TFormGeometrie::DuebelGruppeSelect);
  // The list index is the slot type itself, with 0 for non-slotted holes. Since activated is
  // emitted for user choices and not by setCurrentIndex, loading the page does not write the type
  // back.
  connect(cmbLangloecher, &QComboBox::activated, this, [this](int i) {
    Write([&] { backend_.SetLanglochTyp(i); });
    Redraw();
  });

  // ---- member thickness and edges ----
  xpbBetondickeRandabstaende = AddBar("xpbBetondickeRandabstaende");
  {
    auto* body = xpbBetondickeRandabstaende->Body();
    auto* g = new QGridLayout(body);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(4);
    for (int s = 0; s < 4; ++s) {
      edtRand[s] = AddFeld(kRand[s], body, dicken_option);
      // An absent edge keeps its distance, greyed out.
      chkRand[s] = AddFeld(kKante[s], body, [this, s] {
        edtRand[s]->setEnabled(chkRand[s]->isChecked());
        AktualisiereDickenOption();
      });
      // Two sides per row and three columns per side: s = 3 (bottom) gives row 1 and c = 3, so its
      // symbol, edit and box take columns 3, 4 and 5.
      const int r = s / 2, c = (s % 2) * 3;
      g->addWidget(Symbol("c", kRandSub[s], body), r, c);
      g->addWidget(edtRand[s], r, c + 1);
      g->addWidget(chkRand[s], r, c + 2);
    }
    edtBetondicke = AddFeld(kZahl[gfBeton], body);
    g->addWidget(Symbol("h", "", body), 2, 0);
    g->addWidget(edtBetondicke, 2, 1);
    // Columns 1 and 4 hold the edits; they take the spare width while symbols and boxes keep
    // theirs.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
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
    // Six forms, with the index equal to the value of TAnkerplattenForm, as the handler below and
    // LoadParameters cast between them.
    for (int i = 0; i < 6; ++i) cmbAnkerplattenForm->addItem(PlateFormIcon(i, 24), QString());
    // A side may change the other one (round and regular plates).
    const auto seite = [this] {
      LadeAnkerplattenMasse();
      AktualisiereDickenOption();
    };
    edtAnkerplatteX = AddFeld(kZahl[gfPlatteX], body, seite);
    edtAnkerplatteY = AddFeld(kZahl[gfPlatteY], body, seite);
    edtAnkerplatteZ = AddFeld(kZahl[gfPlatteZ], body);
    // The thickness can be typed only while it is not computed, so the edit is enabled in the
    // opposite state to the box.
    chkBerechneAnkerplattenDicke = AddFeld(
        kBerechneDicke, body, [this] { edtAnkerplatteZ->setEnabled(!chkBerechneAnkerplattenDicke->isChecked()); });
    lblBerechneAnkerplattenDicke = new TClickLabel(chkBerechneAnkerplattenDicke, body);
    lblBerechneAnkerplattenDicke->setObjectName(QStringLiteral("lblBerechneAnkerplattenDicke"));
    g->addWidget(cmbAnkerplattenForm, 0, 0, 1, 4);
    g->addWidget(Symbol("a", "", body), 1, 0);
    g->addWidget(edtAnkerplatteX, 1, 1);
    g->addWidget(Symbol("b", "", body), 1, 2);
    g->addWidget(edtAnkerplatteY, 1, 3);
    g->addWidget(Symbol("t", "", body), 2, 0);
    g->addWidget(edtAnkerplatteZ, 2, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(chkBerechneAnkerplattenDicke);
    row->addWidget(lblBerechneAnkerplattenDicke, 1);
    g->addLayout(row, 3, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    xpbAnkerplattenabmessungen->SetClientHeight(130);
  }
  // The form is written first and the sides are read back afterwards, because the backend may
  // adjust them to the new form.
  connect(cmbAnkerplattenForm, &QComboBox::activated, this, [this](int i) {
    Write([&] { backend_.SetAnkerplattenForm(static_cast<design::TAnkerplattenForm>(i)); });
    LadeAnkerplattenMasse();
    Redraw();
  });
}

TFormGeometrie::~TFormGeometrie() = default;

void TFormGeometrie::BegrenzeMinimum(NumberEdit* edit, double minimum) { TFieldBinder::BegrenzeMinimum(edit, minimum); }

// Takes a layout from the list or the picker; an index outside 0 to 9 is ignored. The slot type
// goes back to 0 in the same Write, as the slotted-hole items mean something different in each
// layout.
void TFormGeometrie::DuebelGruppeSelect(int index) {
  if (index < 0 || index > 9) return;
  Write([&] {
    backend_.SetDuebelGruppe(static_cast<design::TDuebelGruppe>(index));
    backend_.SetLanglochTyp(0);
  });
  {
    // The index must be reset before LadeLangloecher, which keeps the current one if it still
    // fits. Going from dg_4 (7 items) to dg_2h (5 items) with item 3 selected would otherwise show
    // a slotted type while the backend holds 0.
    const QSignalBlocker block(cmbLangloecher);
    cmbLangloecher->setCurrentIndex(0);
  }
  LadeLangloecher();
  Redraw();
  // The spacings are read again after the layout is written, since their values and whether they
  // can be edited are taken from the backend.
  LadeAchsabstaende();
  AktualisiereDickenOption();
}

void TFormGeometrie::ZeigeAnkerplattenDicke(double t) { ZeigeWert(edtAnkerplatteZ, t); }

// Item 0 is the same for every layout, so the list index equals the slot type. For group 1, item 1
// is made of the texts kOneSlottedHole and kLeft with a blank between them. A group outside 0 to 9
// yields item 0 alone.
QStringList TFormGeometrie::LanglochTexte(int group) {
  // The items after "non-slotted holes" of each layout, each joined from
  // language texts with single blanks.
  constexpr int32_t L = text::kLeft, R = text::kRight, U = text::kUp, D = text::kDown;
  constexpr int32_t One = text::kOneSlottedHole, S = text::kSlottedHoles;
  constexpr int32_t Two = text::kTwo, Three = text::kThree, Four = text::kFour;
  using Item = std::vector<int32_t>;
  // Holds ids and not texts, so the static table outlives a change of language; Txt looks the
  // words up on each call. Two items of a layout can read the same, as both {Four, S} entries of
  // dg_4 do, and then only their icons tell them apart.
  static const std::vector<Item> kItems[10] = {
      {},                                                                                    // dg_1
      {{One, L}, {One, R}, {Two, S}, {Two, S}},                                              // dg_2h
      {{One, U}, {One, D}, {Two, S}, {Two, S}},                                              // dg_2v
      {{One, L}, {One, R}, {Two, S, L}, {Two, S, R}},                                        // dg_3h
      {{One, U}, {One, D}, {Two, S, U}, {Two, S, D}},                                        // dg_3v
      {{Two, S, L}, {Two, S, R}, {Two, S, U}, {Two, S, D}, {Four, S}, {Four, S}},            // dg_4
      {{Two, S, L}, {Two, S, R}, {Three, S, U}, {Three, S, D}, {Four, S, L}, {Four, S, R}},  // dg_6h
      {{Two, S, U}, {Two, S, D}, {Three, S, L}, {Three, S, R}, {Four, S, U}, {Four, S, D}},  // dg_6v
      {},                                                                                    // dg_8
      {},                                                                                    // dg_12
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

// Refills the list for the backend's layout with one icon and text per item, and serves both a new
// layout and a new language.
void TFormGeometrie::LadeLangloecher() {
  const QSignalBlocker block(cmbLangloecher);
  // Has to be read before clear(), which sets the index to -1. If the old index does not fit the
  // new list, the first item stays selected, because Qt selects it when it is added to an empty
  // list.
  const int keep = cmbLangloecher->currentIndex();
  cmbLangloecher->clear();
  const int group = static_cast<int>(backend_.DuebelGruppe());
  const QStringList items = LanglochTexte(group);
  for (int i = 0; i < items.size(); ++i) cmbLangloecher->addItem(SlottedHoleIcon(group, i, 40), items[i]);
  if (keep >= 0 && keep < cmbLangloecher->count()) cmbLangloecher->setCurrentIndex(keep);
}

void TFormGeometrie::LadeAchsabstaende() {
  felder_.Zeige(edtAchsabstandX);
  felder_.Zeige(edtAchsabstandY);
  // A spacing of zero in the backend locks its edit. Typed spacings are raised to 1 mm, so the
  // user cannot lock a field by entering 0.
  edtAchsabstandX->setEnabled(backend_.AchsAbstandX() != 0);
  edtAchsabstandY->setEnabled(backend_.AchsAbstandY() != 0);
}

// Shows both sides even when only one was edited, because the backend may have changed the other
// with it.
void TFormGeometrie::LadeAnkerplattenMasse() {
  felder_.Zeige(edtAnkerplatteX);
  felder_.Zeige(edtAnkerplatteY);
}

// Allows the computed thickness only while the backend does not report AnkerplattenUeberstand. If
// that state arises while the option is on, ticked becomes false, the box is cleared and false is
// written back, so the option stays off when the state ends until the user ticks it again.
void TFormGeometrie::AktualisiereDickenOption() {
  const bool enabled = !backend_.AnkerplattenUeberstand();
  chkBerechneAnkerplattenDicke->setEnabled(enabled);
  lblBerechneAnkerplattenDicke->setEnabled(enabled);
  const bool ticked = enabled && backend_.BerechneAnkerplattenDicke();
  // The click handler stays attached: a change of state is written back.
  if (chkBerechneAnkerplattenDicke->isChecked() != ticked) {
    chkBerechneAnkerplattenDicke->setChecked(ticked);
    // setChecked does not emit clicked, so the click path is run by hand.
    felder_.Geklickt(chkBerechneAnkerplattenDicke);
  }
}

// Fills the page from the backend. The order matters where one control depends on another: the
// slotted-hole list is filled for the current layout before its index is set, and boxes are
// brought up to date before the edits they enable.
void TFormGeometrie::LoadParameters() {
  {
    const QSignalBlocker block(cmbDuebelGruppe);
    cmbDuebelGruppe->setCurrentIndex(static_cast<int>(backend_.DuebelGruppe()));
  }
  LadeLangloecher();
  {
    // LadeLangloecher keeps the index that was shown before, so the stored type is set afterwards.
    const QSignalBlocker block(cmbLangloecher);
    cmbLangloecher->setCurrentIndex(backend_.LanglochTyp());
  }
  for (int s = 0; s < 4; ++s) {
    felder_.Zeige(edtRand[s]);
    felder_.Zeige(chkRand[s]);
    // Read from the box, which the line above has just updated; in the other order the edit would
    // follow the previous state.
    edtRand[s]->setEnabled(chkRand[s]->isChecked());
  }
  felder_.Zeige(edtBetondicke);
  LadeAchsabstaende();
  {
    const QSignalBlocker block(cmbAnkerplattenForm);
    cmbAnkerplattenForm->setCurrentIndex(static_cast<int>(backend_.AnkerplattenForm()));
  }
  LadeAnkerplattenMasse();
  AktualisiereDickenOption();
  felder_.Zeige(edtAnkerplatteZ);
  // Has to come after AktualisiereDickenOption, which may have cleared the box.
  edtAnkerplatteZ->setEnabled(!chkBerechneAnkerplattenDicke->isChecked());
  felder_.Zeige(edtAnordnungX);
  felder_.Zeige(edtAnordnungY);
  // The click handler stays attached: a change of state enables the edit.
  if (chkVerankerungstiefe->isChecked() != backend_.FesteVerankerungstiefe()) {
    chkVerankerungstiefe->setChecked(backend_.FesteVerankerungstiefe());
    felder_.Geklickt(chkVerankerungstiefe);
  }
  // Needed even if the box did not change, because its handler has not run then and the depth may
  // still be a new one.
  felder_.Zeige(edtVerankerungstiefe);
}

// Sets all texts again in the current language while leaving the selections as they are.
void TFormGeometrie::LadeSprachStrings() {
  xpbAnkerAnordnung->SetCaption(Txt(text::kAnchorArrangement));
  const auto* binding = design::GetSprachBibliothek();
  // For language 2 the caption names the edge distances only. Without a binding the long caption
  // with the member thickness is used.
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
  // Each tooltip joins three texts: the edge distance, the side from kSeite and the on/off hint.
  for (int s = 0; s < 4; ++s) {
    chkRand[s]->setToolTip(Txt(text::kEdgeDistance) + QLatin1Char(' ') + Txt(kSeite[s]) + QLatin1Char(' ') +
                           Txt(text::kOnOff));
  }
  // setItemText changes a text in place, so icons and selection survive and no refill is needed.
  for (int i = 0; i < 10; ++i) {
    cmbDuebelGruppe->setItemText(i, Q(design::TToStr::DuebelGruppe(static_cast<design::TDuebelGruppe>(i))));
  }
  for (int i = 0; i < 6; ++i) {
    cmbAnkerplattenForm->setItemText(i, Q(design::TToStr::AnkerplattenForm(static_cast<design::TAnkerplattenForm>(i))));
  }
  // These items are joined from several texts and depend on the layout, so the list is rebuilt;
  // its selected index is kept.
  LadeLangloecher();
  picker_->LadeSprachStrings();
}

}  // namespace velta::app
