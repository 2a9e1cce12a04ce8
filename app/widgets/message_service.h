// The questions, messages and file choices of the user interface go through
// one injected service: the real one shows Qt's dialogs, tests script the
// answers.
#pragma once

#include <QString>
#include <QWidget>

namespace velta::app {

enum class Answer { Yes, No, Cancel, Ok };

class TMessageService {
 public:
  virtual ~TMessageService() = default;
  // A question with a question icon: Yes/No/Cancel when withCancel, else Yes/No.
  virtual Answer Question(QWidget* parent, const QString& caption, const QString& text, bool withCancel) = 0;
  // An error with an error icon and an OK button; `details` (the technical
  // account, when there is one) is shown on request below the text.
  virtual void Error(QWidget* parent, const QString& caption, const QString& text, const QString& details) = 0;
  void Error(QWidget* parent, const QString& caption, const QString& text) { Error(parent, caption, text, {}); }
  // A notice with an information icon and an OK button.
  virtual void Information(QWidget* parent, const QString& caption, const QString& text) = 0;
  // File choice for opening or saving; the empty text when cancelled. The save
  // choice asks before an existing file is overwritten.
  virtual QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& proposal, const QString& filter,
                               const QString& defaultSuffix) = 0;
};

// The service that shows QMessageBox and QFileDialog.
class TQtMessageService : public TMessageService {
 public:
  Answer Question(QWidget* parent, const QString& caption, const QString& text, bool withCancel) override;
  using TMessageService::Error;
  void Error(QWidget* parent, const QString& caption, const QString& text, const QString& details) override;
  void Information(QWidget* parent, const QString& caption, const QString& text) override;
  QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& proposal, const QString& filter,
                       const QString& defaultSuffix) override;
};

}  // namespace velta::app
