// The window of a print run: "Printing page 2 of 6 for report Anchor design
// on the Office", a bar counting the pages drawn and a Cancel button. While
// the run blocks the program (printing in the foreground) the window is
// modal and the rest of the program only repaints; a run in the background
// leaves the program usable and the window stays beside it. Closing the
// window cancels the run, as Cancel does; the window then stays, Cancel
// greyed, until the run has stopped. RunOver closes it for good.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

namespace velta::app {

class TFormDruckStatus : public QDialog {
  Q_OBJECT

 public:
  TFormDruckStatus(const QString& document, const QString& printer, int pages, bool background,
                   QWidget* parent = nullptr);

  // Pages drawn so far; the text names the page being drawn next.
  void SetProgress(int done);
  // The status text for page `page` of `count` (placeholders of the
  // language text replaced; no format string is built from it).
  static QString StatusText(int page, int count, const QString& document, const QString& printer);
  // The run has stopped: the window closes (and, with WA_DeleteOnClose,
  // deletes itself later).
  void RunOver();

  QLabel* lblStatus;
  QProgressBar* pbSeiten;
  QPushButton* btnCancel;

 signals:
  void CancelRequested();

 protected:
  void reject() override;

 private:
  QString document_, printer_;
  int pages_;
  bool over_ = false;
};

}  // namespace velta::app
