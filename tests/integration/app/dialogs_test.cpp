// The project page, the about box, the licence window, the language picker
// and the address-book dialog on the sample installation, in English.
#include <sys/stat.h>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <fstream>
#include <iterator>

#include "app/main/form_projektinfo.h"
#include "app/widgets/dialog_info.h"
#include "app/widgets/dialog_kontakte.h"
#include "app/widgets/dialog_lizenz.h"
#include "app/widgets/dialog_sprache.h"
#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "app_fixture.h"
#include "design/services/language_binding.h"
#include "design/services/shared_folders.h"
#include "platform/mail.h"
#include "platform/number_format.h"
#include "platform/registry_helpers.h"
#include "start/changelog.h"

namespace velta::app {
namespace dialogs_test {

class Dialogs : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Open();
    W().activateWindow();
    QApplication::setActiveWindow(&W());
  }
  TFormProjektinfo& P() { return *W().Projektinfo(); }
  std::u16string Text(design::TProjektText id) { return W().Backend().ProjektText(id); }
  static void WriteContacts(const std::vector<TKontakt>& contacts) {
    TKontaktListe l;
    for (const auto& k : contacts) l.Add(k);
    l.SaveToFile(ContactsFile());
  }
  static void FinishRolls(TFormProjektinfo& p) {
    for (int i = 0; i < 1000; ++i) {
      bool rolling = false;
      for (auto& b : p.blocks) {
        if (b.bar->Rolling()) {
          b.bar->RollTick();
          rolling = true;
        }
      }
      if (!rolling) break;
    }
    QApplication::processEvents();
  }
};

TEST_F(Dialogs, ProjectNumberIsStoredOnTabAndByTheCloseBox) {
  W().SelectTab(pgProjektinfo);
  P().edtProjektnummer->setFocus();
  QTest::keyClicks(P().edtProjektnummer, QStringLiteral("P-42"));
  EXPECT_EQ(Text(design::Projekt_Nummer), u"");  // not on every keystroke
  QTest::keyClick(P().edtProjektnummer, Qt::Key_Tab);
  EXPECT_EQ(Text(design::Projekt_Nummer), u"P-42");

  // Typed and closed by the window's close box: stored before the question,
  // so the question comes and the text is not lost.
  P().edtProjekt->setFocus();
  QTest::keyClicks(P().edtProjekt, QStringLiteral("Hall 3"));
  messages_.answers = {Answer::Cancel};
  EXPECT_FALSE(W().close());
  EXPECT_EQ(Text(design::Projekt_Name), u"Hall 3");
  EXPECT_EQ(messages_.questions.size(), 1);
  EXPECT_TRUE(W().isVisible());
}

TEST_F(Dialogs, AddressAndNotesLineLimits) {
  auto* memo = P().blocks[0].memAdresse;
  memo->setFocus();
  memo->insertPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive"));  // pasted
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));
  QTest::keyClick(memo, Qt::Key_Return);  // on the fourth line: nothing
  EXPECT_EQ(memo->document()->blockCount(), 4);
  memo->setPlainText(QString(150, QLatin1Char('x')));  // at most 100 characters
  EXPECT_EQ(memo->toPlainText().size(), 100);

  auto* notes = P().memBemerkungen;
  notes->setFocus();
  for (int i = 0; i < 12; ++i) {
    QTest::keyClicks(notes, QString::number(i));
    QTest::keyClick(notes, Qt::Key_Return);
  }
  EXPECT_EQ(notes->document()->blockCount(), 10);
  notes->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
  EXPECT_EQ(notes->document()->blockCount(), 10);
  EXPECT_TRUE(notes->toPlainText().endsWith(QStringLiteral("\n10")));
  // Leaving the notes stores them with CR LF line ends.
  P().edtProjektnummer->setFocus();
  EXPECT_EQ(Text(design::Projekt_Bemerkungen).substr(0, 5), u"1\r\n2\r");
}

