/*
 * Shows the articles, rods, pictures, key values and documents of the backend's current anchor and
 * writes a choice in either list back to the backend. Aktualisieren derives one of three detail
 * types from the anchor, and that type then steers the captions, the visible rows, the pictures
 * and the values. The list items hold only indices into produkte_ and stangen_, so records and
 * items have to be replaced together. A change of the current item runs through Gewaehlt, which
 * lets the backend take the choice first and then reads everything shown back from it. Pictures
 * are either decoded at once or arrive later through BildGelesen; both ways end in Anordnen.
 */
#include "app/main/product_choice.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "app/main/anchor_list_panel.h"
#include "app/widgets/colors.h"
#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "design/model/ergebnis.h"
#include "design/services/shared_folders.h"
#include "language/text_ids.h"
#include "platform/number_format.h"

namespace velta::app {

namespace {

// Holds an item's index into produkte_ or stangen_. Sorting moves the items, so the row position
// could not serve as that index.
constexpr int kItemRole = Qt::UserRole + 1;
// Size of the picture area in pixels. Anordnen divides the height between the two labels and uses
// the width to measure wrapped messages.
constexpr int kBildBreite = 150;
constexpr int kBildHoehe = 120;
// Stands in for the rod picture when the anchor's material is mtBSt500S; ZeigeBilder then ignores
// the backend's rod.
constexpr char16_t kBst500Bild[] = u"Ankerstange_Bst500.jpg";

// "%g" of a number in the user's locale.
QString G(double v) { return Q(design::AllgemeineZahl(v, platform::UniFormat().DecimalSeparator)); }
// For lengths held as double: 12.50 reads "12,5 mm" where the locale's decimal separator is a
// comma.
QString Mm(double v) { return G(v) + QStringLiteral(" mm"); }
QString IntMm(int v) { return QString::number(v) + QStringLiteral(" mm"); }

// Captions wrap, so that long translations fit the narrow bar; values stay on one line, bold and
// right-aligned. The parent owns the label.
QLabel* NewLabel(const char* name, QWidget* parent, bool value) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  if (value) {
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  } else {
    l->setWordWrap(true);
  }
  return l;
}

// The last column stretches, so the callers fit only column 0 to its content and leave the rest of
// the width to the type column.
TSortableList* NewTree(const char* name, QWidget* parent) {
  auto* t = new TSortableList(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setColumnCount(2);
  t->header()->setStretchLastSection(true);
  t->setMinimumHeight(60);
  t->setFrameShape(QFrame::StyledPanel);
  return t;
}

// A panel of the product bar: the list of articles (or rods) and under it
// rows of a caption and its bold value.
struct TArtikelPanel {
  // The widgets belong to the parent given to NewArtikelPanel. The struct merely carries their
  // pointers to the constructor, which copies them into members.
  QWidget* panel;
  TSortableList* liste;
  std::vector<QLabel*> labels;  // caption, value, caption, value, ...
};

TArtikelPanel NewArtikelPanel(const char* name, const char* list,
                              std::initializer_list<std::pair<const char*, const char*>> rows, QWidget* parent) {
  TArtikelPanel a;
  a.panel = new QWidget(parent);
  a.panel->setObjectName(QString::fromLatin1(name));
  auto* v = new QVBoxLayout(a.panel);
  v->setContentsMargins(0, 0, 0, 0);
  a.liste = NewTree(list, a.panel);
  v->addWidget(a.liste, 1);
  auto* g = new QGridLayout;
  g->setVerticalSpacing(1);
  for (const auto& [caption, value] : rows) {
    a.labels.push_back(NewLabel(caption, a.panel, false));
    a.labels.push_back(NewLabel(value, a.panel, true));
  }
  // Labels 2k and 2k + 1 form grid row k: labels 4 and 5, for example, become caption and value of
  // row 2.
  for (size_t i = 0; i + 1 < a.labels.size(); i += 2) {
    g->addWidget(a.labels[i], static_cast<int>(i / 2), 0);
    g->addWidget(a.labels[i + 1], static_cast<int>(i / 2), 1);
  }
  g->setColumnStretch(0, 1);
  v->addLayout(g);
  return a;
}

}  // namespace

// Solves for the height at which both pictures, scaled in proportion, get the same width. Example:
// area 120, article 200 x 100, rod 400 x 100. The denominator is 100 * 400 / 200 + 100 = 300, the
// rod gets 120 * 100 / 300 = 40 and the article the other 80; both are then 160 wide.
int TFormProduktAuswahl::RodPictureHeight(int area, QSize article, QSize rod) {
  if (area <= 0 || rod.width() <= 0 || rod.height() <= 0) return 0;
  if (article.width() <= 0 || article.height() <= 0) return area;
  // Both at the same width w: h1' = h1 * w / w1, h2' = h2 * w / w2 and
  // h1' + h2' = area.
  const double denominator = static_cast<double>(article.height()) * rod.width() / article.width() + rod.height();
  // The negated comparison also returns 0 for a NaN, which a plain test for <= 0 would let
  // through.
  if (!(denominator > 0)) return 0;
  const double h = static_cast<double>(area) * rod.height() / denominator;
  // The clamp keeps the result within 0 ... area, so the height left for the article cannot become
  // negative.
  return std::clamp(static_cast<int>(std::nearbyint(h)), 0, area);
}

// The first case that applies wins, so an error-free result goes before a fixed depth. Example
// without tfix: length 160 and projection 10 give l = 150. A result hef of 110 shows "40 mm"; with
// errors, no fixed depth and depths from 60 to 120 the text is "30 mm - 90 mm".
QString TFormProduktAuswahl::NutzLaengeText(const TStangenNutzLaenge& s) {
  if (s.tfix > 0) return IntMm(s.tfix);
  const double l = static_cast<double>(s.laenge) - s.ueberstand;
  if (s.fehlerfrei) return Mm(std::max(l - s.hef, 0.0));
  if (s.fest) return Mm(std::max(l - s.fest_hef, 0.0));
  // The deepest anchorage leaves the least usable length, hence hef_max gives the lower end of the
  // range and hef_min the upper one.
  return QStringLiteral("%1 mm - %2 mm").arg(G(std::max(l - s.hef_max, 0.0)), G(l - s.hef_min));
}

// The parameter is moved into ctx_, so backend_ has to be bound from ctx_. This relies on ctx_
// being declared before backend_ in the class, because members are initialised in the order of
// their declaration.
TFormProduktAuswahl::TFormProduktAuswahl(TPageContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), backend_(ctx_.backend) {
  setObjectName(QStringLiteral("FormProduktAuswahl"));
  // fromLocalFile takes characters such as # as part of the file name, where parsing the path as a
  // URL would cut it there. The result of openUrl tells OpenDocument whether to report an error.
  open_document_ = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  v->setSpacing(4);

  pnlHinweisAnkerwahl = new QWidget(this);
  pnlHinweisAnkerwahl->setObjectName(QStringLiteral("pnlHinweisAnkerwahl"));
  auto* hv = new QVBoxLayout(pnlHinweisAnkerwahl);
  lblHinweisAnkerwahl = new QLabel(pnlHinweisAnkerwahl);
  lblHinweisAnkerwahl->setObjectName(QStringLiteral("lblHinweisAnkerwahl"));
  lblHinweisAnkerwahl->setWordWrap(true);
  QFont bold = lblHinweisAnkerwahl->font();
  bold.setBold(true);
  lblHinweisAnkerwahl->setFont(bold);
  hv->addWidget(lblHinweisAnkerwahl);
  v->addWidget(pnlHinweisAnkerwahl);

  // ---- products ----
  xpbProdukte = new TKRMXPBar(this);
  xpbProdukte->setObjectName(QStringLiteral("xpbProdukte"));
  v->addWidget(xpbProdukte);
  auto* body = xpbProdukte->Body();
  auto* pv = new QVBoxLayout(body);
  pv->setContentsMargins(2, 2, 2, 2);
  pv->setSpacing(4);
  auto* pnlProdukteBild = new QWidget(body);
  pnlProdukteBild->setObjectName(QStringLiteral("pnlProdukteBild"));
  auto* bh = new QHBoxLayout(pnlProdukteBild);
  bh->setContentsMargins(0, 0, 0, 0);
  pnlProdukteBildMerge = new QWidget(pnlProdukteBild);
  pnlProdukteBildMerge->setObjectName(QStringLiteral("pnlProdukteBildMerge"));
  pnlProdukteBildMerge->setFixedSize(kBildBreite, kBildHoehe);
  // Without this a plain child widget does not paint its own background, and the white palette set
  // below would have no effect.
  pnlProdukteBildMerge->setAutoFillBackground(true);
  QPalette white = pnlProdukteBildMerge->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlProdukteBildMerge->setPalette(white);
  auto* mv = new QVBoxLayout(pnlProdukteBildMerge);
  mv->setContentsMargins(0, 0, 0, 0);
  mv->setSpacing(0);
  imgProdukt1 = new QLabel(pnlProdukteBildMerge);
  imgProdukt1->setObjectName(QStringLiteral("imgProdukt1"));
  imgProdukt2 = new QLabel(pnlProdukteBildMerge);
  imgProdukt2->setObjectName(QStringLiteral("imgProdukt2"));
  for (QLabel* l : {imgProdukt1, imgProdukt2}) {
    l->setAlignment(Qt::AlignCenter);
    // The message of a picture refused for its cost, in its place.
    l->setWordWrap(true);
    mv->addWidget(l);
  }
  bh->addWidget(pnlProdukteBildMerge);
  auto* misc = new QVBoxLayout;
  btnZubehoer = new QPushButton(pnlProdukteBild);
  btnZubehoer->setObjectName(QStringLiteral("btnZubehoer"));
  // The accessories have no function in this design yet.
  btnZubehoer->setEnabled(false);
  btnDokumente = new QPushButton(pnlProdukteBild);
  btnDokumente->setObjectName(QStringLiteral("btnDokumente"));
  pmDokumente = new QMenu(this);
  pmDokumente->setObjectName(QStringLiteral("pmDokumente"));
  // popup returns at once instead of waiting for a choice; the entries react through their own
  // triggered connections.
  connect(btnDokumente, &QPushButton::clicked, this, [this] { pmDokumente->popup(QCursor::pos()); });
  misc->addWidget(btnZubehoer);
  misc->addWidget(btnDokumente);
  misc->addStretch(1);
  bh->addLayout(misc, 1);
  pv->addWidget(pnlProdukteBild);

  {
    const TArtikelPanel a = NewArtikelPanel("pnlProdukt1", "vstProdukt1",
                                            {{"lblDurchmesser", "lblDurchmesserWert"},
                                             {"lblAnkerLaenge", "lblAnkerLaengeWert"},
                                             {"lblNutzLaenge", "lblNutzLaengeWert"},
                                             {"lblBestellnummer", "lblBestellnummerWert"}},
                                            body);
    pnlProdukt1 = a.panel;
    vstProdukt1 = a.liste;
    // Member i receives label i, so this order must match the rows passed above; a swap would put
    // values beside the wrong captions. The 8 is two labels for each of the four rows, and a
    // larger number would read past the end of a.labels.
    QLabel** ziele[8] = {&lblDurchmesser, &lblDurchmesserWert, &lblAnkerLaenge,   &lblAnkerLaengeWert,
                         &lblNutzLaenge,  &lblNutzLaengeWert,  &lblBestellnummer, &lblBestellnummerWert};
    for (size_t i = 0; i < 8; ++i) *ziele[i] = a.labels[i];
    pv->addWidget(pnlProdukt1, 1);
  }
  {
    const TArtikelPanel a = NewArtikelPanel("pnlProdukt2", "vstProdukt2",
                                            {{"lblStangenLaenge", "lblStangenLaengeWert"},
                                             {"lblStangenNutzLaenge", "lblStangenNutzLaengeWert"},
                                             {"lblStangenBestellnummer", "lblStangenBestellnummerWert"}},
                                            body);
    pnlProdukt2 = a.panel;
    vstProdukt2 = a.liste;
    // Same rule as for the first panel: three rows, six labels, in the order of the rows.
    QLabel** ziele[6] = {&lblStangenLaenge,         &lblStangenLaengeWert,    &lblStangenNutzLaenge,
                         &lblStangenNutzLaengeWert, &lblStangenBestellnummer, &lblStangenBestellnummerWert};
    for (size_t i = 0; i < 6; ++i) *ziele[i] = a.labels[i];
    pv->addWidget(pnlProdukt2, 1);
  }

  // ---- results ----
  xpbErgebnisse = new TKRMXPBar(this);
  xpbErgebnisse->setObjectName(QStringLiteral("xpbErgebnisse"));
  xpbErgebnisse->SetClientHeight(60);
  v->addWidget(xpbErgebnisse);
  auto* ev = new QVBoxLayout(xpbErgebnisse->Body());
  ev->setContentsMargins(0, 0, 0, 0);
  auto* pnlErgebnisse = new QWidget(xpbErgebnisse->Body());
  pnlErgebnisse->setObjectName(QStringLiteral("pnlErgebnisse"));
  auto* rv = new QVBoxLayout(pnlErgebnisse);
  rv->setContentsMargins(0, 0, 0, 0);
  bemessung_ = new TfrmBemessung(backend_, pnlErgebnisse);
  // Both trees in the colour of their host.
  bemessung_->vstAuslastung->setStyleSheet(QStringLiteral("QTreeWidget { background: transparent; }"));
  bemessung_->SetFitContent(true);
  rv->addWidget(bemessung_);
  ev->addWidget(pnlErgebnisse);
  v->addStretch(1);

  // Returns a negative, zero or positive number as QString::compare does. Column 1 goes through
  // CompareNatural, column 0 is compared without regard to case.
  auto compare_text = [](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
    if (column == 1) return design::CompareNatural(U16(a->text(1)), U16(b->text(1)));
    return QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive);
  };
  // A negative column means that no single column was asked for: the name decides, and the type
  // breaks ties.
  vstProdukt1->SetCompare([compare_text](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
    if (column >= 0) return compare_text(a, b, column);
    if (int c = compare_text(a, b, 0)) return c;
    return compare_text(a, b, 1);
  });
  vstProdukt2->SetCompare([this, compare_text](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
    if (column >= 0) return compare_text(a, b, column);
    // Without a chosen column the rods run by length, so 110 comes before 160 whatever their
    // names; text decides only between equal lengths. The lengths come from stangen_ through the
    // item's index, so stangen_ must already match the items when a sort runs.
    const int la = StangeOf(a).Laenge(), lb = StangeOf(b).Laenge();
    if (la != lb) return la < lb ? -1 : 1;
    if (int c = compare_text(a, b, 0)) return c;
    return compare_text(a, b, 1);
  });
  // The new item is null when the list loses its current item, and the backend then keeps its
  // article. The inner lambda may capture by reference because Gewaehlt runs it before returning.
  connect(vstProdukt1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) Gewaehlt([&] { backend_.SetProdukt(ProduktOf(item)); });
  });
  connect(vstProdukt2, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) Gewaehlt([&] { backend_.SetAnkerstange(StangeOf(item)); });
  });
  bemessung_->LadeVSTAuslastung();
  // Has to come after all labels, both lists and bemessung_ exist, as it writes to each of them.
  LadeSprachStrings();
  // The reader is shared, so pictures requested elsewhere can arrive here as well; BildGelesen
  // sorts them out by name. Without a reader ZeigeBilder decodes the pictures itself.
  if (ctx_.bilder) connect(ctx_.bilder, &TKatalogBilder::Gelesen, this, &TFormProduktAuswahl::BildGelesen);
}

