/*
 * Designs each anchor that the anchor list shows and lists the outcomes in a sortable table.
 * Aktualisieren runs the designs, stores one record per anchor in zeilen_ and creates one item per
 * record; an item finds its record by a stored index, so sorting moves items and leaves the vector
 * alone. PaintRow turns a record into texts, colours and the green flag that the delegate reads. A
 * new current row passes through RowChosen to the anchor and article lists, while
 * BemessungAktualisiert writes the backend's current result into the selected row. Width changes
 * lead to a delayed layout that measures wrapped verdicts again.
 */
#include "app/main/results_table.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/main/anchor_list_panel.h"
#include "app/main/product_choice.h"
#include "app/widgets/colors.h"
#include "app/widgets/progress_window.h"
#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"
#include "language/text_ids.h"
#include "platform/number_format.h"

namespace velta::app {

namespace {

// Index of the row's record in zeilen_, kept on column 0. It stays valid through sorting because
// the vector is not reordered.
constexpr int kZeileRole = Qt::UserRole + 1;
constexpr int kGruenRole = Qt::UserRole + 2;
// Utilisation of a failed row. It is finite and far above a real utilisation, so an ascending sort
// puts failed rows last, and the tests against 1.0 make them red and not green.
constexpr double kFehlgeschlagen = 1.7e308;
constexpr uint32_t kGridColour = 10526880;
constexpr int kMinVerdictWidth = 120;

QString G(double v) { return Q(design::AllgemeineZahl(v, platform::UniFormat().DecimalSeparator)); }

// Gives only the sign: a difference cut to int would make 0.85 and 0.90 equal.
int Vergleich(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Rows of designs that hold get a green background that deepens from the
// cell's edges toward its middle; the grid lines are drawn over every cell.
class TErgebnisDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The green takes the place of the row tint.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Left in place, the stripe brush would be filled over the gradient that paint has already
    // drawn.
    if (index.data(kGruenRole).toBool()) option->backgroundBrush = Qt::NoBrush;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    if (!selected && index.data(kGruenRole).toBool()) {
      const QRect r = option.rect;
      const int h = r.height() / 2;
      // Works inward from both edges at once. At a height of 20, h is 10 and the last step
      // overwrites the two middle lines with the deepest tone; at 21 both halves meet on one line.
      for (int b = 0; b <= h; ++b) {
        const QColor c = TFormErgebnisse::GruenTon(b, h);
        p->fillRect(QRect(r.left(), r.top() + b, r.width(), 1), c);
        p->fillRect(QRect(r.left(), r.bottom() - b, r.width(), 1), c);
      }
      QStyledItemDelegate::paint(p, option, index);
    } else {
      QStyledItemDelegate::paint(p, option, index);
    }
    p->save();
    p->setPen(BgrColor(kGridColour));
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->drawLine(option.rect.topRight(), option.rect.bottomRight());
    p->restore();
  }
  // A wrapped verdict makes its row as high as its lines at the column's
  // width (the tree view does not pass the width on by itself).
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // One line of text, measured without the view's wrapping (which would
    // wrap at whatever width the option happens to carry).
    QStyleOptionViewItem single(option);
    single.features &= ~QStyleOptionViewItem::WrapText;
    QSize s = QStyledItemDelegate::sizeHint(single, index);
    // The delegate must be created with the tree as its parent; under another parent a verdict
    // keeps the height of one line.
    const auto* view = qobject_cast<const QTreeView*>(parent());
    if (!view || index.column() != 5) return s;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, view) + 1;
    const int width = std::max(view->columnWidth(5) - 2 * margin - 1, 10);
    // The height limit is far beyond a real text, so the wrapping alone decides the result. With a
    // margin of 3, a column of 360 pixels wraps at 353.
    const QRect text = opt.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, opt.text);
    s.setHeight(std::max(s.height(), text.height() + 4));
    return s;
  }
};

}  // namespace

