// The look of the text windows (licence terms, change log): a white dialog
// whose content stands in one column under a large caption.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velta::app {

// Makes the dialog white and gives it its column without margins; returns
// the caption label "lblCaption" (16 pixels, 11 pixels around), already the
// column's first widget.
QLabel* WhiteDialogWithCaption(QDialog* dialog, QVBoxLayout** column);

// Ends the column with the grey bar "pnlBottom" (45 pixels) that holds one
// button on its right: the dialog's default, named name, which accepts the
// dialog. The caller gives the button its text.
QPushButton* WhiteDialogCloseButton(QDialog* dialog, QVBoxLayout* column, const char* name);

}  // namespace velta::app
