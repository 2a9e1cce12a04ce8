/*
 * Builds the materials page: plate steel, concrete, reinforcement, temperature range and fire
 * duration. Nearly every control is a fixed list whose index stands for a backend value, either
 * directly, with an offset or as a pair of flags. The activated handlers turn an index into that
 * value and write it, and LoadParameters does the reverse, so a change to one mapping needs the
 * same change in the other. Only the yield strength is a numeric field; its edit is open for the
 * user-defined steel alone. LadeSprachStrings replaces the list texts while keeping the selected
 * indexes.
 */
#include "app/main/form_materialien.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QSignalBlocker>
#include <cmath>

#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "language/text_ids.h"

namespace velta::app {

namespace {

// Selects an item without currentIndexChanged reaching anyone. The page's handlers listen to
// activated, which setCurrentIndex does not emit, so loading writes nothing back.
void SetIndex(QComboBox* c, int i) {
  const QSignalBlocker block(c);
  c->setCurrentIndex(i);
}

// Replaces the items of a list and keeps its selected index.
void SetItems(QComboBox* c, const QStringList& items) {
  const QSignalBlocker block(c);
  const int keep = c->currentIndex();
  c->clear();
  c->addItems(items);
  // clear() has set the index to -1, so the old one is restored here. If nothing was selected or
  // the new list is shorter, the first item is taken.
  c->setCurrentIndex(keep >= 0 && keep < c->count() ? keep : 0);
  // The drop-down list shows long items whole.
  c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
}

// The width follows a minimum of 8 characters and not the longest item, so long texts cannot widen
// the page. SetItems widens the drop-down list to make up for it.
QComboBox* NewCombo(const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(8);
  return c;
}

QLabel* NewLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  return l;
}

QGridLayout* Grid(QWidget* body) {
  auto* g = new QGridLayout(body);
  g->setContentsMargins(2, 2, 2, 2);
  g->setVerticalSpacing(3);
  return g;
}

using B = design::TFormBackendMain;

// The yield strength of the plate's steel: entered only for a user-defined
// steel (the edit starts disabled); it changes nothing that is drawn.
constexpr TZahlZeile<B> kStreckgrenze = {
    "edtAnkerplatte1",        " N/mm²", 2, true, 1.0, TUntergrenze::Null, &B::StahlStreckgrenze,
    &B::SetStahlStreckgrenze, false};

}  // namespace

