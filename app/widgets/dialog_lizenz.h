// The licence terms window: the rich-text terms from the shared "Dokumente"
// folder, read-only. German reads "License_deCH.rtf", every other language
// "License_enUK.rtf", opened in that folder (a link followed only to a file
// of the folder itself). A missing file gives an empty window without a
// message; one that cannot be read, or a link out of the folder, a message
// naming it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <cstddef>
#include <filesystem>

#include "app/widgets/licence_limits.h"

class QTextDocument;

namespace velta::report {
struct RichDocument;
}

namespace velta::app {

// Fills the document from a rich text read by the report engine's reader.
void RichToTextDocument(const report::RichDocument& rich, QTextDocument& doc);

class TfrmDialogLizenz : public QDialog {
  Q_OBJECT

 public:
  // language: the language index as stored (ReadLanguage).
  TfrmDialogLizenz(int language, QWidget* parent = nullptr);

  // The terms file for a language.
  static std::filesystem::path LicenceFile(int language);
  const std::filesystem::path& File() const { return file_; }
  // The file was read but is beyond the limits of what the window shows.
  bool Refused() const { return refused_; }

  QLabel* lblCaption;
  QTextEdit* rtfLizenz;
  QPushButton* btnOK;

 private:
  std::filesystem::path file_;
  bool refused_ = false;
};

}  // namespace velta::app