// A null item or an index outside the current records yields an empty record instead of an access
// out of range.
design::TProduktLesen TFormProduktAuswahl::ProduktOf(const QTreeWidgetItem* item) const {
  if (!item) return {};
  const int i = item->data(0, kItemRole).toInt();
  return i >= 0 && i < static_cast<int>(produkte_.size()) ? produkte_[static_cast<size_t>(i)] : design::TProduktLesen();
}

design::TZubehoerteilLesen TFormProduktAuswahl::StangeOf(const QTreeWidgetItem* item) const {
  if (!item) return {};
  const int i = item->data(0, kItemRole).toInt();
  return i >= 0 && i < static_cast<int>(stangen_.size()) ? stangen_[static_cast<size_t>(i)]
                                                         : design::TZubehoerteilLesen();
}

// The captions that depend on the detail type come from DetailTexte, which runs before the columns
// are fitted because it also replaces the header of the first list.
void TFormProduktAuswahl::LadeSprachStrings() {
  lblHinweisAnkerwahl->setText(Txt(text::kPleaseSelectAnchor));
  xpbProdukte->SetCaption(Txt(text::kProducts));
  btnDokumente->setText(Txt(text::kDocuments));
  btnZubehoer->setText(Txt(text::kAccessories));
  lblBestellnummer->setText(Txt(text::kOrderNumber));
  lblStangenBestellnummer->setText(Txt(text::kOrderNumber));
  vstProdukt2->setHeaderLabels({Txt(text::kAnchorRod), Txt(text::kColType)});
  lblStangenLaenge->setText(Txt(text::kLength));
  lblStangenNutzLaenge->setText(Txt(text::kUsableLength));
  xpbErgebnisse->SetCaption(Txt(text::kTabResults));
  DetailTexte();
  vstProdukt1->FitColumns({0});
  vstProdukt2->FitColumns({0});
  // The entries carry translated captions and a file picked by language, so the menu is rebuilt
  // instead of relabelled.
  if (backend_.Duebel()) BaueDokumente();
  bemessung_->LadeSprachStrings();
}

