#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/keystore.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_state.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace state_test {

using testing::ReadText;
using testing::UpdateEnv;
using testing::WriteText;

TEST(UpdateState, StepsStartFinishAndRoundTrip) {
  UpdateEnv env;
  TUpdateState fresh;
  SaveUpdateState(fresh);
  TUpdateState back;
  back.SetCanInstall(true);
  LoadUpdateState(back);
  EXPECT_EQ(back.FileCheck(), TUpdateStateItem{});
  EXPECT_EQ(back.Install(), TUpdateStateItem{});
  EXPECT_FALSE(back.CanDownload());
  EXPECT_FALSE(back.CanInstall());

  TUpdateState s;
  s.FileCheck().Start(45000.25);
  s.FileCheck().Finish(true, 45000.5);
  EXPECT_TRUE(s.FileCheck().IsStarted());
  EXPECT_TRUE(s.FileCheck().HasSucceeded());
  s.Download().Start(45001.0);
  s.Download().Finish(false, 45001.125);
  EXPECT_TRUE(s.Download().IsStarted());
  EXPECT_FALSE(s.Download().HasSucceeded());
  s.SetCanDownload(true);
  SaveUpdateState(s);
  LoadUpdateState(back);
  EXPECT_EQ(back.FileCheck(), s.FileCheck());
  EXPECT_EQ(back.Download(), s.Download());
  EXPECT_TRUE(back.CanDownload());
  EXPECT_FALSE(back.CanInstall());
}

TEST(UpdateState, PartialAndDamagedFiles) {
  struct Case {
    const char* name;
    const char* text;
    TUpdateStateItem check, download;
    bool can_install;
  };
  const TUpdateStateItem none{};
  const TUpdateStateItem stored{45000.0, 45000.5, true};
  const std::vector<Case> cases = {
      {"no fDownload",
       R"({"fFileCheck":{"StartTime":45000,"EndTime":45000.5,"Error":true},)"
       R"("fCanInstall":true})",
       stored, none, true},
      {"step with a text time resets that step only",
       R"({"fFileCheck":{"StartTime":45000,"EndTime":45000.5,"Error":true},)"
       R"("fDownload":{"StartTime":"x"},"fCanInstall":true})",
       stored, none, true},
      {"flag of the wrong type resets all",
       R"({"fFileCheck":{"StartTime":45000,"EndTime":45000.5,"Error":true},"fCanInstall":"yes"})", none, none, false},
      {"not JSON", "{", none, none, false},
      {"raw control character inside a string is accepted",
       "{\"x\":\"a\tb\",\"fFileCheck\":{\"StartTime\":45000,\"EndTime\":45000.5,\"Error\":true}}", stored, none, false},
  };
  for (const Case& c : cases) {
    UpdateEnv env;
    WriteText(env.UpdateDir() / "State.json", c.text);
    TUpdateState s;
    s.SetCanDownload(true);
    LoadUpdateState(s);
    EXPECT_EQ(s.FileCheck(), c.check) << c.name;
    EXPECT_EQ(s.Download(), c.download) << c.name;
    EXPECT_EQ(s.CanInstall(), c.can_install) << c.name;
    EXPECT_FALSE(s.CanDownload()) << c.name;
  }
}

TEST(UpdateJob, DefaultsByLanguageAndPartialFiles) {
  UpdateEnv env;
  TUpdateJob j;
  LoadUpdateJob(j);  // no file, language 1 (none stored)
  EXPECT_EQ(j.IPAddress, u"update.velta.invalid/update");
  EXPECT_EQ(j.Programs, u"Velta,");
  EXPECT_EQ(j.LicensePacked, u"License_enUK_rtf.zlf");
  EXPECT_EQ(j.LicenseUnpacked, u"License_enUK.rtf");
  platform::KeyStore::Open(RootKey::User).WriteInteger(kVeltaKey, kLanguageValue, 0);
  RegWriteString(RootKey::Machine, kUpdateOptionsKey, kUpdateServerValue, u"srv.example");
  LoadUpdateJob(j);
  EXPECT_EQ(j.IPAddress, u"srv.example/update");
  EXPECT_EQ(j.LicensePacked, u"License_deCH_rtf.zlf");
  EXPECT_EQ(j.LicenseUnpacked, u"License_deCH.rtf");
  EXPECT_EQ(GetUpdateCustomerDefaults(3).LicensePacked, u"License_enUK_rtf.zlf");

  WriteText(env.UpdateDir() / "UpdateJob.json", R"({"IPAddress":"other.example/u"})");
  LoadUpdateJob(j);
  EXPECT_EQ(j.IPAddress, u"other.example/u");
  EXPECT_EQ(j.Programs, u"");
  EXPECT_EQ(j.LicensePacked, u"");
  EXPECT_EQ(j.LicenseUnpacked, u"");

  TUpdateJob w;
  w.IPAddress = u"a.example/update";
  w.Programs = u"Velta,Velta.Docs,";
  w.LicensePacked = u"License_enUK_rtf.zlf";
  w.LicenseUnpacked = u"Dokumente/License_enUK.rtf";
  SaveUpdateJob(w);
  LoadUpdateJob(j);
  EXPECT_EQ(j, w);
  const std::string text = ReadText(env.UpdateDir() / "UpdateJob.json");
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
}

