/*
 * Shows the progress of a print run and turns each way of dismissing the window into a request to
 * cancel. The window doesn't stop anything itself: it emits the request and stays open until its
 * owner calls RunOver, which alone lets the dialog close.
 */
#include "app/print/print_status_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "app/print/print_text_ids.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {

// Each placeholder is found by its name, so a translation may reorder or omit them.
QString TFormDruckStatus::StatusText(int page, int count, const QString& document, const QString& printer) {
  QString text = Txt(ptxt::kPrintingPageOf);
  text.replace(QStringLiteral("<page>"), QString::number(page));
  text.replace(QStringLiteral("<pagecount>"), QString::number(count));
  text.replace(QStringLiteral("<documentname>"), document);
  text.replace(QStringLiteral("<printername>"), printer);
  return text;
}

TFormDruckStatus::TFormDruckStatus(const QString& document, const QString& printer, int pages, bool background,
                                   QWidget* parent)
    : QDialog(parent), document_(document), printer_(printer), pages_(std::max(pages, 0)) {
  setObjectName(QStringLiteral("FormDruckStatus"));
  setWindowTitle(Txt(ptxt::kPrinting));
  setModal(!background);
  auto* v = new QVBoxLayout(this);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setWordWrap(true);
  lblStatus->setMinimumWidth(360);
  v->addWidget(lblStatus);
  pbSeiten = new QProgressBar(this);
  pbSeiten->setObjectName(QStringLiteral("pbSeiten"));
  // With no pages the range is 0 to 0, which Qt shows as a busy bar.
  pbSeiten->setRange(0, pages_);
  pbSeiten->setTextVisible(false);
  v->addWidget(pbSeiten);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnCancel = new QPushButton(Txt(ptxt::kCancelPrinting), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnCancel);
  v->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &TFormDruckStatus::reject);
  SetProgress(0);
}

void TFormDruckStatus::SetProgress(int done) {
  done = std::clamp(done, 0, pages_);
  pbSeiten->setValue(done);
  // The text runs one page ahead of the bar: of 6 pages, 1 done reads page 2, and 6 done stays at
  // page 6.
  lblStatus->setText(StatusText(std::min(done + 1, std::max(pages_, 1)), pages_, document_, printer_));
}

void TFormDruckStatus::RunOver() {
  // Must be set before close(), which ends in reject() and would otherwise ask for a cancel again.
  over_ = true;
  close();
}

void TFormDruckStatus::reject() {
  if (over_) {
    QDialog::reject();
    return;
  }
  // Stays until the run has stopped; the print page closes it then.
  btnCancel->setEnabled(false);
  // Escape still gets here with the button greyed, so a receiver must bear repeated requests.
  emit CancelRequested();
}

}  // namespace velta::app