// The same label rows serve three kinds of anchor, so these captions and the values written by
// ZeigeWerte must change together. For a cartridge, the row that otherwise shows the anchor length
// holds the required mortar. A nutz of 0 means that the third row has no caption.
void TFormProduktAuswahl::DetailTexte() {
  int32_t spalte = text::kAnchor, durchmesser = text::kPlugAndDrillDiameter, laenge = text::kAnchorLength, nutz = 0;
  switch (detail_typ_) {
    case TDuebelDetailTyp::ddtMetall: {
      const design::TDuebelLesen d = backend_.Duebel();
      // ZeigeWerte makes the same distinction when it writes h0 or tfix into this row. The test
      // for d is needed because the constructor gets here whether or not an anchor is set.
      nutz = d && d.Typ() == design::dtSpreizWeg ? text::kDrillingDepth : text::kUsableLength;
      break;
    }
    case TDuebelDetailTyp::ddtChemischKartusche:
      spalte = text::kCartridge;
      durchmesser = text::kContent;
      laenge = text::kRequiredMortar;
      nutz = text::kRequiredCartridges;
      break;
    case TDuebelDetailTyp::ddtChemischPatrone:
      spalte = text::kCapsule;
      durchmesser = text::kCapsuleDiameter;
      laenge = text::kCapsuleLength;
      nutz = 0;
      break;
  }
  vstProdukt1->setHeaderLabels({Txt(spalte), Txt(text::kColType)});
  lblDurchmesser->setText(Txt(durchmesser));
  lblAnkerLaenge->setText(Txt(laenge));
  lblNutzLaenge->setText(nutz ? Txt(nutz) : QString());
}

