/*
 * Shows either the utilisations of a design as a ten-row tree or, when the snapshot holds input
 * errors, a bulleted list of them on a second page. A new snapshot's result and errors go into
 * ergebnis_ and fehler_, from which Anzeigen picks the page and fills it, so the last state can be
 * drawn again without a source. LadeVSTAuslastung has to run before values can appear, because the
 * constructor makes the tree without rows. An index means the same row in kRows, rows_ and
 * RowUtilisation, so the three must keep one order.
 */
#include "app/main/utilisation_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "language/text_ids.h"

namespace velta::app {

namespace {

// Row heights from the names wrapped to the room they are drawn in: the
// name column less the indentation of the row's level (and the branch
// column of the groups).
class TAuslastungDelegate : public QStyledItemDelegate {
 public:
  explicit TAuslastungDelegate(QTreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}
  // The name column measures its text in the room left for it and takes the larger of that height
  // and the base height. With a column of 200 pixels and an indentation of 16, a group gets 200 -
  // 16 - 8 = 176 pixels and a row below it 200 - 32 - 8 = 160. The lower limit of 20 keeps the
  // room positive while the column is still narrow.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() != 0) return size;
    const int level = index.parent().isValid() ? 2 : 1;
    const int room = std::max(tree_->columnWidth(0) - level * tree_->indentation() - 8, 20);
    QFont font = tree_->font();
    // A row's own font counts before the tree's: the groups are bold and need more width, so
    // measuring them in the normal font could give too few lines.
    const QVariant f = index.data(Qt::FontRole);
    if (f.canConvert<QFont>()) font = f.value<QFont>();
    const QRect r = QFontMetrics(font).boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap,
                                                    index.data(Qt::DisplayRole).toString());
    size.setHeight(std::max(size.height(), r.height() + 3));
    return size;
  }

 private:
  QTreeWidget* tree_;
};

struct TRowDef {
  int32_t text;
  bool group;
};
// The order fixes two things: a row that is no group is hung below the last group before it, and
// its index selects the value in RowUtilisation. Moving an entry means moving its case there as
// well. kSteelFailure appears twice, at 1 for tension and at 6 for shear.
constexpr TRowDef kRows[10] = {{text::kTensileForce, true},         {text::kSteelFailure, false},
                               {text::kPullOutFailure, false},      {text::kConcreteConeFailure, false},
                               {text::kSplittingFailure, false},    {text::kShearForce, true},
                               {text::kSteelFailure, false},        {text::kPryOutFailure, false},
                               {text::kConcreteEdgeFailure, false}, {text::kCombinedForce, true}};

}  // namespace

double TfrmBemessung::RowUtilisation(const design::TErgebnis& e, int row) {
  switch (row) {
    case 0: return e.betaN_Max;
    case 1: return e.betaN_Stahlversagen;
    case 2: return e.betaN_Herausziehen;
    case 3: return e.betaN_Betonausbruch;
    case 4: return e.betaN_Spalten;
    case 5: return e.betaV_Max;
    case 6: return std::max(e.betaV_Stahlversagen, e.betaV_Stahlversagen_Hebelarm);
    case 7: return e.betaV_Betonausbruch;
    case 8: return e.betaV_Betonkantenbruch;
    case 9: return e.Interaktion;
    default: return 0;
  }
}

QString TfrmBemessung::FormatUtilisation(double fraction) {
  return FormatFixed(fraction * 100.0, 0) + QStringLiteral(" %");
}

// The delegated constructor builds the widgets first. quelle_ keeps only the address, so the
// source has to outlive the panel's use of it.
TfrmBemessung::TfrmBemessung(const design::DesignSnapshotSource& quelle, QWidget* parent) : TfrmBemessung(parent) {
  quelle_ = &quelle;
}

