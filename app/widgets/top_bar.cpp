/*
 * Builds the bar in two steps: NewTopBar makes the empty coloured widget, then FillTopBarRow puts
 * buttons, gaps and logo into the layout row the caller passes. The widgets are children of the
 * bar, which deletes them, so the pointers written out hold only while it lives.
 */
#include "app/widgets/top_bar.h"

#include <QFont>
#include <QPalette>

#include "app/widgets/colors.h"

namespace velta::app {

QToolButton* ToolButton(const char* name, QStyle::StandardPixmap icon, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(44, 44);
  b->setIconSize(QSize(28, 28));
  // The icon comes from the parent's style, so parent must not be null here.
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

QWidget* NewTopBar(QWidget* parent, int height, bool white_buttons) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("pnlMenue"));
  bar->setFixedHeight(height);
  bar->setAutoFillBackground(true);
  QPalette pal = bar->palette();
  pal.setColor(QPalette::Window, BgrColor(kBarColour));
  pal.setColor(QPalette::WindowText, Qt::white);
  if (white_buttons) pal.setColor(QPalette::ButtonText, Qt::white);
  bar->setPalette(pal);
  return bar;
}

QLabel* FillTopBarRow(QHBoxLayout* row, QWidget* bar,
                      std::initializer_list<std::initializer_list<TTopBarButton>> groups, QToolButton** sprache,
                      QObject* logo_filter) {
  row->setSpacing(0);
  for (const auto& group : groups) {
    // The new button is stored through the caller's pointer, which must be valid. Groups of 3 and
    // 2 buttons take 5 * 44 + 2 * 9 = 238 pixels.
    for (const TTopBarButton& b : group) {
      *b.button = ToolButton(b.name, b.icon, bar);
      row->addWidget(*b.button);
    }
    row->addWidget(Separator(bar));
  }
  auto* language = new QToolButton(bar);
  language->setObjectName(QStringLiteral("btnSprache"));
  language->setFixedSize(79, 44);
  language->setIconSize(QSize(72, 24));
  language->setAutoRaise(true);
  language->setFocusPolicy(Qt::NoFocus);
  row->addWidget(language);
  *sprache = language;
  row->addStretch(1);
  auto* logo = new QLabel(QStringLiteral("Velta"), bar);
  logo->setObjectName(QStringLiteral("imgLogo"));
  QFont font = logo->font();
  font.setBold(true);
  font.setItalic(true);
  font.setPixelSize(30);
  logo->setFont(font);
  logo->setCursor(Qt::PointingHandCursor);
  // A label has no clicked signal, so the filter object has to pick the mouse events out itself.
  logo->installEventFilter(logo_filter);
  row->addWidget(logo);
  return logo;
}

}  // namespace velta::app
