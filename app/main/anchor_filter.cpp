/*
 * Decides whether an anchor passes the user's filter and runs the pop-up in which that filter is
 * ticked. Free functions turn an anchor into row numbers for type, material, size and product
 * family, with -1 for no row. DuebelSichtbar looks these rows up in a TFilterZustand, and the
 * pop-up's SetKatalog uses the same functions to hide rows that no anchor of the catalogue falls
 * into. The order of the list rows and the numbers from these functions must therefore stay in
 * step. A changed tick ends in Changed(), after which Zustand() gives the new state.
 */
#include "app/main/anchor_filter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "app/widgets/ui_texts.h"
#include "design/model/anchor_families.h"
#include "design/model/catalogue_loader.h"
#include "design/model/display_texts.h"
#include "design/services/shared_folders.h"
#include "language/text_ids.h"

namespace velta::app {

std::filesystem::path DuebelFamilienDatei() { return design::KatalogDatenOrdner() / "Duebelfamilien.json"; }

// Tokens are normalised here once, so FamilienIndex only has to normalise the anchor's own
// designation. The order of the rules is kept: it becomes the row order of the family list and the
// order of matching.
std::vector<TDuebelFamilie> LadeDuebelFamilien(const std::filesystem::path& file) {
  std::vector<TDuebelFamilie> out;
  for (const design::TDuebelFamilienRegel& r : design::LadeDuebelFamilienRegeln(file)) {
    out.push_back(
        {QString::fromStdU16String(r.name), FamilienSchluessel(QString::fromStdU16String(r.token)), r.contains});
  }
  return out;
}

// Makes spellings comparable: "ab-1 c" and "AB1C" both give "AB1C". Only the plain space and the
// hyphen are dropped; other separators stay and still tell two names apart.
QString FamilienSchluessel(const QString& kurzBezeichnung) {
  QString s = kurzBezeichnung;
  s.remove(QLatin1Char(' '));
  s.remove(QLatin1Char('-'));
  return s.toUpper();
}

// The first match wins, so the order of the table matters. With "AB" (contains) before "AB12"
// (exact), the key "AB12" gives 0 and the second entry is not reached. An empty token with
// contains set matches every anchor.
int FamilienIndex(const std::vector<TDuebelFamilie>& familien, const QString& kurzBezeichnung) {
  const QString key = FamilienSchluessel(kurzBezeichnung);
  for (size_t i = 0; i < familien.size(); ++i) {
    const TDuebelFamilie& f = familien[i];
    if (f.contains ? key.contains(f.token) : key == f.token) return static_cast<int>(i);
  }
  return -1;
}

// Types 1 to 3 become rows 0 to 2, the inverse of the t - 1 with which LadeSprachStrings labels
// the rows.
int TypZeile(const design::TDuebelLesen& d) {
  const int typ = d.Typ();
  return typ >= 1 && typ <= 3 ? typ - 1 : -1;
}

// Several strength grades share one row: galvanised is 0, A4 is 1, BSt 500 S is 2, as the rows are
// labelled in the pop-up. A material not listed gives -1, and DuebelSichtbar then rejects the
// anchor whatever is ticked.
int MaterialZeile(const design::TDuebelLesen& d) {
  switch (d.Material()) {
    case design::CommonTypes::mtVerzinkt_46:
    case design::CommonTypes::mtVerzinkt_48:
    case design::CommonTypes::mtVerzinkt_56:
    case design::CommonTypes::mtVerzinkt_58:
    case design::CommonTypes::mtVerzinkt_88: return 0;
    case design::CommonTypes::mtA4_50:
    case design::CommonTypes::mtA4_70:
    case design::CommonTypes::mtA4_80: return 1;
    case design::CommonTypes::mtBSt500S: return 2;
    default: return -1;
  }
}

int GroessenZeile(const design::TDuebelLesen& d) {
  // The diameter rounded to a whole millimetre.
  const double dd = d.d();
  // Must come before the cast: converting NaN, infinity or a value beyond the range of int is
  // undefined.
  if (!std::isfinite(dd) || std::fabs(dd) > 1e6) return -1;
  // In the default rounding mode halves go to the even number: 12.5 gives 12, 13.5 gives 14.
  const int mm = static_cast<int>(std::nearbyint(dd));
  for (size_t i = 0; i < std::size(kFilterGroessen); ++i) {
    if (kFilterGroessen[i] == mm) return static_cast<int>(i);
  }
  return -1;
}

// All four criteria must hold, and an anchor without a row in one of them is rejected even when
// everything is ticked.
bool DuebelSichtbar(const TFilterZustand& z, const std::vector<TDuebelFamilie>& familien,
                    const design::TDuebelLesen& d) {
  if (!d) return false;
  // 1. type
  const int typ = TypZeile(d);
  // The row is not checked against the vector's size, so typen must hold three entries, as
  // Zustand() delivers; the same goes for materialien and groessen with their own row counts.
  if (typ < 0 || !z.typen[static_cast<size_t>(typ)]) return false;
  // 2. material
  const int material = MaterialZeile(d);
  if (material < 0 || !z.materialien[static_cast<size_t>(material)]) return false;
  // 3. size
  const int groesse = GroessenZeile(d);
  if (groesse < 0 || !z.groessen[static_cast<size_t>(groesse)]) return false;
  // 4. product family
  if (!familien.empty()) {
    // Reached only with a family table; without one, every lookup would give -1 and no anchor
    // would pass. A row beyond the end of z.familien counts as not ticked.
    const int f = FamilienIndex(familien, Q(d.KurzBezeichnung()));
    if (f < 0 || static_cast<size_t>(f) >= z.familien.size() || !z.familien[static_cast<size_t>(f)]) return false;
  }
  return true;
}

// ---- the pop-up ------------------------------------------------------------------------------

TFormDuebelfilter::TFormDuebelfilter(QPushButton* button, std::vector<TDuebelFamilie> familien)
    : QFrame(button, Qt::Popup | Qt::FramelessWindowHint), button_(button), familien_(std::move(familien)) {
  setObjectName(QStringLiteral("FormDuebelfilter"));
  setMinimumSize(320, 350);
  setAutoFillBackground(true);
  QPalette pal = palette();
  // The black background shows through the one-pixel margins and spacing of the grid and so draws
  // the lines around the white panels.
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(1, 1, 1, 1);
  grid->setSpacing(1);
  // Panel sets the label, box and list pointers through its reference parameters, so the four
  // calls must come before anything that fills or connects these widgets.
  grid->addWidget(Panel("pnlDuebel", lblDuebel, chkDuebelAlle, chklDuebel), 0, 0);
  grid->addWidget(Panel("pnlGroessen", lblGroessen, chkGroessenAlle, chklGroessen), 0, 1);
  auto* typen = Panel("pnlTypen", lblTypen, chkTypenAlle, chklTypen);
  auto* materialien = Panel("pnlMaterialien", lblMaterialien, chkMaterialienAlle, chklMaterialien);
  grid->addWidget(typen, 1, 0, 1, 2);
  grid->addWidget(materialien, 2, 0, 1, 2);
  grid->setColumnMinimumWidth(0, 158);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);

