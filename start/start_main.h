// The start centre's window: starts the design program and the update client,
// shows the change log, the address book and the about box, and lets the user
// choose the language of the user interface, which both programs share
// through the user's "Language" value. It holds no project and runs no design.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/widgets/dialog_sprache.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_service.h"
#include "app/widgets/xp_bar.h"
#include "design/services/language_binding.h"

namespace velta::start {

class TfrmVeltaStartMain : public QMainWindow {
  Q_OBJECT

 public:
  // Starts a program detached with an argument list; true when started.
  using Launcher = std::function<bool(const std::filesystem::path& program, const QStringList& args)>;

  explicit TfrmVeltaStartMain(app::TMessageService& messages, Launcher launcher = {}, QWidget* parent = nullptr);
  ~TfrmVeltaStartMain() override;

  void LadeSprachStrings();
  // The commands (each as its button or link).
  void btnBeendenClick();
  // Starts the program of the install folder; false when it is missing (the
  // user is told) or could not be started.
  bool imgDuebelClick();
  bool btnUpdateClick();
  void btnChangelogClick();
  void btnContactsClick();
  void imgLogoClick();
  void btnSpracheClick();
  void SpracheSelect(int index);

  // The modal dialogs are run by this (tests replace it).
  std::function<int(QDialog&)> RunDialog;
  // The screen tip of the design module (header, description, footer).
  QString ScreenTipHeader() const { return tip_header_; }
  QString ScreenTipDescription() const { return tip_description_; }
  QString ScreenTipFooter() const { return tip_footer_; }
  int LanguageIndex() const { return language_; }

  QLabel* lblCaption;
  QWidget* pnlMenue;
  QToolButton* btnBeenden;
  QToolButton* btnChangelog;
  QToolButton* btnUpdate;
  QToolButton* btnContacts;
  QToolButton* btnEinstellungen;
  QToolButton* btnInformationen;
  QToolButton* btnSprache;
  QLabel* imgLogo;
  app::TKRMXPBar* xpModule;
  QWidget* pnlDuebel;
  QLabel* imgDuebel;
  app::TKRMLinkLabel* lblDuebel;
  app::TFormSprache* FormSprache;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool StartProgram(const char* file);
  void ShowLanguageIcon(int index);

  app::TMessageService& messages_;
  Launcher launcher_;
  std::unique_ptr<design::TSprachBibliothek> sprache_;
  int language_ = 1;
  QString tip_header_, tip_description_, tip_footer_;
};

}  // namespace velta::start
