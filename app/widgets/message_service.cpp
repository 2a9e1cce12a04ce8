/*
 * Maps the service's calls to modal Qt dialogs and turns their results into an Answer or a path.
 * Qt's static helpers serve where they suffice; a dialog is built by hand for detailed text and
 * for a default suffix, which those helpers do not take.
 */
#include "app/widgets/message_service.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velta::app {

Answer TQtMessageService::Question(QWidget* parent, const QString& caption, const QString& text, bool withCancel) {
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (withCancel) buttons |= QMessageBox::Cancel;
  // Cancel is the default button when offered, else No, so that a hasty Return does not confirm.
  const auto r =
      QMessageBox::question(parent, caption, text, buttons, withCancel ? QMessageBox::Cancel : QMessageBox::No);
  if (r == QMessageBox::Yes) return Answer::Yes;
  if (r == QMessageBox::No) return Answer::No;
  // Cancel is returned only when it was offered; otherwise a result that is neither Yes nor No
  // counts as No.
  return withCancel ? Answer::Cancel : Answer::No;
}

void TQtMessageService::Error(QWidget* parent, const QString& caption, const QString& text, const QString& details) {
  if (details.isEmpty()) {
    QMessageBox::critical(parent, caption, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box.setDetailedText(details);
  box.exec();
}

void TQtMessageService::Information(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text);
}

QString TQtMessageService::OpenFileName(QWidget* parent, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

QString TQtMessageService::SaveFileName(QWidget* parent, const QString& proposal, const QString& filter,
                                        const QString& defaultSuffix) {
  QFileDialog dlg(parent, QString(), proposal, filter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // Added to a name typed without a suffix: "plan" with "txt" becomes "plan.txt".
  dlg.setDefaultSuffix(defaultSuffix);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first();
}

}  // namespace velta::app
