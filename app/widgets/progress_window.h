// A small window shown while a long job runs on the user-interface thread:
// a counting bar (with the task text and the share done) or a marquee bar.
// While it is shown every other window of the program is disabled; hiding it
// enables them again. Each tick repaints it at once, since no events are
// processed during the job.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <vector>

namespace velta::app {

class TFormFortschritt : public QDialog {
  Q_OBJECT

 public:
  // A counting bar with the maximum count; centred on the parent's window.
  TFormFortschritt(const QString& ueberschrift, const QString& vorgang, int count, QWidget* parent = nullptr);
  // A marquee bar without a count.
  explicit TFormFortschritt(const QString& ueberschrift, QWidget* parent = nullptr);
  ~TFormFortschritt() override;

  // One step done.
  void Tick();
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }
  // "<task> ... <share> %"; a zero maximum counts as done.
  static QString LabelText(const QString& vorgang, int position, int maximum);

  QLabel* lblVorgang;
  QProgressBar* pbFortschrittsBalken;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Build();
  void EnableOthers();

  QString vorgang_;
  int position_ = 0;
  int maximum_ = 0;
  // The window it is centred on (not its parent: disabling that window must
  // not disable this one).
  QPointer<QWidget> centre_;
  std::vector<QPointer<QWidget>> disabled_;
};

}  // namespace velta::app
