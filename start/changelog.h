// The change-log window of the start centre: the product's change log, a
// local HTML page in the shared "Changelog" folder, one file per language.
// The page is shown by a text browser that loads nothing from outside that
// folder; a missing or unreadable file shows an error inside the window.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTextBrowser>
#include <filesystem>

namespace velta::start {

// "Changelog_deu.html" (0), "Changelog_bul.html" (2), "Changelog_dan.html"
// (3), "Changelog_eng.html" (1 and every other value).
QString ChangelogDateiname(int language);

// A browser that loads only files of its own folder: no remote content.
class TChangelogBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  using QTextBrowser::QTextBrowser;
  void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  std::filesystem::path folder_;
};

class TfrmChangelog : public QDialog {
  Q_OBJECT

 public:
  // language: the language index stored (ReadLanguage at creation).
  TfrmChangelog(int language, QWidget* parent = nullptr);

  const std::filesystem::path& File() const { return file_; }
  bool Loaded() const { return loaded_; }

  QLabel* lblCaption;
  TChangelogBrowser* wbMain;
  QPushButton* btnClose;

 private:
  std::filesystem::path file_;
  bool loaded_ = false;
};

}  // namespace velta::start