// Hides all three parts first and shows only those that apply. Without an anchor these are the
// hint and the results; the lists keep their old content inside the hidden product bar. With an
// anchor, detail_typ_ must be set before the steps below, since captions, pictures and values all
// branch on it.
void TFormProduktAuswahl::Aktualisieren() {
  xpbErgebnisse->setVisible(false);
  xpbProdukte->setVisible(false);
  pnlHinweisAnkerwahl->setVisible(false);
  const design::TDuebelLesen d = backend_.Duebel();
  if (!d) {
    pnlHinweisAnkerwahl->setVisible(true);
    xpbErgebnisse->setVisible(true);
    LadeBemessung();
    return;
  }
  // The design method is tested before the type: an anchor with bvTR029 counts as a cartridge even
  // if its type is dtVerbund.
  if (d.Bemessungsverfahren() == design::bvTR029) {
    detail_typ_ = TDuebelDetailTyp::ddtChemischKartusche;
  } else if (d.Typ() == design::dtVerbund) {
    detail_typ_ = TDuebelDetailTyp::ddtChemischPatrone;
  } else {
    detail_typ_ = TDuebelDetailTyp::ddtMetall;
  }
  DetailTexte();
  const bool bst = d.Material() == design::CommonTypes::mtBSt500S;
  bool stangen = false;
  int hoehe = 222;
  switch (detail_typ_) {
    case TDuebelDetailTyp::ddtMetall: break;
    case TDuebelDetailTyp::ddtChemischKartusche:
      // An mtBSt500S anchor gets no rod list here, so its bar is as low as that of a metal anchor.
      stangen = !bst;
      hoehe = stangen ? 347 : 222;
      break;
    case TDuebelDetailTyp::ddtChemischPatrone:
      stangen = true;
      hoehe = 330;
      break;
  }
  // The capsule type has no third value; DetailTexte leaves the caption empty, and the row is
  // hidden here.
  const bool third = detail_typ_ != TDuebelDetailTyp::ddtChemischPatrone;
  lblNutzLaenge->setVisible(third);
  lblNutzLaengeWert->setVisible(third);
  pnlProdukt2->setVisible(stangen);
  imgProdukt2->setVisible(detail_typ_ != TDuebelDetailTyp::ddtMetall);
  // With kBildHoehe at 120 this adds 48, giving 270 without a rod list, 395 for a cartridge with
  // rods and 378 for a capsule. A change of kBildHoehe moves all three by the same amount.
  xpbProdukte->SetClientHeight(hoehe + (kBildHoehe - 72));
  // Filling the lists sends no selection signal, so Gewaehlt does not run and the pictures, values
  // and documents have to be refreshed explicitly.
  FuelleListen();
  ZeigeBilder();
  ZeigeWerte();
  BaueDokumente();
  xpbProdukte->setVisible(true);
  xpbErgebnisse->setVisible(true);
  LadeBemessung();
}

