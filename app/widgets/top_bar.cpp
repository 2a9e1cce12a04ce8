#include "app/widgets/top_bar.h"

namespace velta::app {

QToolButton* ToolButton(const char* name, QStyle::StandardPixmap icon, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(44, 44);
  b->setIconSize(QSize(28, 28));
  b->setIcon(parent->style()->standardIcon(icon));
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QWidget* Separator(QWidget* parent) {
  auto* s = new QWidget(parent);
  s->setFixedSize(9, 44);
  return s;
}

}  // namespace velta::app
