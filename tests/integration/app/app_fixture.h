// A private installation with the sample catalogue and the real run-time
// libraries, the Qt application, and a message service whose answers the
// test scripts.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <deque>
#include <memory>

#include "app/main/main_window.h"
#include "app/widgets/message_service.h"
#include "app/widgets/user_format.h"
#include "design/services/tests/test_installation.h"
#include "tests/integration/sample_installation.h"

namespace velta::app::testing {

inline void EnsureApplication() {
  // The tests type and read numbers as a user with British regional
  // settings does ("12.5", dates as 14/12/2026); tests of other settings set
  // their own for the test.
  platform::UniFormat() = UserFormatSettings(QLocale(QLocale::English, QLocale::UnitedKingdom));
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  QApplication::setFont(font);
  (void)app;
}

class TScriptedMessages : public TMessageService {
 public:
  std::deque<Answer> answers;
  std::deque<QString> open_names;
  std::deque<QString> save_names;
  QStringList save_proposals;
  QStringList questions;
  QStringList errors;
  QStringList error_details;  // one per error, empty where it has none
  QStringList notices;
  int open_dialogs = 0;
  int save_dialogs = 0;

  Answer Question(QWidget*, const QString& caption, const QString& text, bool withCancel) override {
    questions << caption + QStringLiteral(" | ") + text;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return withCancel ? Answer::Cancel : Answer::No;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  using TMessageService::Error;
  void Error(QWidget*, const QString&, const QString& text, const QString& details) override {
    errors << text;
    error_details << details;
  }
  void Information(QWidget*, const QString&, const QString& text) override { notices << text; }
  QString OpenFileName(QWidget*, const QString&, const QString&) override {
    ++open_dialogs;
    if (open_names.empty()) return {};
    const QString s = open_names.front();
    open_names.pop_front();
    return s;
  }
  QString SaveFileName(QWidget*, const QString& proposal, const QString&, const QString&) override {
    ++save_dialogs;
    save_proposals << proposal;
    if (save_names.empty()) return {};
    const QString s = save_names.front();
    save_names.pop_front();
    return s;
  }
};

inline void InstallSample(const design::testing::TestInstallation& inst) {
  design::testing::KopiereBeispielkatalog(inst, VELTA_SAMPLE_DATEN_DIR);
  inst.InstallLibrary(VELTA_SPRACHE_MODULE, "Sprache.so");
  inst.InstallLibrary(VELTA_PLATECALC_MODULE, design::kPlatecalcFile);
  inst.InstallLibrary(VELTA_CALCETAGC_MODULE, design::kCalcetagcFile);
  inst.InstallLibrary(VELTA_CALCTR029_MODULE, design::kCalctr029File);
}

// A main window on a fresh installation, in English unless asked otherwise.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    InstallSample(inst_);
  }
  void TearDown() override { window_.reset(); }

  TFormDuebelbemessung& Open(const QStringList& args = {}, bool show = true) {
    window_ = std::make_unique<TFormDuebelbemessung>(messages_, args);
    if (show) {
      window_->show();
      while (window_->Blending()) window_->TimerBlendTick();
      QApplication::processEvents();
    }
    return *window_;
  }
  TFormDuebelbemessung& W() { return *window_; }
  std::filesystem::path Temp(const char* name) const { return inst_.path() / name; }

  design::testing::TestInstallation inst_;
  TScriptedMessages messages_;
  std::unique_ptr<TFormDuebelbemessung> window_;
};

}  // namespace velta::app::testing