// The own utilisation panel, its bar as high as its content.
void TFormProduktAuswahl::LadeBemessung() { bemessung_->LadeBemessungsergebnis(); }

// Both record vectors are replaced before the first list is filled, because the items store
// indices into them and the rod order reads stangen_ during the sort.
void TFormProduktAuswahl::FuelleListen() {
  const design::TEingabe e = backend_.Eingabe();
  produkte_ = backend_.DuebelProdukte();
  stangen_ = backend_.DuebelAnkerstangen();
  auto fill = [](TSortableList* tree, int count, auto item_of, const design::Guid& chosen) {
    // clear and setCurrentItem would otherwise report a changed current item, and the backend
    // would be given a choice it already holds.
    const QSignalBlocker block(tree);
    tree->clear();
    QTreeWidgetItem* focus = nullptr;
    for (int i = 0; i < count; ++i) {
      auto* item = new QTreeWidgetItem(tree);
      item->setData(0, kItemRole, i);
      const auto rec = item_of(i);
      item->setText(0, Q(rec.ItemName()));
      item->setText(1, Q(rec.Info()));
      // If the backend's choice is not among the records, focus stays null and nothing gets
      // selected.
      if (rec.GUID() == chosen) focus = item;
    }
    tree->Sort();
    tree->FitColumns({0});
    // Follows the sort, since only then is the row to scroll to final.
    if (focus) {
      tree->setCurrentItem(focus);
      focus->setSelected(true);
      tree->scrollToItem(focus);
    }
  };
  fill(
      vstProdukt1, static_cast<int>(produkte_.size()), [this](int i) { return produkte_[static_cast<size_t>(i)]; },
      e.ProduktGUID());
  fill(
      vstProdukt2, static_cast<int>(stangen_.size()), [this](int i) { return stangen_[static_cast<size_t>(i)]; },
      e.AnkerstangeGUID());
}

