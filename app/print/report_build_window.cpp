/*
 * Shows how far a report build has come and passes the user's wish to stop on to the build's
 * owner. Dismissing the window only emits that request; it closes once BuildOver has marked the
 * build as ended.
 */
#include "app/print/report_build_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "app/print/print_text_ids.h"
#include "app/widgets/ui_texts.h"

namespace velta::app {

TFormBerichtStatus::TFormBerichtStatus(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormBerichtStatus"));
  setWindowTitle(Txt(ptxt::kPrintPreview));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  lblStatus = new QLabel(Txt(ptxt::kPreparingPreview), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setWordWrap(true);
  lblStatus->setMinimumWidth(300);
  v->addWidget(lblStatus);
  pbFortschritt = new QProgressBar(this);
  pbFortschritt->setObjectName(QStringLiteral("pbFortschritt"));
  pbFortschritt->setTextVisible(false);
  v->addWidget(pbFortschritt);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnCancel = new QPushButton(Txt(ptxt::kCancel), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnCancel);
  v->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &TFormBerichtStatus::reject);
  // Starts the bar as busy; a new QProgressBar would otherwise show an empty 0 to 100 range.
  SetProgress(0, 0);
}

void TFormBerichtStatus::SetProgress(int done, int total) {
  if (total <= 0) {
    // Qt draws a bar whose minimum and maximum are both 0 as a moving busy indicator.
    pbFortschritt->setRange(0, 0);
    return;
  }
  pbFortschritt->setRange(0, total);
  pbFortschritt->setValue(std::clamp(done, 0, total));
}

void TFormBerichtStatus::BuildOver() {
  // Set first, because close() goes through reject(), which would keep the window open.
  over_ = true;
  close();
}

void TFormBerichtStatus::reject() {
  if (over_) {
    QDialog::reject();
    return;
  }
  // Stays until the build has stopped; its owner closes it then.
  btnCancel->setEnabled(false);
  emit CancelRequested();
}

}  // namespace velta::app