TfrmBemessung::TfrmBemessung(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmBemessung"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  v->addWidget(pages_);

  pnlAuslastung = new QWidget(pages_);
  pnlAuslastung->setObjectName(QStringLiteral("pnlAuslastung"));
  auto* av = new QVBoxLayout(pnlAuslastung);
  av->setContentsMargins(0, 0, 0, 0);
  vstAuslastung = new QTreeWidget(pnlAuslastung);
  vstAuslastung->setObjectName(QStringLiteral("vstAuslastung"));
  vstAuslastung->setColumnCount(2);
  vstAuslastung->setHeaderHidden(true);
  vstAuslastung->setFrameShape(QFrame::NoFrame);
  vstAuslastung->setSelectionMode(QAbstractItemView::NoSelection);
  vstAuslastung->setFocusPolicy(Qt::NoFocus);
  vstAuslastung->setIndentation(16);
  vstAuslastung->setRootIsDecorated(true);
  vstAuslastung->setItemsExpandable(false);
  // Long names wrap onto a second line instead of being cut.
  vstAuslastung->setWordWrap(true);
  vstAuslastung->setTextElideMode(Qt::ElideNone);
  vstAuslastung->setUniformRowHeights(false);
  vstAuslastung->setItemDelegate(new TAuslastungDelegate(vstAuslastung));
  // The row heights depend on the width of column 0, so a change of it needs a new layout. That is
  // queued because the signal can come from the middle of a layout.
  connect(vstAuslastung->header(), &QHeaderView::sectionResized, vstAuslastung, [this](int column) {
    if (column == 0)
      QMetaObject::invokeMethod(
          vstAuslastung, [this] { vstAuslastung->doItemsLayout(); }, Qt::QueuedConnection);
  });
  vstAuslastung->header()->setStretchLastSection(false);
  vstAuslastung->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  vstAuslastung->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  vstAuslastung->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  av->addWidget(vstAuslastung);
  pages_->addWidget(pnlAuslastung);

  pnlFehler = new QWidget(pages_);
  pnlFehler->setObjectName(QStringLiteral("pnlFehler"));
  auto* fv = new QVBoxLayout(pnlFehler);
  fv->setContentsMargins(4, 4, 4, 4);
  fehler_layout_ = new QVBoxLayout;
  fehler_layout_->setSpacing(5);
  fv->addLayout(fehler_layout_);
  fv->addStretch(1);
  pages_->addWidget(pnlFehler);
}

// Later calls return at once, so the rows are not added twice. The texts come last, since
// LadeSprachStrings writes only into items that are already in rows_.
void TfrmBemessung::LadeVSTAuslastung() {
  if (!rows_.empty()) return;
  QFont bold = vstAuslastung->font();
  bold.setBold(true);
  QTreeWidgetItem* group = nullptr;
  for (const TRowDef& def : kRows) {
    QTreeWidgetItem* item = nullptr;
    if (def.group) {
      item = new QTreeWidgetItem(vstAuslastung);
      group = item;
    } else {
      item = new QTreeWidgetItem(group);
    }
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (def.group) {
      item->setFont(0, bold);
      item->setFont(1, bold);
    } else {
      QFont normal = bold;
      normal.setBold(false);
      item->setFont(0, normal);
      item->setFont(1, normal);
    }
    rows_.push_back(item);
  }
  vstAuslastung->expandAll();
  LadeSprachStrings();
}

QTreeWidgetItem* TfrmBemessung::Row(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)] : nullptr;
}

void TfrmBemessung::SetTableTextColour(const QColor& c) {
  text_colour_ = c;
  LadeBemessungsergebnis();
}

void TfrmBemessung::LadeBemessungsergebnis() {
  if (quelle_ == nullptr) {
    Anzeigen();
    return;
  }
  ZeigeBemessungsergebnis(quelle_->Snapshot());
}

void TfrmBemessung::ZeigeBemessungsergebnis(const design::DesignSnapshot& werte) {
  ergebnis_ = werte.Ergebnis();
  fehler_ = werte.FehlerListe();
  Anzeigen();
}

