#include "app/widgets/white_dialog.h"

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

}  // namespace velta::app