// A member missing from the file reads as the empty text, while an empty
// text in the file is refused as a name; a job read from a partial file is
// therefore saved so that it reads back as it was, not with the defaults.
TEST(UpdateJob, AJobWithEmptyTextsReadsBackAsItWasSaved) {
  UpdateEnv env;
  const char* files[] = {
      R"({"IPAddress":"other.example/u"})",
      R"({"Programs":"Velta,..,","LicensePacked":"","LProgramsicenseUnpacked":"a/../b.rtf"})",
      R"({"Programs":"Velta,","LicenseUnpacked":"L.rtf"})",
  };
  for (const char* file : files) {
    WriteText(env.UpdateDir() / "UpdateJob.json", file);
    TUpdateJob read, again;
    LoadUpdateJob(read);
    SaveUpdateJob(read);
    LoadUpdateJob(again);
    EXPECT_EQ(again, read) << file;
  }
  TUpdateJob empty = GetUpdateCustomerDefaults();
  empty.LicensePacked.clear();
  empty.Programs.clear();
  SaveUpdateJob(empty);
  TUpdateJob back;
  LoadUpdateJob(back);
  EXPECT_EQ(back, empty);
}

TEST(UpdateJob, HostileProgramCodesAndLicenceNamesAreRefused) {
  UpdateEnv env;
  struct Case {
    const char* json;
    bool programs_kept, packed_kept, unpacked_kept;
  };
  const Case cases[] = {
      {R"({"Programs":"../etc,","LicensePacked":"/etc/passwd","LicenseUnpacked":"../x.rtf"})", true, true, true},
      {R"({"Programs":"Velta,..,","LicensePacked":"","LicenseUnpacked":"a/../b.rtf"})", true, true, true},
      {R"({"Programs":"Velta,a b","LicensePacked":"a\\b.zlf","LicenseUnpacked":"x/./y"})", true, true, true},
      {R"({"Programs":"-x","LicensePacked":"a//b","LicenseUnpacked":"dir/"})", true, true, true},
      {R"({"Programs":"Velta,Docs_2.1-b,","LicensePacked":"L.zlf","LicenseUnpacked":"d/L.rtf"})", false, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
    WriteText(env.UpdateDir() / "UpdateJob.json", c.json);
    TUpdateJob j;
    LoadUpdateJob(j);
    SetTraceSink({});
    const TUpdateJob d = GetUpdateCustomerDefaults();
    EXPECT_EQ(j.Programs == d.Programs, c.programs_kept) << c.json;
    EXPECT_EQ(j.LicensePacked == d.LicensePacked, c.packed_kept) << c.json;
    EXPECT_EQ(j.LicenseUnpacked == d.LicenseUnpacked, c.unpacked_kept) << c.json;
    const size_t refused = (c.programs_kept ? 1 : 0) + (c.packed_kept ? 1 : 0) + (c.unpacked_kept ? 1 : 0);
    EXPECT_EQ(lines.size(), refused) << c.json;
  }
  TUpdateJob j = GetUpdateCustomerDefaults();
  EXPECT_FALSE(j.SetPrograms(u"..."));
  EXPECT_EQ(j.Programs, u"Velta,");
}

TEST(UpdateJob, TheFileIsTheOwnersAndKeepsALogonEnciphered) {
  UpdateEnv env;
  TUpdateJob job = GetUpdateCustomerDefaults();
  ASSERT_TRUE(job.SetIPAddress(u"https://maker:S3cret@srv.example/update"));
  SaveUpdateJob(job);
  const auto file = env.UpdateDir() / "UpdateJob.json";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = ReadText(file);
  EXPECT_EQ(text.find("S3cret"), std::string::npos) << text;
  EXPECT_EQ(text.find("maker"), std::string::npos) << text;
  EXPECT_NE(text.find("\"IPAddress\": \"https://srv.example/update\""), std::string::npos) << text;
  TUpdateJob back;
  LoadUpdateJob(back);
  EXPECT_EQ(back, job);
  // A file of an earlier version with the logon in the clear is read as it
  // is; written again, the logon is enciphered.
  WriteText(file, R"({"IPAddress":"u:pw@old.example/update","Programs":"Velta,",)"
                  R"("LicensePacked":"L.zlf","LicenseUnpacked":"L.rtf"})");
  LoadUpdateJob(back);
  EXPECT_EQ(back.IPAddress, u"u:pw@old.example/update");
  SaveUpdateJob(back);
  EXPECT_EQ(ReadText(file).find("pw@"), std::string::npos);
  // An address that is no server address is refused and traced without its
  // logon; a record of values that cannot be read is not taken.
  std::vector<std::string> lines;
  SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_FALSE(back.SetIPAddress(u"u:secret@host/x\r\ny"));
  SetTraceSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "\tTUpdateJob: server address refused: host/x\\x0D\\x0Ay");
  const JsonObject bad = ParseJson(R"({"IPAddress": 17})").value();
  TUpdateJob j;
  EXPECT_FALSE(j.LoadFromSuperObject(&bad));
  EXPECT_EQ(j, GetUpdateCustomerDefaults());
}

TEST(UpdateProgress, ByteCountsAboveFourGiB) {
  TUpdateProgress p;
  p.CurrentAction = 3;
  p.FilesDone = 2;
  p.FilesTotal = 5;
  p.BytesDone = 5'000'000'000LL;
  p.BytesTotal = 6'000'000'000LL;
  EXPECT_EQ(JsonToText(p.SaveToSuperObject(), false),
            R"({"CurrentAction":3,"FilesDone":2,"FilesTotal":5,"BytesDone":5000000000,)"
            R"("BytesTotal":6000000000})");
}

}  // namespace state_test
}  // namespace velta::update
