// The coloured bar at the top of the main window and the start centre, and
// its buttons.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <initializer_list>

namespace velta::app {

// A flat 44 x 44 button with a 28-pixel icon of the style; it takes no focus.
QToolButton* ToolButton(const char* name, QStyle::StandardPixmap icon, QWidget* parent);

// The gap between groups of buttons.
QWidget* Separator(QWidget* parent);

// The bar "pnlMenue" of the given height in the bar colour, with white texts
// (button texts too when white_buttons).
QWidget* NewTopBar(QWidget* parent, int height, bool white_buttons);

// One button of the bar: where it is kept, its object name and its icon.
struct TTopBarButton {
  QToolButton** button;
  const char* name;
  QStyle::StandardPixmap icon;
};

// Fills the bar's row: the groups of buttons, each followed by a gap, then
// the language button "btnSprache", a stretch and the logo "imgLogo", whose
// events go to logo_filter. Returns the logo.
QLabel* FillTopBarRow(QHBoxLayout* row, QWidget* bar,
                      std::initializer_list<std::initializer_list<TTopBarButton>> groups, QToolButton** sprache,
                      QObject* logo_filter);

}  // namespace velta::app