TEST_F(Dialogs, OpeningTheDesignerBarCollapsesThePrincipalBar) {
  auto& b = P().blocks;
  EXPECT_FALSE(b[0].bar->Collapsed());
  EXPECT_TRUE(b[1].bar->Collapsed());
  EXPECT_TRUE(b[2].bar->Collapsed());
  b[1].bar->SetCollapsed(false);
  FinishRolls(P());
  EXPECT_TRUE(b[0].bar->Collapsed());
  EXPECT_FALSE(b[1].bar->Collapsed());
  EXPECT_TRUE(b[2].bar->Collapsed());
  EXPECT_FALSE(b[0].panel->isVisibleTo(&P()));
  EXPECT_TRUE(b[1].panel->isVisibleTo(&P()));
  // The keyboard reaching a button of a closed block opens it.
  b[2].btnAdd->setFocus(Qt::TabFocusReason);
  FinishRolls(P());
  EXPECT_FALSE(b[2].bar->Collapsed());
  EXPECT_TRUE(b[1].bar->Collapsed());
}

TEST_F(Dialogs, ChoosingAContactFillsTheBlockAndCancelChangesNothing) {
  TKontakt a;
  a.AnzeigeName = u"A";
  TKontakt z;
  z.Firma = u"Zeta AG";
  z.Ansprechpartner = u"Ina";
  z.Adresse = u"Street 1\r\nTown";
  z.Telefon = u"1";
  z.Fax = u"2";
  z.EMail = u"ina@zeta.example";
  z.AnzeigeName = u"Z";
  WriteContacts({z, a});  // the list is sorted: A first, Z second
  auto& b = P().blocks[1];
  P().RunDialog = [](TfrmKontakte& d) {
    d.lvContacts->setCurrentRow(1);
    return int(QDialog::Rejected);
  };
  P().btnContactsClick(1);
  EXPECT_EQ(b.edtName->text(), QString());
  EXPECT_EQ(Text(design::Planer_Name), u"");

  P().RunDialog = [](TfrmKontakte& d) {
    d.lvContacts->setCurrentRow(1);
    return int(QDialog::Accepted);
  };
  P().btnContactsClick(1);
  EXPECT_EQ(b.edtName->text(), QStringLiteral("Zeta AG"));
  EXPECT_EQ(b.memAdresse->toPlainText(), QStringLiteral("Street 1\nTown"));
  EXPECT_EQ(Text(design::Planer_Name), u"Zeta AG");
  EXPECT_EQ(Text(design::Planer_Kontakt), u"Ina");
  EXPECT_EQ(Text(design::Planer_Adresse), u"Street 1\r\nTown");
  EXPECT_EQ(Text(design::Planer_Telefon), u"1");
  EXPECT_EQ(Text(design::Planer_Fax), u"2");
  EXPECT_EQ(Text(design::Planer_EMail), u"ina@zeta.example");

  // Saving an empty block offers a contact named "New contact"; a filled one
  // the last proposal.
  QString offered;
  P().RunDialog = [&](TfrmKontakte& d) {
    offered = Q(d.CurrentContact()->AnzeigeName);
    return int(QDialog::Rejected);
  };
  P().btnAddClick(2);
  EXPECT_EQ(offered, QStringLiteral("New contact"));
  P().btnAddClick(1);
  EXPECT_EQ(offered, QStringLiteral("Ina (Zeta AG)"));
}

