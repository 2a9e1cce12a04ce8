// The about box of the design program and of the start centre: the maker's
// copyright with address and links, the developer's address and links, the
// program version, a link to the licence terms and, in the design program
// only, a link that hands the current project to the user's mail program,
// addressed to the maker.
//
// Links open with the desktop's opener and the mail goes through xdg-email,
// both started with an argument list (never through a shell). The maker's
// address for that mail is a machine setting whose default is the sample
// address.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "app/widgets/link_label.h"
#include "app/widgets/message_service.h"

namespace velta::app {

// The addresses the box shows (sample values of the sample installation).
struct TInfoAddresses {
  QString MakerAddress;  // company, blank line, street, town, country
  QString MakerEMail;
  QString MakerWebsite;  // host without scheme
  QString DeveloperAddress;
  QString DeveloperEMail;
  QString DeveloperWebsite;
};
TInfoAddresses DefaultInfoAddresses();

// The version record of a program file as "a.b.c.d" (empty without one).
QString ProgramVersion(const QString& programFile);

class TFormInfo : public QDialog {
  Q_OBJECT

 public:
  // Starts a program detached with an argument list; true when started.
  using Launcher = std::function<bool(const QString& program, const QStringList& args)>;
  // Saves the current project to the file; true when it was written.
  using ProjectSaver = std::function<bool(const std::filesystem::path& file)>;

  // programFile: the file whose version record is shown (the running
  // program); saveProject: set only in the design program (shows the link
  // that sends the current project).
  TFormInfo(TMessageService& messages, const QString& programFile, ProjectSaver saveProject = {},
            QWidget* parent = nullptr, Launcher launcher = {});

  void SetProgramName(const QString& name);
  // The link actions (the labels' clicks call them).
  void lblClick(QLabel* label);
  void lblLizenzClick();
  // Sends the current project; false when nothing was handed over.
  bool lblProjektAnVeltaClick();
  // The licence window is shown by this (tests replace it).
  std::function<void()> ShowLicence;

  QLabel* lblVersion;
  QPushButton* btnSchliessen;
  QGroupBox* grpCopyright;
  QGroupBox* grpEntwicklung;
  QPlainTextEdit* memCopyrightAdresse;
  QPlainTextEdit* memEntwicklungAdresse;
  QLabel* lblCopyrightMail;
  QLabel* lblCopyrightWebsite;
  QLabel* lblEntwicklungMail;
  QLabel* lblEntwicklungWebsite;
  TKRMLinkLabel* lblProjektAnVelta = nullptr;
  TKRMLinkLabel* lblLizenz;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* MailLabel(const QString& text, const QString& target, QWidget* parent);

  TMessageService& messages_;
  QString version_;
  ProjectSaver save_project_;
  Launcher launcher_;
  TInfoAddresses addresses_;
};

}  // namespace velta::app
