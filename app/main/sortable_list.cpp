/*
 * Keeps a flat list in the order of a comparison supplied by its owner, with striped rows and a
 * focus frame. A header click sets the column and direction and then calls Sort, which takes all
 * items out, orders them, puts them back and stripes them anew. Hiding is recorded on the item
 * itself so that it outlasts this. SetSort and SetRowVisible neither sort nor stripe; their
 * callers do that afterwards.
 */
#include "app/main/sortable_list.h"

#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

#include "app/widgets/colors.h"

namespace velta::app {

namespace {

constexpr int kHiddenRole = Qt::UserRole + 100;
constexpr uint32_t kStripe = 16185078;
constexpr uint32_t kSelectedFocused = 8399113;
constexpr uint32_t kSelectedUnfocused = 8542538;

}  // namespace

QColor TSortableList::StripeColour() { return BgrColor(kStripe); }

TSortableList::TSortableList(QWidget* parent) : QTreeWidget(parent) {
  setFrameShape(QFrame::NoFrame);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  // Qt's own sorting stays off, so the header's arrow is only a display and the order comes from
  // Sort alone.
  setSortingEnabled(false);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  header()->setStretchLastSection(false);
  header()->setHighlightSections(false);
  QPalette pal = palette();
  pal.setColor(QPalette::Active, QPalette::Highlight, BgrColor(kSelectedFocused));
  pal.setColor(QPalette::Inactive, QPalette::Highlight, BgrColor(kSelectedUnfocused));
  pal.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
  setPalette(pal);
  connect(header(), &QHeaderView::sectionClicked, this, &TSortableList::HeaderClick);
}

void TSortableList::SetSort(int column, bool ascending) {
  sort_column_ = column;
  ascending_ = ascending;
  if (column >= 0) {
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  } else {
    header()->setSortIndicatorShown(false);
  }
}

void TSortableList::HeaderClick(int column) {
  if (column == sort_column_) {
    SetSort(column, !ascending_);
  } else {
    SetSort(column, true);
  }
  Sort();
}

void TSortableList::Sort() {
  if (!compare_) return;
  // Taking out the current item changes the current row several times; receivers must not see
  // that. The model is a separate object, so the view still follows the moves.
  const QSignalBlocker block(this);
  QTreeWidgetItem* current = currentItem();
  QList<QTreeWidgetItem*> items;
  while (topLevelItemCount() > 0) items << takeTopLevelItem(0);
  std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const int c = compare_(a, b, sort_column_);
    // Descending order turns the test round instead of reversing the result, so equal rows keep
    // their previous order in both directions.
    return ascending_ ? c < 0 : c > 0;
  });
  addTopLevelItems(items);
  // An item loses its hidden state when it is taken out; the role brings it back.
  for (auto* item : items) item->setHidden(item->data(0, kHiddenRole).toBool());
  if (current) {
    setCurrentItem(current);
    current->setSelected(true);
  }
  Restripe();
}

void TSortableList::SetRowVisible(QTreeWidgetItem* item, bool visible) {
  item->setData(0, kHiddenRole, !visible);
  item->setHidden(!visible);
}

std::vector<QTreeWidgetItem*> TSortableList::VisibleItems() const {
  std::vector<QTreeWidgetItem*> out;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    if (!item->isHidden()) out.push_back(item);
  }
  return out;
}

void TSortableList::SelectRow(QTreeWidgetItem* item) {
  clearSelection();
  // A null item leaves the list without a current row.
  setCurrentItem(item);
  if (item) {
    item->setSelected(true);
    scrollToItem(item, QAbstractItemView::PositionAtCenter);
  }
}

void TSortableList::FitColumns(std::initializer_list<int> columns) {
  for (int c : columns) resizeColumnToContents(c);
}

void TSortableList::paintEvent(QPaintEvent* e) {
  QTreeWidget::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(viewport());
  p.setPen(QPen(BgrColor(kSelectedFocused), 2));
  p.setBrush(Qt::NoBrush);
  // The pen is 2 wide and centred on its path, so an inset of 1 keeps the frame wholly inside the
  // viewport.
  p.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
}

void TSortableList::focusInEvent(QFocusEvent* e) {
  QTreeWidget::focusInEvent(e);
  viewport()->update();
}

void TSortableList::focusOutEvent(QFocusEvent* e) {
  QTreeWidget::focusOutEvent(e);
  viewport()->update();
}

void TSortableList::Restripe() {
  int position = 0;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    // Hidden rows don't count: with the second of three rows hidden, the third is at position 1
    // and gets the tint.
    if (item->isHidden()) continue;
    // The empty brush removes a tint left from an earlier position.
    const QBrush brush = (position % 2 == 1) ? QBrush(StripeColour()) : QBrush();
    for (int c = 0; c < columnCount(); ++c) item->setBackground(c, brush);
    ++position;
  }
}

}  // namespace velta::app