TEST_F(Dialogs, ContactsDialogAddsDeletesSavesAndCancels) {
  TKontakt a;
  a.AnzeigeName = u"Same";
  a.Firma = u"First";
  TKontakt b = a;
  b.Firma = u"Second";
  WriteContacts({a, b});
  {
    TfrmKontakte d(messages_);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Contacts"));
    ASSERT_EQ(d.lvContacts->count(), 2);
    ASSERT_NE(d.CurrentContact(), nullptr);
    const std::u16string shown = d.CurrentContact()->Firma;
    EXPECT_EQ(d.edtFirma->text(), Q(shown));
    d.btnDeleteContactClick();  // the focused one of the two "Same"
    ASSERT_EQ(d.Liste().Count(), 1);
    EXPECT_NE(d.Liste()[0].Firma, shown);
    d.btnAddContactClick();
    EXPECT_EQ(Q(d.CurrentContact()->AnzeigeName), QStringLiteral("New contact"));
    d.edtFirma->setText(QStringLiteral("Added Ltd"));
    emit d.edtFirma->editingFinished();
    EXPECT_EQ(d.CurrentContact()->Firma, u"Added Ltd");
    EXPECT_GE(d.cmbAnzeigeName->findText(QStringLiteral("Added Ltd")), 0);
    d.btnCancel->click();  // drops everything
  }
  TKontaktListe l;
  l.LoadFromFile(ContactsFile());
  EXPECT_EQ(l.Count(), 2);
  {
    TfrmKontakte d(messages_);
    d.btnAddContactClick();
    d.cmbAnzeigeName->setEditText(QStringLiteral("Renamed"));
    EXPECT_EQ(d.lvContacts->currentItem()->text(), QStringLiteral("Renamed"));
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  l.LoadFromFile(ContactsFile());
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l[2].AnzeigeName, u"Renamed");
  // With no contacts every field is empty and disabled.
  WriteContacts({});
  TfrmKontakte empty(messages_);
  EXPECT_EQ(empty.CurrentContact(), nullptr);
  EXPECT_FALSE(empty.edtFirma->isEnabled());
  EXPECT_FALSE(empty.cmbAnzeigeName->isEnabled());
}