// Works out which pictures the anchor needs, forgets those of the previous choice and then either
// lays them out at once or requests them. The names are stored before any request, so that
// BildGelesen can tell the awaited pictures from late ones of an earlier choice.
void TFormProduktAuswahl::ZeigeBilder() {
  imgProdukt1->clear();
  imgProdukt2->clear();
  const design::TDuebelLesen d = backend_.Duebel();
  const design::TProduktLesen p = backend_.Produkt();
  std::u16string rod_name;
  if (d && detail_typ_ != TDuebelDetailTyp::ddtMetall) {
    if (d.Material() == design::CommonTypes::mtBSt500S) {
      rod_name = kBst500Bild;
    } else if (const design::TZubehoerteilLesen s = backend_.Ankerstange()) {
      rod_name = s.Bilddateiname();
    }
  }
  const std::u16string article_name = p ? p.Bilddateiname() : std::u16string();
  article_name_ = article_name;
  rod_name_ = rod_name;
  article_bild_.reset();
  rod_bild_.reset();
  // Two empty names must take this way even with a reader: no picture would ever arrive to replace
  // the placeholder.
  if (!ctx_.bilder || (article_name.empty() && rod_name.empty())) {
    // Each picture decoded once, then fitted.
    Anordnen(KatalogBildLesen(article_name), KatalogBildLesen(rod_name), !rod_name.empty());
    return;
  }
  // Read beside the window; the area holds the placeholder meanwhile.
  imgProdukt1->setText(BildPlatzhalter());
  for (const std::u16string* name : {&article_name_, &rod_name_}) {
    if (!name->empty()) ctx_.bilder->Anfordern(*name);
  }
}

// Keeps a picture only if its name is still awaited; one belonging to an earlier choice matches
// neither name and is dropped. The layout waits for both because the split of the height depends
// on both original sizes.
void TFormProduktAuswahl::BildGelesen(const std::u16string& name, const TKatalogBildPtr& bild) {
  if (!bild || (article_name_.empty() && rod_name_.empty())) return;
  if (name == article_name_ && !article_name_.empty()) article_bild_ = bild;
  if (name == rod_name_ && !rod_name_.empty()) rod_bild_ = bild;
  // A picture without a name counts as present, so a metal anchor waits for its article picture
  // alone.
  const bool article_da = article_name_.empty() || article_bild_;
  const bool rod_da = rod_name_.empty() || rod_bild_;
  if (!article_da || !rod_da) return;
  const TKatalogBild article = article_bild_ ? KatalogBildAus(article_name_, *article_bild_) : TKatalogBild();
  const TKatalogBild rod = rod_bild_ ? KatalogBildAus(rod_name_, *rod_bild_) : TKatalogBild();
  Anordnen(article, rod, !rod_name_.empty());
}