  auto add = [](QListWidget* list, const QString& text) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  };
  for (const auto& f : familien_) add(chklDuebel, f.name);
  for (int g : kFilterGroessen) add(chklGroessen, QStringLiteral("%1 mm").arg(g));
  // Empty rows as placeholders; LadeSprachStrings sets texts on existing items and needs them
  // there.
  for (int i = 0; i < 3; ++i) add(chklTypen, QString());
  for (int i = 0; i < 3; ++i) add(chklMaterialien, QString());
  chklMaterialien->item(1)->setText(QStringLiteral("A4"));
  chklMaterialien->item(2)->setText(QStringLiteral("BSt 500 S"));
  for (QCheckBox* b : {chkDuebelAlle, chkGroessenAlle, chkTypenAlle, chkMaterialienAlle}) {
    b->setChecked(true);
    // clicked comes only from the user, not from setChecked, so RowChanged can update the box
    // without starting AlleClick.
    connect(b, &QCheckBox::clicked, this, [this, b] { AlleClick(b); });
  }
  for (QListWidget* l : {chklDuebel, chklGroessen, chklTypen, chklMaterialien}) {
    // Connected after the rows are filled, so that building the lists does not report changes.
    connect(l, &QListWidget::itemChanged, this, [this, l] { RowChanged(l); });
  }
  timer_hiding_.setSingleShot(true);
  timer_hiding_.setInterval(100);
  LadeSprachStrings();
}

