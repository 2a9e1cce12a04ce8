// The buttons of the coloured bar at the top of the main window and the
// start centre.
#pragma once

#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace velta::app {

// A flat 44 x 44 button with a 28-pixel icon of the style; it takes no focus.
QToolButton* ToolButton(const char* name, QStyle::StandardPixmap icon, QWidget* parent);

// The gap between groups of buttons.
QWidget* Separator(QWidget* parent);

}  // namespace velta::app
