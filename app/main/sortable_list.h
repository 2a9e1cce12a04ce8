// The program's lists (anchor list, article and rod lists, results table):
// a flat tree whose rows each refer to one catalogue record. A click on the
// header of the sort column flips the direction, on another column sorts
// ascending by it; without a sort column the owner's default order holds.
// Rows at odd visible positions are tinted; the selection keeps its colours
// when the list loses the focus (in a paler shade).
#pragma once

#include <QTreeWidget>
#include <functional>
#include <vector>

namespace velta::app {

class TSortableList : public QTreeWidget {
  Q_OBJECT

 public:
  // Negative, 0 or positive; column -1 is the default order.
  using TCompare = std::function<int(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column)>;

  explicit TSortableList(QWidget* parent = nullptr);

  void SetCompare(TCompare c) { compare_ = std::move(c); }
  int SortColumn() const { return sort_column_; }
  bool SortAscending() const { return ascending_; }
  void SetSort(int column, bool ascending);
  // The header click: flips or sets the sort column, then sorts.
  void HeaderClick(int column);
  // Sorts the rows by the sort column and direction (the current row and the
  // hidden rows stay as they were; no focus change is reported).
  void Sort();

  // Shows or hides a row (kept across sorting).
  void SetRowVisible(QTreeWidgetItem* item, bool visible);
  std::vector<QTreeWidgetItem*> VisibleItems() const;
  // Clears the selection, focuses and selects the row (none for nullptr)
  // and scrolls it into the middle of the view.
  void SelectRow(QTreeWidgetItem* item);
  // Fits the columns to their contents.
  void FitColumns(std::initializer_list<int> columns);
  // Paints the odd visible rows in the tint colour, the others plain.
  void Restripe();

  static QColor StripeColour();

 protected:
  // The list has no frame of its own: while it has the keyboard focus a
  // frame in the focused selection colour shows it.
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  TCompare compare_;
  int sort_column_ = -1;
  bool ascending_ = true;
};

}  // namespace velta::app