QWidget* TFormDuebelfilter::Panel(const char* name, QLabel*& label, QCheckBox*& alle, QListWidget*& list) {
  auto* p = new QWidget(this);
  p->setObjectName(QString::fromLatin1(name));
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, Qt::white);
  p->setPalette(pal);
  auto* v = new QVBoxLayout(p);
  v->setContentsMargins(4, 3, 4, 3);
  v->setSpacing(1);
  label = new QLabel(p);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setWordWrap(true);
  v->addWidget(label);
  alle = new QCheckBox(p);
  v->addWidget(alle);
  list = new QListWidget(p);
  list->setFrameShape(QFrame::NoFrame);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFocusPolicy(Qt::NoFocus);
  v->addWidget(list, 1);
  return p;
}

void TFormDuebelfilter::LadeSprachStrings() {
  lblDuebel->setText(Txt(text::kAnchor));
  lblTypen->setText(Txt(text::kAnchorType));
  lblMaterialien->setText(Txt(text::kAnchorMaterial));
  lblGroessen->setText(Txt(text::kAnchorSize));
  for (QCheckBox* b : {chkDuebelAlle, chkGroessenAlle, chkTypenAlle, chkMaterialienAlle}) b->setText(Txt(text::kAll));
  // A new text also raises itemChanged; without the blockers a change of language would be
  // reported as a change of the filter.
  const QSignalBlocker block1(chklTypen);
  const QSignalBlocker block2(chklMaterialien);
  for (int t = 1; t <= 3; ++t) {
    chklTypen->item(t - 1)->setText(Q(design::TToStr::DuebelTyp(static_cast<design::TDuebelTyp>(t))));
  }
  chklMaterialien->item(0)->setText(Txt(text::kVerzinkt));
  FitLists();
}

// The short lists show all their rows, the long ones their widest row; the
// pop-up grows when a language needs more room.
void TFormDuebelfilter::FitLists() {
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  auto rows_height = [](QListWidget* l, int rows) {
    // An empty list has no row height to offer (-1); the 1 keeps the result positive. Three rows
    // of 18 without spacing or frame give 3 * 18 + 4 = 58.
    const int row = std::max(static_cast<QAbstractItemView*>(l)->sizeHintForRow(0), 1);
    return rows * (row + 2 * l->spacing()) + 2 * l->frameWidth() + 4;
  };
  auto shown = [](QListWidget* l) {
    int n = 0;
    for (int i = 0; i < l->count(); ++i) n += l->item(i)->isHidden() ? 0 : 1;
    return std::max(n, 1);
  };
  chklTypen->setFixedHeight(rows_height(chklTypen, shown(chklTypen)));
  chklMaterialien->setFixedHeight(rows_height(chklMaterialien, shown(chklMaterialien)));
  // Both long lists get the same number of rows, at most 16: 9 and 5 shown rows give 9, 9 and 20
  // give 16. Longer lists scroll.
  const int long_rows = std::min(std::max(shown(chklDuebel), shown(chklGroessen)), 16);
  for (QListWidget* l : {chklDuebel, chklGroessen}) {
    l->setMinimumHeight(rows_height(l, long_rows));
    l->setMinimumWidth(static_cast<QAbstractItemView*>(l)->sizeHintForColumn(0) + scroll + 2 * l->frameWidth() + 4);
  }
  // Makes the layout take in the sizes just set; the minimum read next would otherwise be the old
  // one.
  layout()->activate();
  const QSize need = layout()->minimumSize();
  setMinimumSize(std::max(320, need.width()), std::max(350, need.height()));
  resize(minimumSize());
}

// Only the visibility of rows changes here. A hidden row keeps its tick and has it again when a
// later catalogue offers the row.
void TFormDuebelfilter::SetKatalog(const std::vector<design::TDuebel>& duebel) {
  std::vector<bool> familien(familien_.size(), false), typen(3, false), materialien(3, false),
      groessen(std::size(kFilterGroessen), false);
  auto mark = [](std::vector<bool>& rows, int row) {
    if (row >= 0 && static_cast<size_t>(row) < rows.size()) rows[static_cast<size_t>(row)] = true;
  };
  for (const design::TDuebelLesen& d : duebel) {
    if (!d) continue;
    mark(typen, TypZeile(d));
    mark(materialien, MaterialZeile(d));
    mark(groessen, GroessenZeile(d));
    mark(familien, FamilienIndex(familien_, Q(d.KurzBezeichnung())));
  }
  auto apply = [](QListWidget* list, const std::vector<bool>& offered) {
    // Relies on each vector having one entry per list row, in the same order.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setHidden(!offered[static_cast<size_t>(i)]);
  };
  apply(chklDuebel, familien);
  apply(chklTypen, typen);
  apply(chklMaterialien, materialien);
  apply(chklGroessen, groessen);
  FitLists();
}