// Items whose text depends on the language are added empty. The number of items is therefore right
// from the start, and LoadParameters can select an index before the texts arrive.
TFormMaterialien::TFormMaterialien(TPageContext ctx, QWidget* parent) : TInputPage(std::move(ctx), parent) {
  xpbAnkerplatte = AddBar("xpbAnkerplatte");
  {
    auto* body = xpbAnkerplatte->Body();
    auto* g = Grid(body);
    cmbAnkerplattenMaterial = NewCombo("cmbAnkerplattenMaterial", body);
    // The two steel names are the same in every language; the empty third item is the user-defined
    // steel, whose index 2 LadeStreckgrenze tests.
    cmbAnkerplattenMaterial->addItems({QStringLiteral("S235 (St 37)"), QStringLiteral("S355 (St 52)"), QString()});
    edtAnkerplatte1 = AddFeld(kStreckgrenze, body);
    edtAnkerplatte1->setEnabled(false);
    auto* f = new QLabel(QStringLiteral("f<sub>yk</sub>"), body);
    f->setTextFormat(Qt::RichText);
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(cmbAnkerplattenMaterial, 0, 0, 1, 2);
    g->addWidget(f, 1, 0);
    g->addWidget(edtAnkerplatte1, 1, 1);
    g->setColumnStretch(1, 1);
    xpbAnkerplatte->SetClientHeight(70);
  }
  // Writes the steel first and then shows the yield strength, so the edit displays what the
  // backend holds for the new choice.
  connect(cmbAnkerplattenMaterial, &QComboBox::activated, this, [this](int i) {
    Write([&] { backend_.SetStahlMaterial(static_cast<design::TStahlMaterial>(i)); });
    LadeStreckgrenze();
  });

  xpbBeton = AddBar("xpbBeton");
  {
    auto* body = xpbBeton->Body();
    auto* g = Grid(body);
    lblFestigkeitsklasse = NewLabel("lblFestigkeitsklasse", body);
    cobFestigkeitsklasse = NewCombo("cobFestigkeitsklasse", body);
    // The classes are listed in ascending order without gaps, because the handler and
    // LoadParameters convert between index and enum value with a constant offset of 2.
    cobFestigkeitsklasse->addItems({QStringLiteral("C20/25"), QStringLiteral("C25/30"), QStringLiteral("C30/37"),
                                    QStringLiteral("C35/45"), QStringLiteral("C40/50"), QStringLiteral("C45/55"),
                                    QStringLiteral("C50/60")});
    cobFestigkeitsklasse->setCurrentIndex(1);
    lblZustand = NewLabel("lblZustand", body);
    cmbZustand = NewCombo("cmbZustand", body);
    cmbZustand->addItems({QString(), QString(), QString()});
    cmbFeuchtigkeit = NewCombo("cmbFeuchtigkeit", body);
    cmbFeuchtigkeit->addItems({QString(), QString()});
    g->addWidget(lblFestigkeitsklasse, 0, 0);
    g->addWidget(cobFestigkeitsklasse, 1, 0);
    g->addWidget(lblZustand, 2, 0);
    g->addWidget(cmbZustand, 3, 0);
    g->addWidget(cmbFeuchtigkeit, 4, 0);
    xpbBeton->SetClientHeight(140);
  }
  connect(cobFestigkeitsklasse, &QComboBox::activated, this, [this](int i) {
    // C20/25 at index 0 becomes enum value 2 and C50/60 at index 6 becomes 8.
    Write([&] { backend_.SetFestigkeitsklasse(static_cast<design::TFestigkeitsklasse>(i + 2)); });
  });
  connect(cmbZustand, &QComboBox::activated, this, [this](int i) {
    // One list sets two flags in a single Write: index 0 gives uncracked with reinforcement, 1
    // cracked with reinforcement, 2 cracked without it.
    Write([&] {
      backend_.SetGerissen(i > 0);
      backend_.SetBewehrungVorhanden(i < 2);
    });
  });
  connect(cmbFeuchtigkeit, &QComboBox::activated, this,
          [this](int i) { Write([&] { backend_.SetWassergefuellt(i == 1); }); });

  xpbBewehrung = AddBar("xpbBewehrung");
  {
    auto* body = xpbBewehrung->Body();
    auto* g = Grid(body);
    lblBewehrungsabstand = NewLabel("lblBewehrungsabstand", body);
    cmbBewehrungsAbstand = NewCombo("cmbBewehrungsAbstand", body);
    cmbBewehrungsAbstand->addItems({QString(), QString()});
    lblRandRueckhaengebewehrung = NewLabel("lblRandRueckhaengebewehrung", body);
    cmbRandRueckhaengebewehrung = NewCombo("cmbRandRueckhaengebewehrung", body);
    cmbRandRueckhaengebewehrung->addItems({QString(), QString(), QString()});
    g->addWidget(lblBewehrungsabstand, 0, 0);
    g->addWidget(cmbBewehrungsAbstand, 1, 0);
    g->addWidget(lblRandRueckhaengebewehrung, 2, 0);
    g->addWidget(cmbRandRueckhaengebewehrung, 3, 0);
    xpbBewehrung->SetClientHeight(110);
  }
  connect(cmbBewehrungsAbstand, &QComboBox::activated, this,
          [this](int i) { Write([&] { backend_.SetDicht(i == 1); }); });
  // The index is the value of TBewehrung, so the three items must stay in the order none,
  // straight, hanger.
  connect(cmbRandRueckhaengebewehrung, &QComboBox::activated, this,
          [this](int i) { Write([&] { backend_.SetBewehrung(static_cast<design::TBewehrung>(i)); }); });

  xpbBeanspruchung = AddBar("xpbBeanspruchung");
  {
    auto* body = xpbBeanspruchung->Body();
    auto* g = Grid(body);
    lblTemperaturbereich = NewLabel("lblTemperaturbereich", body);
    cmbTemperaturbereich = NewCombo("cmbTemperaturbereich", body);
    // One entry per temperature range of the record's range table.
    for (int i = 0; i <= design::kTemperaturBereichMax; ++i) cmbTemperaturbereich->addItem(QString());
    lblFeuerwiderstandsdauer = NewLabel("lblFeuerwiderstandsdauer", body);
    cmbFeuerwiderstandsdauer = NewCombo("cmbFeuerwiderstandsdauer", body);
    // No fire, then 30, 60, 90 and 120 minutes.
    for (int i = 0; i < 5; ++i) cmbFeuerwiderstandsdauer->addItem(QString());
    g->addWidget(lblTemperaturbereich, 0, 0);
    g->addWidget(cmbTemperaturbereich, 1, 0);
    g->addWidget(lblFeuerwiderstandsdauer, 2, 0);
    g->addWidget(cmbFeuerwiderstandsdauer, 3, 0);
    xpbBeanspruchung->SetClientHeight(110);
  }
  connect(cmbTemperaturbereich, &QComboBox::activated, this,
          [this](int i) { Write([&] { backend_.SetTemperaturBereich(static_cast<design::TTemperaturBereich>(i)); }); });
  // Steps of 30 minutes: index 3 writes 90, and index 0 writes 0 for no fire.
  connect(cmbFeuerwiderstandsdauer, &QComboBox::activated, this,
          [this](int i) { Write([&] { backend_.SetFeuerDauer(i * 30.0); }); });
}

// Turns a duration into a list index, rounding up to the next step: 45 minutes gives ceil(1.5) =
// 2, the 60-minute item, and anything above 120 stays at index 4. Zero, negative and non-finite
// values give 0; NaN has to be caught before the cast, as converting it to int is undefined. Only
// the display is rounded, the stored minutes are not touched.
int TFormMaterialien::FeuerIndex(double minutes) {
  if (!std::isfinite(minutes) || minutes <= 0) return 0;
  return static_cast<int>(std::min(4.0, std::ceil(minutes / 30.0)));
}