// With h = 10, b = 0 gives -32 and so 224, b = 5 gives -56 and so 200, b = 10 gives -80 and so
// 176. The second modulo is needed because % keeps a negative sign. A cell one pixel high has h =
// 0, which must not reach the division.
QColor TFormErgebnisse::GruenTon(int b, int h) {
  if (h <= 0) return QColor(224, 255, 224);
  // (-(b * 48 div h) - 32) mod 256, as a byte.
  const int v = ((-(b * 48 / h) - 32) % 256 + 256) % 256;
  return QColor(v, 255, v);
}

QColor TFormErgebnisse::TextFarbe(const TErgebnisZeile& z, int column) {
  return column >= 4 && z.Auslastung > 1.0 ? QColor(Qt::red) : QColor(Qt::black);
}

// backend_ is read from ctx_, not from the moved parameter, so ctx_ must stay declared before
// backend_ in the class.
TFormErgebnisse::TFormErgebnisse(TPageContext ctx, TFormDuebelAuswahl& duebel, TFormProduktAuswahl& produkte,
                                 QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), backend_(ctx_.backend), duebel_(duebel), produkte_(produkte) {
  setObjectName(QStringLiteral("FormErgebnisse"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnlParent = new QWidget(this);
  pnlParent->setObjectName(QStringLiteral("pnlParent"));
  pnlParent->setAutoFillBackground(true);
  QPalette pal = pnlParent->palette();
  pal.setColor(QPalette::Window, Qt::white);
  pnlParent->setPalette(pal);
  outer->addWidget(pnlParent);
  auto* v = new QVBoxLayout(pnlParent);
  v->setContentsMargins(0, 2, 0, 0);
  vstErgebnisse = new TSortableList(pnlParent);
  vstErgebnisse->setObjectName(QStringLiteral("vstErgebnisse"));
  vstErgebnisse->setColumnCount(6);
  vstErgebnisse->setItemDelegate(new TErgebnisDelegate(vstErgebnisse));
  vstErgebnisse->header()->setMinimumSectionSize(31);
  vstErgebnisse->setColumnWidth(1, 54);
  vstErgebnisse->setColumnWidth(3, 139);
  vstErgebnisse->setColumnWidth(4, 81);
  vstErgebnisse->setColumnWidth(5, 360);
  vstErgebnisse->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Long verdicts (input errors) wrap within their column.
  remeasure_.setSingleShot(true);
  remeasure_.setInterval(0);
  connect(&remeasure_, &QTimer::timeout, vstErgebnisse, &QTreeView::doItemsLayout);
  vstErgebnisse->setWordWrap(true);
  // Undoes the setting of TSortableList's constructor; with uniform heights the taller rows that
  // the delegate asks for would not appear.
  vstErgebnisse->setUniformRowHeights(false);
  vstErgebnisse->setTextElideMode(Qt::ElideNone);
  vstErgebnisse->viewport()->installEventFilter(this);
  v->addWidget(vstErgebnisse);
  vstErgebnisse->SetCompare([this](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
    const TErgebnisZeile* za = ZeileOf(a);
    const TErgebnisZeile* zb = ZeileOf(b);
    return za && zb ? Compare(*za, *zb, column) : 0;
  });
  connect(vstErgebnisse, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item, QTreeWidgetItem*) { RowChosen(item); });
  // Comes last, since it sets the captions and fits the columns, for which the list and the timer
  // must be set up.
  LadeSprachStrings();
}

// A row is Ok only without errors and with a result. A failed one keeps the anchor's own depth, or
// 0 without an anchor, and the first error of the list. Otherwise the largest of the three ratios
// governs: 0.60, 0.40 and 0.85 give 0.85.
void TFormErgebnisse::FuelleZeile(TErgebnisZeile& z, const design::TFehlerListe& fehler, const design::TErgebnis* r) {
  z.Ok = fehler.Count() == 0 && r != nullptr;
  if (!z.Ok) {
    z.hef = z.Duebel ? z.Duebel.hef() : 0;
    z.Auslastung = kFehlgeschlagen;
    z.Fehler = fehler.Count() > 0 ? fehler.Items().front() : design::TFehlerItem{};
  } else {
    z.hef = r->hef;
    z.Auslastung = std::max({r->betaN_Max, r->betaV_Max, r->Interaktion});
    z.Fehler = design::TFehlerItem{};
  }
}

// The pointer leads into zeilen_ and is valid only until the next multiple design clears the
// vector.
const TErgebnisZeile* TFormErgebnisse::ZeileOf(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const int i = item->data(0, kZeileRole).toInt();
  return i >= 0 && i < static_cast<int>(zeilen_.size()) ? &zeilen_[static_cast<size_t>(i)] : nullptr;
}

std::vector<const TErgebnisZeile*> TFormErgebnisse::Zeilen() const {
  std::vector<const TErgebnisZeile*> out;
  for (int i = 0; i < vstErgebnisse->topLevelItemCount(); ++i) out.push_back(ZeileOf(vstErgebnisse->topLevelItem(i)));
  return out;
}

QString TFormErgebnisse::CellText(const TErgebnisZeile& z, int column) const {
  switch (column) {
    case 0:
    case 1:
    case 2: return TFormDuebelAuswahl::CellText(z.Duebel, column);
    case 3:
      // Only a failed TR029 design goes past this test. It shows the backend's depth if that is
      // fixed, otherwise the range the anchor allows, such as "60 mm - 120 mm"; column 3 sorts
      // such a row by the stored hef, the first number.
      if (!z.Duebel || z.Duebel.Bemessungsverfahren() != design::bvTR029 || z.Ok) {
        return G(z.hef) + QStringLiteral(" mm");
      }
      if (backend_.FesteVerankerungstiefe()) return G(backend_.Verankerungstiefe()) + QStringLiteral(" mm");
      return QStringLiteral("%1 mm - %2 mm").arg(G(z.hef), G(z.Duebel.hef_max()));
    case 4: return z.Ok ? FormatFixed(z.Auslastung * 100.0, 0) + QStringLiteral(" %") : QStringLiteral("-");
    case 5:
      if (!z.Ok) return Q(design::TToStr::FehlerItem(z.Fehler));
      return z.Auslastung > 1.0 ? Txt(text::kAnchorOverloaded) : Txt(text::kAnchorVerified);
    default: return {};
  }
}

int TFormErgebnisse::Compare(const TErgebnisZeile& a, const TErgebnisZeile& b, int column) const {
  switch (column) {
    case 0:
    case 1:
    case 2: return TFormDuebelAuswahl::Compare(a.Duebel, b.Duebel, column);
    case 3: return Vergleich(a.hef, b.hef);
    case 4: return Vergleich(a.Auslastung, b.Auslastung);
    case 5: return QString::compare(CellText(a, 5), CellText(b, 5), Qt::CaseInsensitive);
    default:
      // Failed rows share one utilisation, so among themselves they follow the anchor list's
      // default order.
      if (int c = Vergleich(a.Auslastung, b.Auslastung)) return c;
      return TFormDuebelAuswahl::Compare(a.Duebel, b.Duebel, -1);
  }
}

void TFormErgebnisse::PaintRow(QTreeWidgetItem* item) {
  const TErgebnisZeile* z = ZeileOf(item);
  if (!z) return;
  for (int c = 0; c < 6; ++c) item->setText(c, CellText(*z, c));
  for (int c = 0; c < 6; ++c) {
    // The flag is set on each column because the delegate asks the cell it is painting, not the
    // row.
    item->setData(c, kGruenRole, Gruen(*z));
    item->setForeground(c, QBrush(TextFarbe(*z, c)));
  }
  QFont bold = vstErgebnisse->font();
  bold.setBold(true);
  item->setFont(4, bold);
  for (int c : {2, 3, 4}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

void TFormErgebnisse::Aktualisieren() {
  // Without the backend's mark the existing rows stay, and only the selection and the focus are
  // brought up to date.
  if (backend_.NeubemessungNoetig()) {
    const auto sichtbar = duebel_.SichtbareDuebel();
    vstErgebnisse->setUpdatesEnabled(false);
    TFormFortschritt fortschritt(Txt(text::kMultipleDesign), Txt(text::kMultipleDesignRunning),
                                 static_cast<int>(sichtbar.size()), window());
    fortschritt.show();
    // Hides the progress window and turns painting back on however the block is left, also by an
    // exception. It is declared after the window and so destroyed before it, which keeps the
    // reference valid.
    struct TEnde {
      TSortableList* list;
      TFormFortschritt& f;
      ~TEnde() {
        f.hide();
        list->setUpdatesEnabled(true);
      }
    } ende{vstErgebnisse, fortschritt};
    {
      // The items go before their records, so no item is left with an index into an emptied
      // vector, and no row change is reported meanwhile.
      const QSignalBlocker block(vstErgebnisse);
      vstErgebnisse->clear();
    }
    zeilen_.clear();
    zeilen_.reserve(sichtbar.size());
    design::TKatalogAuswahl& katalog = backend_.Katalog();
    design::TFehlerListe fehler;
    for (const design::TDuebelLesen& d : sichtbar) {
      TErgebnisZeile z;
      z.Duebel = d;
      const auto produkte = std::as_const(backend_.ProduktListe())
                                .GetProdukteByGUID(katalog.Mapping_Duebel_Produkt().GetProdukteFuerDuebel(d.GUID()));
      const auto stangen =
          std::as_const(backend_.ZubehoerListe())
              .GetZubehoerteileByGuid(katalog.Mapping_Duebel_Ankerstange().GetAnkerstangenFuerDuebel(d.GUID()));
      const design::TZubehoerteilLesen stange = katalog.GetBesteAnkerstange(stangen, true);
      const design::TProduktLesen produkt = katalog.GetBestesProdukt(produkte);
      // The list is shared by all passes, and FuelleZeile takes a single entry as failure: an
      // error left from one anchor would fail the next.
      fehler.Clear();
      const std::optional<design::TErgebnis> r = backend_.Bemessen(d, produkt, stange, fehler);
      FuelleZeile(z, fehler, r ? &*r : nullptr);
      zeilen_.push_back(z);
      fortschritt.Tick();
      if (OnFortschritt) OnFortschritt(fortschritt);
    }
    {
      const QSignalBlocker block(vstErgebnisse);
      for (size_t i = 0; i < zeilen_.size(); ++i) {
        auto* item = new QTreeWidgetItem(vstErgebnisse);
        // Must precede PaintRow, which looks up the record by this index; an unset role would read
        // as 0, the first record.
        item->setData(0, kZeileRole, static_cast<int>(i));
        PaintRow(item);
      }
    }
    vstErgebnisse->Sort();
    FitColumns();
    ++runs_;
    last_count_ = static_cast<int>(zeilen_.size());
    // Cleared only once the table is complete, so a run that is broken off by an exception is
    // repeated at the next call.
    backend_.SetNeubemessungNoetig(false);
  }
  // Signals are no longer blocked here, so a changed current row runs through RowChosen just like
  // a click.
  SelectCurrent();
  pnlParent->setVisible(true);
  if (parentWidget() && parentWidget()->isVisible()) vstErgebnisse->setFocus();
}

void TFormErgebnisse::SelectCurrent() {
  const design::Guid g = backend_.Eingabe().DuebelGUID();
  QTreeWidgetItem* found = nullptr;
  for (auto* item : vstErgebnisse->VisibleItems()) {
    const TErgebnisZeile* z = ZeileOf(item);
    if (z && z->Duebel && z->Duebel.GUID() == g) {
      found = item;
      break;
    }
  }
  vstErgebnisse->SelectRow(found);
}

// Both lists are brought up to date before the signal, so its receivers find them matching the
// row. A null item, as when the selection is emptied, changes nothing.
void TFormErgebnisse::RowChosen(QTreeWidgetItem* item) {
  const TErgebnisZeile* z = ZeileOf(item);
  if (!z) return;
  duebel_.WaehleDuebel(z->Duebel.GUID());
  produkte_.Aktualisieren();
  emit ErgebnisSelected();
}

// Needs a row that is both current and selected. The row keeps its place even if its new
// utilisation would sort elsewhere.
void TFormErgebnisse::BemessungAktualisiert() {
  QTreeWidgetItem* item = vstErgebnisse->currentItem();
  if (!item || !item->isSelected()) return;
  const int i = item->data(0, kZeileRole).toInt();
  if (i < 0 || i >= static_cast<int>(zeilen_.size())) return;
  TErgebnisZeile& z = zeilen_[static_cast<size_t>(i)];
  const auto& fehler = backend_.FehlerListe();
  // The result's address is never null, so here the error list alone decides whether the row is
  // Ok.
  FuelleZeile(z, fehler, &backend_.Ergebnis());
  PaintRow(item);
  FitLastColumn();
  vstErgebnisse->viewport()->update();
  emit ErgebnisSelected();
}

void TFormErgebnisse::LadeSprachStrings() {
  vstErgebnisse->setHeaderLabels({Txt(text::kColName), Txt(text::kColMaterial), Txt(text::kColSize),
                                  Txt(text::kAnchorageDepth), Txt(text::kUtilisation), Txt(text::kColResults)});
  for (int i = 0; i < vstErgebnisse->topLevelItemCount(); ++i) PaintRow(vstErgebnisse->topLevelItem(i));
  FitColumns();
  vstErgebnisse->viewport()->update();
}

// Name, material and size fit their contents; depth and utilisation keep
// their widths unless a caption needs more.
void TFormErgebnisse::FitColumns() {
  vstErgebnisse->FitColumns({0, 1, 2, 3, 4});
  // The widths set in the constructor serve as lower limits: fitted to 95, column 3 goes back to
  // 139; fitted to 160, it stays.
  vstErgebnisse->setColumnWidth(3, std::max(vstErgebnisse->columnWidth(3), 139));
  vstErgebnisse->setColumnWidth(4, std::max(vstErgebnisse->columnWidth(4), 81));
  // Column 5 must follow the others, because its width depends on where they end. The rows are
  // then measured in any case, since FitLastColumn returns early when its width is unchanged.
  FitLastColumn();
  RemeasureRows();
}

// The verdict column takes the rest of the width; a longer verdict wraps
// onto further lines of its row, so the table never scrolls sideways (also
// at the smallest window of 1024 pixels).
void TFormErgebnisse::FitLastColumn() {
  QHeaderView* h = vstErgebnisse->header();
  const int rest = vstErgebnisse->viewport()->width() - h->sectionPosition(5);
  // If column 5 starts at 520, a viewport of 900 leaves it 380; one of 600 would leave 80, so it
  // gets 120.
  const int width = std::max(rest, kMinVerdictWidth);
  // Also ends the cycle in which a new layout resizes the viewport and so calls this method again.
  if (width == vstErgebnisse->columnWidth(5)) return;
  vstErgebnisse->setColumnWidth(5, width);
  RemeasureRows();
}

// The timer fires once control is back in the event loop, so several width changes in a row cost
// one layout.
void TFormErgebnisse::RemeasureRows() {
  if (!remeasure_.isActive()) remeasure_.start();
}

bool TFormErgebnisse::eventFilter(QObject* watched, QEvent* e) {
  // The viewport is watched, not the list, because its width also changes when a scroll bar comes
  // or goes. The event is passed on.
  if (watched == vstErgebnisse->viewport() && e->type() == QEvent::Resize) FitLastColumn();
  return QWidget::eventFilter(watched, e);
}

}  // namespace velta::app