void TfrmBemessung::Anzeigen() {
  const design::TFehlerListe& fehler = fehler_;
  if (fehler.Count() == 0) {
    pages_->setCurrentWidget(pnlAuslastung);
    const design::TErgebnis& e = ergebnis_;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      QTreeWidgetItem* item = rows_[static_cast<size_t>(i)];
      // The colour test below uses this unrounded value and not the text: 1.004 is shown as 100 %
      // and is red.
      const double v = RowUtilisation(e, i);
      item->setText(1, FormatUtilisation(v));
      // Exactly 100 % stays black; anything above is red.
      item->setForeground(1, v > 1.0 ? QBrush(Qt::red) : QBrush(text_colour_));
      item->setForeground(0, QBrush(text_colour_));
    }
    // The value column is sized before the height is fitted, because a wider one narrows the
    // stretched name column and may wrap its names.
    vstAuslastung->resizeColumnToContents(1);
    FitHeight();
  } else {
    pages_->setCurrentWidget(pnlFehler);
    // Deleting the row widget deletes its bullet, label and layout with it and takes it out of
    // fehler_layout_. The list is emptied right after, as its pointers are then invalid.
    for (QLabel* l : fehler_labels_) delete l->parentWidget();
    fehler_labels_.clear();
    for (const auto& item : fehler.Items()) {
      auto* row = new QWidget(pnlFehler);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      h->setSpacing(4);
      auto* bullet = new QLabel(QStringLiteral("\u2022"), row);
      bullet->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
      bullet->setFixedWidth(15);
      auto* label = new QLabel(Q(design::TToStr::FehlerItem(item)), row);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
      for (QLabel* l : {bullet, label}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(pal);
      }
      h->addWidget(bullet);
      h->addWidget(label, 1);
      fehler_layout_->addWidget(row);
      fehler_labels_.push_back(label);
    }
  }
}

void TfrmBemessung::LadeSprachStrings() {
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    rows_[static_cast<size_t>(i)]->setText(0, Txt(kRows[i].text));
  // The table's values hold no words, but the error rows were built from translated texts and have
  // to be made anew.
  if (!TableShown()) LadeBemessungsergebnis();
}

void TfrmBemessung::SetFitContent(bool fit) {
  fit_content_ = fit;
  if (fit) {
    vstAuslastung->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vstAuslastung->installEventFilter(this);
    FitHeight();
  }
}

void TfrmBemessung::FitHeight() {
  // fitting_ stops a nested call, since laying out the tree or changing its minimum height can
  // lead back here.
  if (!fit_content_ || fitting_) return;
  fitting_ = true;
  if (TableShown()) vstAuslastung->setMinimumHeight(ContentHeight());
  fitting_ = false;
}

bool TfrmBemessung::eventFilter(QObject* watched, QEvent* e) {
  if (watched == vstAuslastung && e->type() == QEvent::Resize) {
    // Queued, so that the height is measured after the tree has dealt with its resize and not in
    // the middle of it.
    QMetaObject::invokeMethod(
        this, [this] { FitHeight(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, e);
}

int TfrmBemessung::ContentHeight() {
  if (!TableShown()) return pnlFehler->sizeHint().height();
  // visualItemRect gives useful heights only after a layout and only for rows in open branches,
  // hence this call and the expandAll when the rows are made. Ten rows of 20 pixels give 200 + 0 +
  // 4 = 204, as the tree has no frame.
  vstAuslastung->doItemsLayout();
  int h = 0;
  for (QTreeWidgetItem* item : rows_) h += vstAuslastung->visualItemRect(item).height();
  return h + 2 * vstAuslastung->frameWidth() + 4;
}

QString TfrmBemessung::RowName(int row) const { return Row(row) ? Row(row)->text(0) : QString(); }
QString TfrmBemessung::RowValue(int row) const { return Row(row) ? Row(row)->text(1) : QString(); }
bool TfrmBemessung::RowRed(int row) const { return Row(row) && Row(row)->foreground(1).color() == QColor(Qt::red); }

QStringList TfrmBemessung::ErrorTexts() const {
  QStringList out;
  for (QLabel* l : fehler_labels_) out << l->text();
  return out;
}

QString TfrmBemessung::Text() const {
  if (!TableShown()) return ErrorTexts().join(QLatin1Char('\n'));
  QStringList lines;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) lines << RowName(i) + QStringLiteral(": ") + RowValue(i);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace velta::app