// Takes the steel from the list and not from the backend, so the list must already show the right
// item when this is called.
void TFormMaterialien::LadeStreckgrenze() {
  const bool user = cmbAnkerplattenMaterial->currentIndex() == 2;
  edtAnkerplatte1->setEnabled(user);
  felder_.Zeige(edtAnkerplatte1);
}

// Reverses the mappings of the handlers. The steel is selected before LadeStreckgrenze, which
// reads that list.
void TFormMaterialien::LoadParameters() {
  SetIndex(cmbAnkerplattenMaterial, static_cast<int>(backend_.StahlMaterial()));
  LadeStreckgrenze();
  // Enum value 3 gives index 1, C25/30. Values outside the list are shown as its nearest end, so 0
  // or 1 appears as C20/25.
  SetIndex(cobFestigkeitsklasse, std::clamp(static_cast<int>(backend_.Festigkeitsklasse()) - 2, 0, 6));
  int zustand = backend_.Gerissen() ? 1 : 0;
  // Missing reinforcement has an item of its own only for cracked concrete; uncracked concrete
  // shows index 0 whatever that flag says.
  if (backend_.Gerissen() && !backend_.BewehrungVorhanden()) zustand = 2;
  SetIndex(cmbZustand, zustand);
  SetIndex(cmbFeuchtigkeit, backend_.Wassergefuellt() ? 1 : 0);
  SetIndex(cmbBewehrungsAbstand, backend_.Dicht() ? 1 : 0);
  SetIndex(cmbRandRueckhaengebewehrung, static_cast<int>(backend_.Bewehrung()));
  SetIndex(cmbTemperaturbereich, static_cast<int>(backend_.TemperaturBereich()));
  SetIndex(cmbFeuerwiderstandsdauer, FeuerIndex(backend_.FeuerDauer()));
}

// Sets captions and labels and rebuilds the translated lists. Each list must keep the item order
// the handlers and LoadParameters rely on, since SetItems restores the selection by index and not
// by text.
void TFormMaterialien::LadeSprachStrings() {
  xpbAnkerplatte->SetCaption(Txt(text::kAnchorPlate));
  xpbBeton->SetCaption(Txt(text::kConcrete));
  xpbBewehrung->SetCaption(Txt(text::kReinforcement));
  xpbBeanspruchung->SetCaption(Txt(text::kLoad));
  lblFestigkeitsklasse->setText(Txt(text::kStrengthClass));
  lblZustand->setText(Txt(text::kCondition));
  lblBewehrungsabstand->setText(Txt(text::kReinforcementSpacing));
  lblRandRueckhaengebewehrung->setText(Txt(text::kEdgeReinforcement));
  lblTemperaturbereich->setText(Txt(text::kTemperatureRange));
  lblFeuerwiderstandsdauer->setText(Txt(text::kFireResistance));
  {
    const QSignalBlocker block(cmbAnkerplattenMaterial);
    // Only the third item is translated, so it is changed in place and the two steel names stay.
    cmbAnkerplattenMaterial->setItemText(2, Txt(text::kBenutzerdefiniert));
  }
  const QString cracked = Txt(text::kGerissen);
  // The order is that of the cracked and reinforcement flags in the handler. Both cracked items
  // share one word and differ in the crack width limit of 0.3 mm.
  SetItems(cmbZustand, {Txt(text::kUngerissen), QStringLiteral("%1 (≤ %2 mm)").arg(cracked, FormatFixed(0.3, 1)),
                        QStringLiteral("%1 (> %2 mm)").arg(cracked, FormatFixed(0.3, 1))});
  SetItems(cmbFeuchtigkeit, {Txt(text::kDryOrWet), Txt(text::kWaterFilled)});
  SetItems(cmbBewehrungsAbstand, {Txt(text::kBewehrungNormal) + QStringLiteral(" (≥ 150 mm)"),
                                  Txt(text::kBewehrungDicht) + QStringLiteral(" (< 150 mm)")});
  SetItems(cmbRandRueckhaengebewehrung,
           {Txt(text::kKeine), Txt(text::kBewehrungGerade) + QStringLiteral(" (Ø ≥ 12 mm)"),
            Txt(text::kBewehrungHaenge) + QStringLiteral(" (s ≤ 100 mm)")});
  QStringList temps;
  // Runs to kTemperaturBereichMax inclusive, like the loop in the constructor, so the selected
  // index still fits after the refill.
  for (int i = 0; i <= design::kTemperaturBereichMax; ++i) {
    temps << Q(design::TToStr::TemperaturBereich(static_cast<design::TTemperaturBereich>(i)));
  }
  SetItems(cmbTemperaturbereich, temps);
  QStringList fire{Txt(text::kNoFire)};
  // Labels 1 to 4 as 30 to 120 minutes, the same step the handler writes and the same upper index
  // FeuerIndex stops at.
  for (int i = 1; i <= 4; ++i) fire << QStringLiteral("%1 %2").arg(i * 30).arg(Txt(text::kMinutes));
  SetItems(cmbFeuerwiderstandsdauer, fire);
}

}  // namespace velta::app