// An address book of millions of empty entries opens with the first
// kMaxKontakte of them and a message that names the file and the cap; Cancel
// leaves the file as it was. A file beyond the size cap is not read at all.
TEST_F(Dialogs, ContactsDialogNamesACutOrUnreadAddressBook) {
  const auto file = ContactsFile();
  std::filesystem::create_directories(file.parent_path());
  std::string text = "[";
  for (int i = 0; i < 3 * kMaxKontakte; ++i) text += "{},";
  text += "{}]";
  design::testing::TestInstallation::WriteFile(file, text);
  const platform::UniFormatSettings region = platform::UniFormat();
  platform::UniFormat().DecimalSeparator = u',';
  platform::UniFormat().ThousandSeparator = u'.';
  {
    TfrmKontakte d(messages_);
    platform::UniFormat() = region;
    EXPECT_EQ(d.Liste().Count(), kMaxKontakte);
    EXPECT_EQ(d.lvContacts->count(), kMaxKontakte);
    ASSERT_EQ(messages_.errors.size(), 1);
    EXPECT_TRUE(messages_.errors[0].contains(QString::fromStdString(file.string())))
        << messages_.errors[0].toStdString();
    // In the region's format ("." groups the digits here).
    EXPECT_TRUE(messages_.errors[0].contains(QStringLiteral("more than 10.000 contacts")))
        << messages_.errors[0].toStdString();
    d.btnCancel->click();
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);

  messages_.errors.clear();
  design::testing::TestInstallation::WriteFile(file, "[" + std::string(kMaxKontakteFileBytes, ' ') + "]");
  TfrmKontakte big(messages_);
  EXPECT_EQ(big.Liste().Count(), 0);
  ASSERT_EQ(messages_.errors.size(), 1);
  EXPECT_TRUE(messages_.errors[0].contains(QStringLiteral("was not read")));
  // A whole book opens without a message.
  messages_.errors.clear();
  WriteContacts({TKontakt{}});
  TfrmKontakte fine(messages_);
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(Dialogs, AboutBoxVersionLinesAndSupportLink) {
  const QString program = QStringLiteral(VELTA_VELTAPLAN_FILE);
  const QString version = QString::fromStdU16String(design::GetFileVersionString(program.toStdU16String()));
  ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
      << version.toStdString();
  TFormInfo plain(messages_, program);
  EXPECT_EQ(plain.lblVersion->text(), QStringLiteral("Version: ") + version);
  EXPECT_EQ(plain.lblProjektAnVelta, nullptr);  // the start centre's box
  plain.SetProgramName(QStringLiteral("Anchor design"));
  EXPECT_EQ(plain.lblVersion->text(), QStringLiteral("Anchor design, Version: ") + version);
  EXPECT_EQ(plain.windowTitle(), QStringLiteral("Program information"));
  EXPECT_EQ(plain.size(), QSize(506, 427));
  // A program without a version record: the box still opens.
  TFormInfo none(messages_, QStringLiteral("/nonexistent/program"));
  EXPECT_EQ(none.lblVersion->text(), QStringLiteral("Version: "));

  auto info = W().CreateInfo();
  ASSERT_NE(info->lblProjektAnVelta, nullptr);
  EXPECT_EQ(info->lblProjektAnVelta->text(), QStringLiteral("Get support for this anchor design task"));
  EXPECT_TRUE(info->lblVersion->text().startsWith(QStringLiteral("Anchor design, Version: ")));
}

TEST_F(Dialogs, SendingTheProjectHandsAPrivateCopyToTheMailProgram) {
  std::vector<QStringList> calls;
  bool started = true;
  auto launcher = [&](const QString& p, const QStringList& a) {
    calls.push_back(QStringList{p} + a);
    return started;
  };
  auto saver = [this](const std::filesystem::path& f) {
    std::vector<uint8_t> image;
    W().Backend().ProjektListe().SaveTo_ExternMemoryStream(image, true, u"", 0);
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return true;
  };
  TFormInfo info(messages_, QStringLiteral(VELTA_VELTAPLAN_FILE), saver, nullptr, launcher);
  EXPECT_TRUE(info.lblProjektAnVeltaClick());
  ASSERT_EQ(calls.size(), 1u);
  const QStringList& c = calls[0];
  ASSERT_EQ(c.size(), 6);
  EXPECT_EQ(c[0], QStringLiteral("xdg-email"));
  EXPECT_EQ(c[1], QStringLiteral("--subject"));
  EXPECT_EQ(c[2], QStringLiteral("Anchor design"));
  EXPECT_EQ(c[3], QStringLiteral("--attach"));
  EXPECT_EQ(c[5], QStringLiteral("support@velta.example"));
  const std::filesystem::path file = c[4].toStdString();
  EXPECT_EQ(file.filename(), "Anchor design.vpj");
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  // In the run's private folder, which goes when the program ends.
  EXPECT_EQ(file.parent_path(), platform::RunPrivateFolder());
  struct stat st {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(messages_.errors.isEmpty());
  // The mail and web labels open their targets with the desktop's opener.
  calls.clear();
  info.lblClick(info.lblCopyrightWebsite);
  info.lblClick(info.lblEntwicklungMail);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (QStringList{QStringLiteral("xdg-open"), QStringLiteral("http://www.velta.example/")}));
  EXPECT_EQ(calls[1], (QStringList{QStringLiteral("xdg-open"), QStringLiteral("mailto:info@developer.example")}));
  // A mail program that does not start: the one message of the box.
  started = false;
  EXPECT_FALSE(info.lblProjektAnVeltaClick());
  EXPECT_EQ(messages_.errors, QStringList{QStringLiteral("Your default email program could not be started.")});

  // The maker's address is a machine setting; anything but a plain address
  // (it goes to the mail program as an argument) keeps the default.
  platform::RegWriteString(platform::RootKey::Machine, platform::kVeltaKey, u"MakerEMail", u"--help@x.example");
  EXPECT_EQ(DefaultInfoAddresses().MakerEMail, QStringLiteral("support@velta.example"));
  platform::RegWriteString(platform::RootKey::Machine, platform::kVeltaKey, u"MakerEMail", u"help@maker.example");
  EXPECT_EQ(DefaultInfoAddresses().MakerEMail, QStringLiteral("help@maker.example"));
}

TEST_F(Dialogs, LicenceWindowShowsTheFileOfTheLanguage) {
  const auto docs = inst_.Shared(platform::SharedFolder::Dokumente);
  design::testing::TestInstallation::WriteFile(docs / "License_deCH.rtf",
                                               "{\\rtf1\\ansi Deutsche Bedingungen: \\'e4 \\b fett\\b0\\par Zeile 2}");
  design::testing::TestInstallation::WriteFile(docs / "License_enUK.rtf", "{\\rtf1\\ansi English terms}");
  struct Case {
    int language;
    const char* file;
    const char* starts;
  };
  for (const Case& c : {Case{0, "License_deCH.rtf", "Deutsche Bedingungen: ä fett\nZeile 2"},
                        Case{1, "License_enUK.rtf", "English terms"}, Case{2, "License_enUK.rtf", "English terms"},
                        Case{3, "License_enUK.rtf", "English terms"}}) {
    TfrmDialogLizenz d(c.language);
    EXPECT_EQ(d.File().filename(), c.file);
    EXPECT_EQ(d.rtfLizenz->toPlainText(), QString::fromUtf8(c.starts)) << c.language;
    EXPECT_TRUE(d.rtfLizenz->isReadOnly());
  }
  TfrmDialogLizenz de(0);
  EXPECT_EQ(de.windowTitle(), QStringLiteral("Licence terms"));
  EXPECT_EQ(de.minimumSize(), QSize(500, 300));
  // A missing file: an empty window, no message.
  std::filesystem::remove(docs / "License_enUK.rtf");
  TfrmDialogLizenz missing(1);
  EXPECT_TRUE(missing.rtfLizenz->toPlainText().isEmpty());
  EXPECT_TRUE(messages_.errors.isEmpty());
}

// The messages the language library has no text for (a refused change log,
// a cut or unread address book, unreadable licence terms) follow the
// interface language: switching the language switches each message, which
// keeps naming the file and the dialog's buttons as they are captioned.
TEST_F(Dialogs, OwnMessagesOfTheStartCentreDialogsFollowTheInterfaceLanguage) {
  design::TSprachBibliothek* binding = design::GetSprachBibliothek();
  ASSERT_NE(binding, nullptr);
  const auto docs = inst_.Shared(platform::SharedFolder::Dokumente);
  design::testing::TestInstallation::WriteFile(docs / "License_enUK.rtf",
                                               "{\\rtf1 " + std::string(8u << 20, 'x') + "}");
  std::string tief = "<html><body>";
  for (int i = 0; i < 3 * start::kMaxChangelogDepth; ++i) tief += "<div>";
  tief += "innermost</body></html>";
  design::testing::TestInstallation::WriteFile(inst_.Shared(platform::SharedFolder::Changelog) / "Changelog_eng.html",
                                               tief);
  const std::filesystem::path book = "/home/user/Contacts.json";
  struct Case {
    int language;
    const char* changelog;
    const char* cut;
    const char* large;
    const char* licence;
  };
  const Case cases[] = {
      {0, "tiefer als", "enthält mehr als", "ist größer als", "Die Lizenzbedingungen"},
      {1, "nests deeper than", "holds more than", "is larger than", "The licence terms"},
      {2, "вложен по-дълбоко", "съдържа повече от", "е по-голяма от", "Лицензионните условия"},
      {3, "indlejret dybere", "indeholder mere end", "er større end", "Licensbetingelserne"},
  };
  QStringList gesehen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    binding->SetSprache(c.language);
    ASSERT_EQ(InterfaceLanguage(), c.language);
    const auto enthaelt = [](const QString& text, const char* teil) {
      EXPECT_TRUE(text.contains(QString::fromUtf8(teil))) << text.toStdString();
    };
    start::TfrmChangelog log(1);
    log.WaitUntilDone();
    log.show();
    QApplication::processEvents();
    const QString changelog = log.wbMain->toPlainText();
    EXPECT_TRUE(log.Refused());
    enthaelt(changelog, c.changelog);
    enthaelt(changelog, "Changelog_eng.html");
    enthaelt(changelog, std::to_string(start::kMaxChangelogDepth).c_str());

    QString ok = Txt(txt::kOK), cancel = Txt(txt::kCancel);
    ok.remove(QLatin1Char('&'));
    cancel.remove(QLatin1Char('&'));
    ASSERT_FALSE(ok.isEmpty());
    for (const auto& [art, teil] : {std::pair{TKontaktLoad::Cut, c.cut}, std::pair{TKontaktLoad::TooLarge, c.large}}) {
      const QString text = TfrmKontakte::LoadProblemText(art, book);
      enthaelt(text, teil);
      enthaelt(text, "/home/user/Contacts.json");
      enthaelt(text, ok.toUtf8().constData());
      enthaelt(text, cancel.toUtf8().constData());
      EXPECT_FALSE(text.contains(QLatin1Char('%'))) << text.toStdString();
      gesehen << text;
    }

    TfrmDialogLizenz lizenz(1);
    const QString terms = lizenz.rtfLizenz->toPlainText();
    enthaelt(terms, c.licence);
    enthaelt(terms, "License_enUK.rtf");
    gesehen << changelog << terms;
  }
  binding->SetSprache(1);
  // Four languages, four different texts of each message.
  gesehen.removeDuplicates();
  EXPECT_EQ(gesehen.size(), 16);
  // A "%2" in the file's name stays as it is.
  EXPECT_TRUE(
      TfrmKontakte::LoadProblemText(TKontaktLoad::Cut, "/tmp/%2.json").contains(QStringLiteral("/tmp/%2.json")));
}