QCheckBox* TFormDuebelfilter::AlleOf(QListWidget* list) const {
  if (list == chklDuebel) return chkDuebelAlle;
  if (list == chklGroessen) return chkGroessenAlle;
  if (list == chklTypen) return chkTypenAlle;
  return chkMaterialienAlle;
}

void TFormDuebelfilter::AlleClick(QCheckBox* alle) {
  QListWidget* list = alle == chkDuebelAlle     ? chklDuebel
                      : alle == chkGroessenAlle ? chklGroessen
                      : alle == chkTypenAlle    ? chklTypen
                                                : chklMaterialien;
  {
    // One click gives one Changed() at the end instead of one for every row. Hidden rows are set
    // as well, so they agree with the box when they are shown later.
    const QSignalBlocker block(list);
    for (int i = 0; i < list->count(); ++i)
      list->item(i)->setCheckState(alle->isChecked() ? Qt::Checked : Qt::Unchecked);
  }
  list->viewport()->update();
  emit Changed();
}

// Takes the same path as a click by the user: itemChanged, RowChanged, Changed(). A row outside
// the list is ignored, and setting the state a row already has reports nothing.
void TFormDuebelfilter::SetRowChecked(QListWidget* list, int row, bool checked) {
  if (row < 0 || row >= list->count()) return;
  list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);  // reports through itemChanged
}

void TFormDuebelfilter::RowChanged(QListWidget* list) {
  // "All" means every row offered; the rows the catalogue has no anchor for
  // are not shown and do not count.
  bool all = true;
  for (int i = 0; i < list->count(); ++i) {
    if (!list->item(i)->isHidden()) all = all && list->item(i)->checkState() == Qt::Checked;
  }
  QCheckBox* alle = AlleOf(list);
  {
    const QSignalBlocker block(alle);
    alle->setChecked(all);
  }
  emit Changed();
}

// Hidden rows are included, because DuebelSichtbar looks ticks up by the full row number; leaving
// them out would shift the rows behind them.
TFilterZustand TFormDuebelfilter::Zustand() const {
  auto ticks = [](const QListWidget* l) {
    std::vector<bool> v;
    for (int i = 0; i < l->count(); ++i) v.push_back(l->item(i)->checkState() == Qt::Checked);
    return v;
  };
  TFilterZustand z;
  z.familien = ticks(chklDuebel);
  z.typen = ticks(chklTypen);
  z.materialien = ticks(chklMaterialien);
  z.groessen = ticks(chklGroessen);
  return z;
}

void TFormDuebelfilter::Popup() {
  const QPoint origin = button_->mapToGlobal(QPoint(0, 0));
  // The right edge meets the button's left edge, 8 pixels below the button. A button at (1000,
  // 500), 30 high, and a pop-up 320 wide give (680, 538); the slide then starts half a width
  // further right, at 840.
  const QRect target(origin.x() - width(), origin.y() + button_->height() + 8, width(), height());
  button_->setChecked(true);
  // It slides in from right to left into its place beside the button.
  auto* slide = new QPropertyAnimation(this, "pos", this);
  slide->setDuration(168);
  slide->setStartValue(QPoint(target.x() + target.width() / 2, target.y()));
  slide->setEndValue(target.topLeft());
  // Moved before show(), so that it does not flash up at its previous place.
  move(slide->startValue().toPoint());
  show();
  activateWindow();
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Every way of closing the pop-up passes through here, so this is where the checked state set in
// Popup() is taken back.
void TFormDuebelfilter::hideEvent(QHideEvent* e) {
  QFrame::hideEvent(e);
  button_->setChecked(false);
  if (QWidget* w = button_->window()) w->repaint();
  // A click on the button that took the focus away must not reopen it.
  timer_hiding_.start();
}

}  // namespace velta::app
