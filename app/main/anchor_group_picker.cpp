/*
 * Builds a pop-up of ten icon buttons and turns a click on one into the combo box's new index and
 * a single call of the owner's callback. DropDown places it under the combo box, and ButtonClick
 * closes it again. Each hide, whatever caused it, starts a one-millisecond timer in hideEvent, and
 * DropDown does nothing while that timer runs.
 */
#include "app/main/anchor_group_picker.h"

#include <QGridLayout>

#include "app/main/page_helpers.h"
#include "app/widgets/ui_texts.h"
#include "design/model/display_texts.h"

namespace velta::app {

namespace {
// Grid cells (row, column) of the layouts dg_1 ... dg_12; the other cells
// stay empty.
constexpr int kCells[10][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 3}};
}  // namespace

TFormDuebelgruppe::TFormDuebelgruppe(TPickerComboBox* combo, std::function<void(int)> onSelect)
    : QWidget(combo, Qt::Popup), combo_(combo), on_select_(std::move(onSelect)) {
  setObjectName(QStringLiteral("FormDuebelgruppe"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  // The black window shows only in the one-pixel margin around the white inner widget, which makes
  // the frame.
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  auto* inner = new QWidget(this);
  inner->setObjectName(QStringLiteral("pnlParent"));
  inner->setAutoFillBackground(true);
  QPalette ip = inner->palette();
  ip.setColor(QPalette::Window, Qt::white);
  inner->setPalette(ip);
  auto* outer = new QGridLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  outer->addWidget(inner);
  auto* grid = new QGridLayout(inner);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  for (int g = 0; g < 10; ++g) {
    auto* b = new QToolButton(inner);
    b->setAutoRaise(true);
    b->setFixedSize(52, 52);
    b->setIconSize(QSize(44, 44));
    b->setIcon(GroupLayoutIcon(g, 44));
    b->setProperty("Tag", g);
    connect(b, &QToolButton::clicked, this, [this, g] { ButtonClick(g); });
    grid->addWidget(b, kCells[g][0], kCells[g][1]);
    buttons_[static_cast<size_t>(g)] = b;
  }
  for (int i = 0; i < 4; ++i) {
    grid->setColumnMinimumWidth(i, 52);
    grid->setRowMinimumHeight(i, 52);
  }
  // Four cells of 52 plus a margin of 1 on both sides: 4 * 52 + 2 = 210.
  setFixedSize(210, 210);
  hiding_.setSingleShot(true);
  hiding_.setInterval(1);
}

void TFormDuebelgruppe::LadeSprachStrings() {
  for (int g = 0; g < 10; ++g) {
    buttons_[static_cast<size_t>(g)]->setToolTip(
        Q(design::TToStr::DuebelGruppe(static_cast<design::TDuebelGruppe>(g))));
  }
}

void TFormDuebelgruppe::DropDown() {
  if (hiding_.isActive()) return;
  const QPoint at = combo_->mapToGlobal(QPoint(0, combo_->height()));
  // Widens to a broader combo box: 300 wide gives 300, 180 gives 210.
  setFixedWidth(std::max(combo_->width(), 210));
  move(at);
  show();
  raise();
}

void TFormDuebelgruppe::ButtonClick(int group) {
  combo_->setFocus();
  {
    // Blocked so that the index change emits no signal and on_select_ is the one report of the
    // choice.
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(group);
  }
  hide();
  if (on_select_) on_select_(group);
}

void TFormDuebelgruppe::hideEvent(QHideEvent* e) {
  hiding_.start();
  QWidget::hideEvent(e);
}

}  // namespace velta::app