// A terms file of one paragraph in as many style runs as the window takes in
// one paragraph (10,000; more are refused, as the edit's layout grows with
// their square): the window opens with the whole text, each run in its
// style.
TEST_F(Dialogs, LicenceWindowOpensATermsFileOfManyStyleRuns) {
  constexpr int kRuns = static_cast<int>(kMaxLicenceParagraphRuns);
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 ";
  for (int i = 0; i < kRuns / 2; ++i) rtf += "{\\b abc} de ";
  rtf += "\\par}";
  design::testing::TestInstallation::WriteFile(inst_.Shared(platform::SharedFolder::Dokumente) / "License_enUK.rtf",
                                               rtf);
  TfrmDialogLizenz d(1);
  d.show();
  QApplication::processEvents();
  QTextDocument& doc = *d.rtfLizenz->document();
  EXPECT_EQ(doc.blockCount(), 1);
  EXPECT_EQ(doc.characterCount(), kRuns / 2 * 7 + 1);
  for (int pair : {0, kRuns / 2 - 1}) {
    QTextCursor c(&doc);
    c.setPosition(pair * 7 + 1);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold) << pair;
    c.setPosition(pair * 7 + 5);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Normal) << pair;
  }
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(Dialogs, LanguagePickerItemsAndHidingSpan) {
  for (const auto& [supervisor, count, height] : {std::tuple{false, 3, 41}, std::tuple{true, 4, 54}}) {
    TFormSprache picker(W().btnSprache, supervisor, 1);
    EXPECT_EQ(picker.lstSprache->count(), count);
    EXPECT_EQ(picker.height(), height);
    EXPECT_EQ(picker.ItemIndex(), 1);
  }
  auto* picker = W().FormSprache;
  ASSERT_TRUE(picker->DropDown());
  EXPECT_TRUE(picker->isVisible());
  picker->hide();  // lost the focus: the click on the button closed it
  EXPECT_FALSE(picker->DropDown());
  W().btnSpracheClick();
  EXPECT_FALSE(picker->isVisible());
  picker->TimerHidingTimer();  // 125 ms later
  EXPECT_TRUE(picker->DropDown());
  // A choice relabels the window and stores the language.
  picker->lstSpracheClick(0);
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(platform::ReadLanguage(), 0);
  EXPECT_TRUE(W().windowTitle().startsWith(Txt(20000339)));
  EXPECT_NE(W().tbbTableiste->tabText(0), QStringLiteral("Project"));
}

}  // namespace dialogs_test
}  // namespace velta::app