// Divides the fixed height of the area between the two labels, then fits each picture into its
// share. A refused article picture whose message needs 40 leaves 80 of the 120 for the rod.
void TFormProduktAuswahl::Anordnen(const TKatalogBild& article, const TKatalogBild& rod, bool rod_named) {
  imgProdukt1->clear();
  imgProdukt2->clear();
  // A picture refused for its cost: its message takes the height it needs
  // at the box's width (both refused: half each), the other picture the
  // rest.
  const auto needed = [](QLabel* label, const TKatalogBild& bild) {
    if (bild.refusal.isEmpty()) return 0;
    // The text has to be in the label before its height can be measured. The result is at least 1,
    // because 0 tells the branches below that nothing was refused.
    label->setText(bild.refusal);
    return std::clamp(label->heightForWidth(kBildBreite), 1, kBildHoehe);
  };
  const int article_text = needed(imgProdukt1, article), rod_text = needed(imgProdukt2, rod);
  int rod_h = 0;
  // Without a rod name the article gets the whole height.
  if (!rod_named) {
    rod_h = 0;
  } else if (article_text > 0 && rod_text > 0) {
    rod_h = kBildHoehe / 2;
  } else if (article_text > 0) {
    rod_h = kBildHoehe - article_text;
  } else if (rod_text > 0) {
    rod_h = rod_text;
  } else {
    rod_h = RodPictureHeight(kBildHoehe, article.original, rod.original);
  }
  // The two heights always add up to kBildHoehe, so the labels fill the box exactly.
  const int article_h = kBildHoehe - rod_h;
  imgProdukt1->setFixedHeight(article_h);
  imgProdukt2->setFixedHeight(rod_h);
  const auto show = [](QLabel* label, const TKatalogBild& bild, int height) {
    if (height <= 0) return;
    const QPixmap pm = KatalogBildImKasten(bild.image, QSize(kBildBreite, height), bild.original);
    // A picture that is missing without a refusal leaves the label blank, as it was cleared above.
    if (!pm.isNull()) {
      label->setPixmap(pm);
    } else if (!bild.refusal.isEmpty()) {
      label->setText(bild.refusal);
    }
  };
  show(imgProdukt1, article, article_h);
  show(imgProdukt2, rod, rod_h);
}

// Clears all values first, so that a missing article or rod leaves empty fields and not those of
// the previous choice. Which quantity goes into a row follows the captions set by DetailTexte.
void TFormProduktAuswahl::ZeigeWerte() {
  for (QLabel* l : {lblDurchmesserWert, lblAnkerLaengeWert, lblNutzLaengeWert, lblBestellnummerWert,
                    lblStangenLaengeWert, lblStangenNutzLaengeWert, lblStangenBestellnummerWert}) {
    l->clear();
  }
  const design::TDuebelLesen d = backend_.Duebel();
  if (!d) return;
  const design::TProduktLesen p = backend_.Produkt();
  const design::TZubehoerteilLesen s = backend_.Ankerstange();
  switch (detail_typ_) {
    case TDuebelDetailTyp::ddtMetall:
      lblDurchmesserWert->setText(Mm(d.GetDouble(design::DuebelId::dnom)));
      if (p) {
        lblAnkerLaengeWert->setText(IntMm(p.Laenge()));
        lblNutzLaengeWert->setText(IntMm(d.Typ() == design::dtSpreizWeg ? p.h0() : p.tfix()));
      }
      break;
    case TDuebelDetailTyp::ddtChemischKartusche: {
      // Runs before the result is read, because the mortar figures below are taken from its
      // Kartusche part.
      backend_.BerechneFuellmenge();
      const design::TErgebnis& r = backend_.Ergebnis();
      if (p) {
        lblDurchmesserWert->setText(QString::number(p.KartuschenGroesse()) + QStringLiteral(" ml"));
        // The quantities the report prints: holes x the mortar per hole,
        // and the cartridges that hold that.
        const design::TMoertelAngabe ml = design::MoertelAngabe(r.Kartusche);
        lblAnkerLaengeWert->setText(QString::number(ml.AlleLoecher) + QStringLiteral(" ml"));
        lblNutzLaengeWert->setText(QString::number(ml.Kartuschen));
      }
      if (s) {
        lblStangenLaengeWert->setText(IntMm(s.Laenge()));
        // Hands over every candidate and leaves the choice to NutzLaengeText. The result's hef
        // counts only while the error list is empty; with errors the fixed depth or the anchor's
        // range from hef to hef_max takes its place.
        TStangenNutzLaenge n;
        n.tfix = s.tfix();
        n.laenge = s.Laenge();
        n.ueberstand = s.UeberstandsLaenge();
        n.fehlerfrei = backend_.FehlerListe().Count() == 0;
        n.hef = r.hef;
        n.fest = backend_.FesteVerankerungstiefe();
        n.fest_hef = backend_.Verankerungstiefe();
        n.hef_min = d.hef();
        n.hef_max = d.hef_max();
        lblStangenNutzLaengeWert->setText(NutzLaengeText(n));
      }
      break;
    }
    case TDuebelDetailTyp::ddtChemischPatrone:
      lblDurchmesserWert->setText(Mm(d.d()));
      if (p) lblAnkerLaengeWert->setText(IntMm(p.Laenge()));
      if (s) {
        lblStangenLaengeWert->setText(IntMm(s.Laenge()));
        // A capsule's rod shows its tfix directly, without the fallbacks that a cartridge's rod
        // has.
        lblStangenNutzLaengeWert->setText(IntMm(s.tfix()));
      }
      break;
  }
  if (p) lblBestellnummerWert->setText(Q(p.Bestellnummer()));
  if (s) lblStangenBestellnummerWert->setText(Q(s.Bestellnummer()));
}

