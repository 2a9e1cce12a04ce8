/*
 * Builds the frame that the text windows share. WhiteDialogWithCaption comes first and hands out
 * the column; the caller adds its content to it, and WhiteDialogCloseButton then appends the bar,
 * which lands below whatever the column holds by that time. Qt's parent links own the widgets, so
 * the returned pointers need no delete.
 */
#include "app/widgets/white_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPalette>

namespace velta::app {

QLabel* WhiteDialogWithCaption(QDialog* dialog, QVBoxLayout** column) {
  QPalette pal = dialog->palette();
  pal.setColor(QPalette::Window, Qt::white);
  dialog->setPalette(pal);
  dialog->setAutoFillBackground(true);
  auto* v = new QVBoxLayout(dialog);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* caption = new QLabel(dialog);
  caption->setObjectName(QStringLiteral("lblCaption"));
  QFont big = caption->font();
  big.setPixelSize(16);
  caption->setFont(big);
  caption->setContentsMargins(11, 11, 11, 11);
  v->addWidget(caption);
  *column = v;
  return caption;
}

QPushButton* WhiteDialogCloseButton(QDialog* dialog, QVBoxLayout* column, const char* name) {
  auto* bottom = new QFrame(dialog);
  bottom->setObjectName(QStringLiteral("pnlBottom"));
  bottom->setFixedHeight(45);
  bottom->setFrameShape(QFrame::NoFrame);
  // A child widget does not paint its Window colour by itself; without this the white of the
  // dialog would show through.
  bottom->setAutoFillBackground(true);
  QPalette bp = bottom->palette();
  bp.setColor(QPalette::Window, QColor(240, 240, 240));
  bottom->setPalette(bp);
  auto* bh = new QHBoxLayout(bottom);
  bh->setContentsMargins(11, 9, 11, 9);
  bh->addStretch(1);
  auto* button = new QPushButton(bottom);
  button->setObjectName(QString::fromLatin1(name));
  button->setMinimumSize(75, 25);
  button->setDefault(true);
  bh->addWidget(button);
  column->addWidget(bottom);
  QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
  return button;
}

}  // namespace velta::app
