// The window of a report build: "Preparing print preview…", a bar counting
// the steps the build tells (running without a count until it tells one)
// and a Cancel button. It is modal: while the report is built beside the
// window the rest of the program repaints and answers but takes no input.
// Cancel, Escape or closing the window ask the build to stop; the window
// then stays, Cancel greyed, until the build has stopped and its owner
// closes it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace velta::app {

class TFormBerichtStatus : public QDialog {
  Q_OBJECT

 public:
  explicit TFormBerichtStatus(QWidget* parent = nullptr);

  // `done` of `total` steps; 0 of 0: the bar runs without a count.
  void SetProgress(int done, int total);
  // The build is over: the window closes.
  void BuildOver();

  QLabel* lblStatus;
  QProgressBar* pbFortschritt;
  QPushButton* btnCancel;

 signals:
  void CancelRequested();

 protected:
  void reject() override;

 private:
  bool over_ = false;
};

}  // namespace velta::app