// Collects the candidates in a fixed order and adds an entry only where a file is found. The
// catalogue pages belong to the article, the other documents to the anchor, so either group can be
// absent.
void TFormProduktAuswahl::BaueDokumente() {
  pmDokumente->clear();
  const design::TDuebelLesen d = backend_.Duebel();
  const design::TProduktLesen p = backend_.Produkt();
  struct TEintrag {
    bool da;
    design::TText namen;
    int32_t text;
  };
  std::vector<TEintrag> eintraege;
  eintraege.push_back({static_cast<bool>(p), p ? p.Katalog() : design::TText{}, text::kCatalogPages});
  if (d) {
    eintraege.push_back({true, d.GetStringMultilang(design::DuebelId::Zulassungsdatei), text::kApproval});
    eintraege.push_back({true, d.GetStringMultilang(design::DuebelId::Konformitaetszertifikat), text::kCertificate});
    eintraege.push_back(
        {true, d.GetStringMultilang(design::DuebelId::Sicherheitsbestimmungen), text::kSafetyDataSheet});
  }
  int count = 0;
  for (const TEintrag& e : eintraege) {
    if (!e.da) continue;
    int32_t sprache = 0;
    // The call also writes the language of the file it found to sprache, which the entry then
    // names in brackets after its caption.
    const QString path = Q(design::FindDocumentLanguage(e.namen, sprache));
    if (path.isEmpty()) continue;
    // Counts added entries, not candidates, so skipped documents leave no separator at the top or
    // two in a row.
    if (count > 0) pmDokumente->addSeparator();
    QAction* a = pmDokumente->addAction(
        QStringLiteral("%1 (%2)").arg(Txt(e.text), Q(design::TToStr::Sprache(static_cast<design::TSprache>(sprache)))));
    a->setToolTip(path);
    a->setData(path);
    if (QFileInfo(path).suffix() == QLatin1String("pdf")) a->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    // The path is captured by value, as the local string is gone long before the user picks the
    // entry.
    connect(a, &QAction::triggered, this, [this, path] { OpenDocument(path); });
    ++count;
  }
  btnDokumente->setEnabled(count > 0);
}

void TFormProduktAuswahl::OpenDocument(const QString& path) {
  const QFileInfo info(path);
  // Evaluated from left to right: the opener is not called for a missing file or a directory. An
  // unset opener and a failed start end in the same message as a missing file.
  if (!info.isFile() || !open_document_ || !open_document_(path)) {
    ctx_.messages.Error(this, Txt(text::kDocuments), Txt(text::kFileNotFound).replace(QStringLiteral("%s"), path));
  }
}

void TFormProduktAuswahl::Melde() {
  // The queued call emits the signal only after control is back in the event loop, so receivers
  // may refresh widgets without interfering with the list's selection change still in progress.
  // With this object as context, a pending call is dropped if the bar is destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { emit AuswahlGeaendert(); }, Qt::QueuedConnection);
}

// An article or a rod chosen: the backend recalculates with it; the pictures,
// the own utilisation panel, the values and the documents follow.
void TFormProduktAuswahl::Gewaehlt(const std::function<void()>& waehle) {
  // A failure is reported but does not end the method: the steps below still run and show what the
  // backend holds afterwards.
  try {
    waehle();
  } catch (const std::exception& e) {
    ctx_.messages.Error(this, Txt(text::kAnchorDesign), QString::fromUtf8(e.what()));
  }
  // The lists are not refilled here, since this runs inside the selection change of one of them
  // and clearing it would delete the item being handled.
  ZeigeBilder();
  LadeBemessung();
  // Only posts the notice; the values and documents below are up to date before any receiver hears
  // of the choice.
  Melde();
  ZeigeWerte();
  BaueDokumente();
}

}  // namespace velta::app
